/*
 * Compares detected pitches with a reference taken directly from the autocorrelation of the same
 * samples, and with known periods. Generated sines, squares and pulses go through a fresh detector
 * in most tests, while the block size test prepares one detector repeatedly to show that it
 * switches on and off. Two results carry no pitch: -1 from an enabled detector that finds none,
 * and 0 from one that is not enabled.
 */
#include "engine/dsp/PitchDetector.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<float> sine (double frequency, double amplitude, double rate, size_t n)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (twoPi * frequency * (double) i / rate));
    return x;
}

// The phase comes from fmod, so a period need not be whole: with 63.5, samples 0 to 31 are high,
// 32 to 63 low, and sample 64 starts the next period at phase 0.5.
std::vector<float> square (double periodSamples, float amplitude, size_t n)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::fmod ((double) i, periodSamples) < periodSamples / 2 ? amplitude : -amplitude;
    return x;
}

// The sum is not normalised. Larger lags have fewer products, so peaks shrink and shift slightly
// towards shorter lags.
double autocorrelationAt (const std::vector<float>& x, size_t k)
{
    double sum = 0.0;
    for (size_t n = 0; n + k < x.size(); ++n)
        sum += (double) x[n] * (double) x[n + k];
    return sum;
}

// The period from the direct autocorrelation: its largest value within half a period of the
// nominal one, refined by the vertex of the parabola through it and its neighbours.
double referencePeriod (const std::vector<float>& x, double nominalPeriod)
{
    // The start value lies below any sum reached here, so a negative one can still win. The strict
    // comparison keeps the shortest lag on a tie.
    size_t best = 0;
    double bestValue = -1.0e300;
    for (auto k = (size_t) (nominalPeriod / 2); k <= (size_t) (nominalPeriod * 1.5); ++k)
        if (const auto v = autocorrelationAt (x, k); v > bestValue)
        {
            best = k;
            bestValue = v;
        }

    // The neighbours on both sides must exist; the shortest nominal period used is 32 samples, so
    // the search starts at lag 16.
    const double l = autocorrelationAt (x, best - 1), c = bestValue, h = autocorrelationAt (x, best + 1);
    const double d = h + l - 2.0 * c;
    // With l = 8, c = 10 and h = 9, d is -3 and the vertex lies 1/6 of a lag above best, towards
    // the larger neighbour. A d of 0 means the three points form a line without a vertex.
    return d == 0.0 ? (double) best : (double) best + (l - h) / (2.0 * d);
}

// The detector is new for each call, so no result depends on an earlier block. blockSize is the
// prepared frame and numSamples what is handed over, and the two may differ.
float detectOnce (double rate, int blockSize, const std::vector<float>& x, int numSamples)
{
    PitchDetector detector;
    detector.prepare (rate, blockSize);
    return detector.detect (x.data(), numSamples);
}
} // namespace

TEST (PitchDetector, FindsTheFrequencyOfSines)
{
    struct Case
    {
        double frequency, amplitude, rate;
        int frame;
    };

    for (const auto& c : { Case { 441.0, 0.5, 44100.0, 1024 }, Case { 220.0, 0.8, 44100.0, 2048 }, Case { 1000.0, 0.3, 48000.0, 512 },
                           Case { 100.0, 0.9, 44100.0, 4096 }, Case { 3000.0, 0.5, 96000.0, 256 }, Case { 61.7, 0.25, 44100.0, 8192 } })
    {
        const auto x = sine (c.frequency, c.amplitude, c.rate, (size_t) c.frame);
        const auto f = detectOnce (c.rate, c.frame, x, c.frame);
        // A finite frame moves the autocorrelation peak off the true period. The detector must
        // therefore match the reference within 0.02 %, but the sine's own frequency only within
        // 1.5 %.
        const auto expected = c.rate / referencePeriod (x, c.rate / c.frequency);

        EXPECT_NEAR (f, expected, expected * 2e-4) << c.frequency << " Hz in " << c.frame << " samples";
        EXPECT_NEAR (f, c.frequency, c.frequency * 0.015) << c.frequency << " Hz in " << c.frame << " samples";
    }
}

TEST (PitchDetector, FindsThePeriodOfASquare)
{
    for (double period : { 100.0, 147.0, 63.5 })
    {
        const auto x = square (period, 0.5f, 1024);
        const auto f = detectOnce (44100.0, 1024, x, 1024);
        const auto expected = 44100.0 / referencePeriod (x, period);

        EXPECT_NEAR (f, expected, expected * 2e-4) << "period " << period;
        EXPECT_NEAR (f, 44100.0 / period, 44100.0 / period * 0.01) << "period " << period;
    }
}

TEST (PitchDetector, SilenceAndQuietBlocksHaveNoPitch)
{
    EXPECT_EQ (detectOnce (44100.0, 1024, std::vector<float> (1024, 0.0f), 1024), -1.0f);

    // The threshold is absolute: this sine's autocorrelation stays far below 0.5.
    const auto quiet = sine (441.0, 0.01, 44100.0, 1024);
    // At lag 100 the sum is about 0.01 * 0.01 / 2 * 924 = 0.046, so the sine is periodic but weak.
    ASSERT_LT (autocorrelationAt (quiet, 100), 0.1);
    EXPECT_EQ (detectOnce (44100.0, 1024, quiet, 1024), -1.0f);

    EXPECT_EQ (detectOnce (44100.0, 1024, quiet, 0), -1.0f);
}

TEST (PitchDetector, PeriodsLongerThanTwentyHzAllowAreRejected)
{
    // 15 Hz: a strong, clear peak at lag 2940, but 44100 / 2940 is not above 20 Hz.
    const auto x = sine (15.0, 0.5, 44100.0, 8192);
    ASSERT_GT (autocorrelationAt (x, 2940), 100.0);
    EXPECT_EQ (detectOnce (44100.0, 8192, x, 8192), -1.0f);

    // 25 Hz has a period of 1764 samples and lies just on the accepted side, so the limit does not
    // reject low pitches in general.
    const auto justAbove = sine (25.0, 0.5, 44100.0, 8192);
    EXPECT_NEAR (detectOnce (44100.0, 8192, justAbove, 8192), 25.0f, 0.4f);
}

TEST (PitchDetector, TakesTheShortestPeriodWithinSevenPercentOfTheStrongest)
{
    // Pulses every 100 samples, alternating heights 1 and a: the autocorrelation peaks at
    // lag 100 with about 2a per pair of pulses and at lag 200 with about 1 + a^2.
    auto pulses = [] (float a)
    {
        std::vector<float> x (4096, 0.0f);
        for (size_t i = 0; i < x.size(); i += 100)
            x[i] = (i / 100) % 2 == 0 ? 1.0f : a;
        return x;
    };

    const auto close = pulses (0.9f); // lag 100 within 1 % of lag 200
    // There are 41 pulses. Lag 100 sums 40 products of 0.9, which is 36, and lag 200 gives 20 + 19
    // * 0.81 = 35.39, so the shorter lag wins: 44100 / 100 = 441 Hz.
    ASSERT_GT (autocorrelationAt (close, 100), 0.93 * autocorrelationAt (close, 200));
    EXPECT_NEAR (detectOnce (44100.0, 4096, close, 4096), 441.0f, 0.01f);

    const auto far = pulses (0.5f); // lag 100 some 20 % below lag 200
    // Here lag 100 gives 20 and lag 200 gives 24.75. As 0.93 * 24.75 is about 23, the shorter lag
    // is out of reach and the result is 44100 / 200 = 220.5 Hz.
    ASSERT_LT (autocorrelationAt (far, 100), 0.93 * autocorrelationAt (far, 200));
    EXPECT_NEAR (detectOnce (44100.0, 4096, far, 4096), 220.5f, 0.01f);
}

TEST (PitchDetector, OnlyPowerOfTwoBlockSizesEnableIt)
{
    const auto x = sine (441.0, 0.5, 44100.0, 1024);

    PitchDetector detector;
    EXPECT_EQ (detector.detect (x.data(), 1024), 0.0f) << "not prepared";

    detector.prepare (44100.0, 300);
    EXPECT_FALSE (detector.isEnabled());
    EXPECT_EQ (detector.detect (x.data(), 300), 0.0f);

    detector.prepare (44100.0, 1024);
    EXPECT_TRUE (detector.isEnabled());
    EXPECT_NEAR (detector.detect (x.data(), 1024), 441.0f, 5.0f);

    // A size that is no power of two must also switch off a detector that was working before.
    detector.prepare (44100.0, 1000);
    EXPECT_EQ (detector.detect (x.data(), 1000), 0.0f);

    for (int size : { 0, -4 })
    {
        detector.prepare (44100.0, size);
        EXPECT_FALSE (detector.isEnabled()) << size;
    }

    // 1 is a power of two, so the detector is enabled, but a single sample has no lag to compare,
    // even though sample 5 is not zero.
    detector.prepare (44100.0, 1);
    EXPECT_TRUE (detector.isEnabled());
    EXPECT_EQ (detector.detect (x.data() + 5, 1), -1.0f);
}

TEST (PitchDetector, AShortBlockIsAnalysedOverItsOwnSamplesOnly)
{
    // A prepared frame of 2048 given 1024 samples, followed in memory by loud noise.
    auto x = sine (441.0, 0.5, 44100.0, 2048);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (size_t i = 1024; i < x.size(); ++i)
        x[i] = dist (rng);

    // If the detector read past the 1024 samples given, the noise behind them would move this
    // result away from that of a frame of exactly that size.
    const auto shortBlock = detectOnce (44100.0, 2048, x, 1024);
    const auto ownFrame = detectOnce (44100.0, 1024, x, 1024);
    EXPECT_NEAR (shortBlock, ownFrame, ownFrame * 1e-4);

    // More samples than the frame: only the first frame's worth counts.
    EXPECT_NEAR (detectOnce (44100.0, 1024, x, 2048), ownFrame, ownFrame * 1e-6);
}

TEST (PitchDetector, UsesTheHostRateInWholeHertz)
{
    const auto x = sine (441.0, 0.5, 44100.0, 1024);
    const auto whole = detectOnce (44100.0, 1024, x, 1024);
    // Exact equality shows that the fraction is cut off; rounding to 44101 would change the
    // result.
    EXPECT_EQ (detectOnce (44100.9, 1024, x, 1024), whole);
    // The period in samples stays the same, so twice the rate gives twice the frequency.
    EXPECT_NEAR (detectOnce (88200.0, 1024, x, 1024), 2.0f * whole, 1e-3f);
}
