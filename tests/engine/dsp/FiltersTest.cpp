/*
 * Checks the DSP building blocks against results worked out separately: the linear smoother, the
 * biquad filter, the envelope follower, the noise generator and addStereo. The filter is tested in
 * two stages: its coefficients are compared with analog prototypes through response, then its
 * sample processing with a plain recursion run on those coefficients. makeFilter jumps past the
 * glides so that these tests see settled designs, and a separate test follows the glide itself.
 * Where a computed float is compared exactly, the expected value repeats the order of the
 * operations, so reordering them on either side can break a test.
 */
#include "engine/dsp/Filters.h"

#include <cmath>
#include <complex>
#include <vector>

namespace
{
//==============================================================================
struct GlideCase
{
    int length;
    float from, to;
};

TEST (LinearSmoother, GlidesInLengthStepsAndLandsExactlyOnTarget)
{
    const GlideCase cases[] = { { 441, 0.0f, 1.0f }, { 441, 1.0f, -0.25f }, { 44, 0.3f, 0.7f }, { 1, 0.0f, 5.0f }, { 2205, 0.01f, 4.0f } };

    for (const auto& c : cases)
    {
        LinearSmoother s (c.from, c.length);
        s.setTarget (c.to);

        const auto step = (c.to - c.from) / (float) c.length;
        auto expected = c.from;

        for (int call = 1; call < c.length; ++call)
        {
            // The step is summed call by call rather than multiplied out, so that expected gathers
            // the same rounding errors and can be compared exactly.
            expected += step;
            ASSERT_EQ (s.getNextValue(), expected) << c.length << " call " << call;
            ASSERT_TRUE (s.isGliding());
        }

        // The last call returns the target itself instead of one more sum, so no rounding error is
        // left behind. With length 1 the loop above is skipped and the first call lands.
        EXPECT_EQ (s.getNextValue(), c.to) << c.length;
        EXPECT_FALSE (s.isGliding());
        EXPECT_EQ (s.getNextValue(), c.to);
        EXPECT_EQ (s.current, c.to);
    }
}

TEST (LinearSmoother, SameTargetDoesNotRestartButNaNAlwaysDoes)
{
    LinearSmoother s (0.0f, 441);
    s.setTarget (1.0f);

    for (int i = 0; i < 100; ++i)
        s.getNextValue();

    const auto countdown = s.countdown;
    s.setTarget (1.0f);
    EXPECT_EQ (s.countdown, countdown);

    // A NaN compares unequal to everything, itself included, so an equality check cannot stop it
    // from starting a glide.
    s.setTarget (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (s.countdown, 441);
    s.setTarget (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (s.countdown, 441) << "a NaN is never equal to the old target";
}

TEST (LinearSmoother, LengthZeroJumpsAndPrepareSnaps)
{
    LinearSmoother s (0.2f, 0);
    s.setTarget (0.9f);
    EXPECT_EQ (s.current, 0.9f);
    EXPECT_EQ (s.getNextValue(), 0.9f);

    auto g = LinearSmoother::gliding (0.01f, 0.5f);
    EXPECT_TRUE (g.isGliding());
    EXPECT_EQ (g.current, 0.01f);
    // prepare sets the length and drops the glide in progress: the value goes from 0.01 straight
    // to its target 0.5, and a countdown of -1 marks it idle.
    g.prepare (48000.0, LinearSmoother::samplesFor (0.01, 48000.0));
    EXPECT_EQ (g.length, 480);
    EXPECT_EQ (g.current, 0.5f);
    EXPECT_EQ (g.countdown, -1);

    EXPECT_EQ (LinearSmoother::samplesFor (0.001, 44100.0), 44);
    EXPECT_EQ (LinearSmoother::samplesFor (0.05, 44100.0), 2205);
}

//==============================================================================
// The analog prototype of each type, evaluated at the warped frequency p = j tan(pi f / fs) / K:
// an independent reference for the bilinear designs.
std::complex<double> prototype (int type, std::complex<double> p, double q, double gainDb)
{
    // V comes from the size of the gain, and a cut takes the reciprocal of the matching boost. The
    // two curves therefore mirror each other in dB: -14 and +14 dB both use V = 5.01.
    const auto V = std::pow (10.0, std::abs (gainDb) / 20.0);
    const auto cut = gainDb < 0.0;
    const auto sqrt2 = std::sqrt (2.0);
    const auto sqrt2V = std::sqrt (2.0 * V);
    const auto denominator = p * p + p / q + 1.0;

    switch (type)
    {
        case BiquadFilter::lowPass:
            return 1.0 / denominator;
        case BiquadFilter::highPass:
            return p * p / denominator;
        case BiquadFilter::bandPass:
            return (p / q) / denominator;
        case BiquadFilter::notch:
            return (p * p + 1.0) / denominator;
        case BiquadFilter::peak:
            // At the centre p = j, so p * p + 1 vanishes and the quotient is V for a boost or 1 /
            // V for a cut, whatever q is.
            return cut ? denominator / (p * p + V * p / q + 1.0) : (p * p + V * p / q + 1.0) / denominator;
        case BiquadFilter::lowShelf:
        {
            const auto plain = p * p + sqrt2 * p + 1.0;
            // At p = 0 this is V against 1, the full shelf gain; for large p the squared terms
            // dominate and the gain tends to 1. The high shelf puts V on p * p instead and so
            // turns this round.
            const auto raised = p * p + sqrt2V * p + V;
            return cut ? plain / raised : raised / plain;
        }
        case BiquadFilter::highShelf:
        {
            const auto plain = p * p + sqrt2 * p + 1.0;
            const auto raised = V * p * p + sqrt2V * p + 1.0;
            return cut ? plain / raised : raised / plain;
        }
        default:
            return 0.0;
    }
}

std::complex<double> response (const BiquadFilter::Coefficients& c, double f, double fs)
{
    // z1 is one sample of delay at frequency f. The denominator below starts with 1.0, so the
    // coefficients must already be divided by their leading term.
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / fs);
    return (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
}

double magnitudeDb (const BiquadFilter::Coefficients& c, double f, double fs)
{
    return 20.0 * std::log10 (std::abs (response (c, f, fs)));
}

struct DesignCase
{
    BiquadFilter::Type type;
    double hz, q, gainDb, sampleRate;
};

BiquadFilter makeFilter (const DesignCase& c)
{
    BiquadFilter filter;
    filter.setType (c.type);
    // The sample rate goes in before the frequency, whose upper limit depends on it.
    filter.prepare (c.sampleRate, 0.01f);
    filter.setFrequency (c.hz);
    filter.setQ (c.q);
    filter.setGain (c.gainDb);
    // Without the jump the coefficients would still belong to the start of the glides, since no
    // sample has been run.
    filter.jumpToTargets();
    return filter;
}

TEST (BiquadFilter, ResponseMatchesTheAnalogPrototypeOfEveryType)
{
    const DesignCase cases[] = {
        { BiquadFilter::lowPass, 1000.0, 0.707, 0.0, 44100.0 },
        { BiquadFilter::lowPass, 5000.0, 4.0, 0.0, 96000.0 },
        { BiquadFilter::highPass, 200.0, 0.5, 0.0, 48000.0 },
        { BiquadFilter::bandPass, 2500.0, 0.808, 0.0, 44100.0 },
        { BiquadFilter::notch, 3000.0, 2.0, 0.0, 44100.0 },
        { BiquadFilter::peak, 440.0, 10.0, -14.0, 44100.0 },
        { BiquadFilter::peak, 500.0, 10.0, -17.0, 44100.0 },
        { BiquadFilter::peak, 710.0, 10.0, -12.0, 44100.0 },
        { BiquadFilter::peak, 1500.0, 1.0, 9.0, 48000.0 },
        { BiquadFilter::lowShelf, 300.0, 1.0, 6.0, 44100.0 },
        { BiquadFilter::lowShelf, 300.0, 1.0, -9.0, 44100.0 },
        { BiquadFilter::highShelf, 6000.0, 1.0, 4.5, 44100.0 },
        { BiquadFilter::highShelf, 6000.0, 1.0, -12.0, 48000.0 },
    };

    for (const auto& c : cases)
    {
        const auto filter = makeFilter (c);
        const auto K = std::tan (juce::MathConstants<double>::pi * c.hz / c.sampleRate);

        for (double f : { 20.0, 100.0, 440.0, 1000.0, c.hz * 0.9, c.hz, c.hz * 1.1, 7000.0, 15000.0 })
        {
            // Dividing by K places the design frequency at p = j, so the prototypes can be written
            // for a cut-off of 1.
            const std::complex<double> p (0.0, std::tan (juce::MathConstants<double>::pi * f / c.sampleRate) / K);
            const auto expected = prototype (c.type, p, c.q, c.gainDb);
            const auto actual = response (filter.getCoefficients (0), f, c.sampleRate);

            // Magnitude and phase: together they pin all five coefficients.
            EXPECT_LT (std::abs (actual - expected), 1.0e-9 * std::max (1.0, std::abs (expected))) << "type " << c.type << " at " << c.hz << " Hz, f " << f;
        }

        EXPECT_EQ (filter.getCoefficients (0).b0, filter.getCoefficients (1).b0);
        EXPECT_EQ (filter.getCoefficients (0).a2, filter.getCoefficients (1).a2);
    }
}

TEST (BiquadFilter, FixedPeakFilterCutsAtItsCentreOnly)
{
    const auto filter = makeFilter ({ BiquadFilter::peak, 440.0, 10.0, -14.0, 44100.0 });
    EXPECT_NEAR (magnitudeDb (filter.getCoefficients (0), 440.0, 44100.0), -14.0, 1.0e-9);
    EXPECT_NEAR (magnitudeDb (filter.getCoefficients (0), 20.0, 44100.0), 0.0, 0.01);
    EXPECT_NEAR (magnitudeDb (filter.getCoefficients (0), 10000.0, 44100.0), 0.0, 0.01);
}

TEST (BiquadFilter, SettersKeepTheirRanges)
{
    struct FrequencyCase
    {
        double sampleRate, requested, expected;
    };

    // Requests are held to a range: 0.5 Hz rises to 1, and the upper end depends on the sample
    // rate, with 30000 Hz becoming 22000 at 44100 Hz but 3998 at 8000 Hz.
    for (const auto& c : { FrequencyCase { 44100.0, 0.5, 1.0 }, FrequencyCase { 44100.0, 30000.0, 22000.0 }, FrequencyCase { 8000.0, 30000.0, 3998.0 },
                           FrequencyCase { 48000.0, 1234.5, 1234.5 } })
    {
        BiquadFilter filter;
        filter.prepare (c.sampleRate, 0.0f);
        filter.setFrequency (c.requested);
        EXPECT_EQ (filter.getFrequencyHz(), c.expected) << c.requested << " at " << c.sampleRate;
        EXPECT_EQ (filter.getFrequencyGlide().target, c.expected / c.sampleRate);
    }

    BiquadFilter filter;
    for (const auto& [requested, expected] : { std::pair { 0.05, 0.1 }, std::pair { 20.0, 10.0 }, std::pair { 0.707, 0.707 } })
    {
        filter.setQ (requested);
        EXPECT_EQ (filter.getQ(), expected);
    }
}

TEST (BiquadFilter, ProcessingIsTheTransposedDirectFormOfItsCoefficients)
{
    auto filter = makeFilter ({ BiquadFilter::bandPass, 1800.0, 1.3, 0.0, 44100.0 });
    // Copied before a sample has run, so both filters start from the same state.
    auto blockFilter = filter;
    const auto c = filter.getCoefficients (0);

    juce::Random random (7);
    std::vector<float> left (512), right (512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    // Direct form I, from the coefficients alone.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> expected (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto x = (double) left[i];
        // This form has the same transfer function as the filter's but rounds differently, so it
        // is compared with a tolerance, while the block and single-sample paths must agree
        // exactly.
        const auto y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        expected[i] = (float) y;
    }

    auto blockLeft = left, blockRight = right;
    blockFilter.processBlock (blockLeft.data(), blockRight.data(), (int) left.size());

    for (size_t i = 0; i < left.size(); ++i)
    {
        // Channel 0 goes first within a frame because its call is the one that steps the glides.
        const auto l = filter.processSample (left[i], 0);
        const auto r = filter.processSample (right[i], 1);
        ASSERT_NEAR (l, expected[i], 1.0e-6f) << i;
        ASSERT_EQ (l, blockLeft[i]) << i;
        ASSERT_EQ (r, blockRight[i]) << i;
    }
}

TEST (BiquadFilter, GlidesStepOnChannelZeroOnlyAndRedesign)
{
    BiquadFilter filter;
    filter.setType (BiquadFilter::lowPass);
    filter.prepare (44100.0, 0.01f);
    filter.setFrequency (1000.0);

    // 0.01f is slightly less than 0.01, so the product is just under 441 and floor gives 440
    // steps.
    const auto length = (int) std::floor ((double) 0.01f * 44100.0);
    const auto start = 20000.0 / 44100.0;
    const auto step = (1000.0 / 44100.0 - start) / length;

    for (int i = 0; i < 10; ++i)
        filter.processSample (0.0f, 1);

    EXPECT_EQ (filter.getNormalisedFrequency(), start) << "channel 1 never moves the glides";

    auto expected = start;
    // 439 calls move by one step; the 440th, after the loop, lands on the target exactly.
    for (int i = 1; i < length; ++i)
    {
        filter.processSample (0.0f, 0);
        expected += step;
        ASSERT_EQ (filter.getNormalisedFrequency(), expected) << i;
    }

    filter.processSample (0.0f, 0);
    EXPECT_EQ (filter.getNormalisedFrequency(), 1000.0 / 44100.0);
    // At its own cut-off a low-pass has magnitude q, here the untouched default of 0.707, or about
    // -3.01 dB.
    EXPECT_NEAR (magnitudeDb (filter.getCoefficients (0), 1000.0, 44100.0), 20.0 * std::log10 (0.707), 1.0e-9);

    const auto settled = filter.getCoefficients (0);
    filter.setType (static_cast<BiquadFilter::Type> (42));
    EXPECT_EQ (filter.getCoefficients (0).b0, settled.b0) << "an unknown type keeps the coefficients";
}

//==============================================================================
TEST (EnvelopeFollower, CoefficientsCoverNinetyNinePercentOfAStep)
{
    struct Case
    {
        double ms, sampleRate, expectedMs;
    };

    for (const auto& c : { Case { 5.0, 44100.0, 5.0 }, Case { 250.0, 48000.0, 250.0 }, Case { 1600.0, 96000.0, 1600.0 }, Case { 0.0, 44100.0, 0.01 }, Case { -3.0, 44100.0, 0.01 } })
    {
        EnvelopeFollower follower;
        follower.setup ((int) c.sampleRate, c.ms, c.ms, 1.0f);
        // Raised to the number of samples in the time, the coefficient gives 0.01, the part of a
        // step still missing. Times of zero or less count as 0.01 ms, which avoids a division by
        // zero.
        const auto expected = std::pow (0.01, 1.0 / (c.expectedMs * c.sampleRate * 0.001));
        EXPECT_DOUBLE_EQ (follower.getRiseCoefficient(), expected) << c.ms;
        EXPECT_DOUBLE_EQ (follower.getFallCoefficient(), expected) << c.ms;
    }

    EnvelopeFollower follower;
    follower.setup (44100, 10.0, 100.0, 1.0f);
    for (int i = 0; i < 441; ++i)
        follower.processSample (-1.0f);
    // 10 ms are 441 samples, after which 0.99 of the step is covered. The input is -1, so the
    // follower works on its size.
    EXPECT_NEAR (follower.getEnvelope (0), 0.99, 1.0e-9);

    follower.setAttack (0.0);
    // The envelope stands at about 0.99 here; without the reset 0.6 would be a falling input and
    // use the slow release.
    follower.reset();
    EXPECT_NEAR (follower.processSample (0.6f), 0.6, 1.0e-4) << "a zero attack jumps to a rising input";
}

TEST (EnvelopeFollower, UpdateStepsEverySecondSampleEndingWithTheLast)
{
    const std::vector<float> left { 0.1f, -0.7f, 0.3f, 0.5f, -0.9f };
    const std::vector<float> right { 0.2f, 0.4f, -0.6f, 0.8f, 0.05f };

    struct Case
    {
        int numSamples;
        std::vector<int> stepped;
    };

    // The stepped indices count back in twos from numSamples - 2: five samples step 1 and 3, a
    // single sample steps none.
    for (const auto& c : { Case { 1, {} }, Case { 2, { 0 } }, Case { 3, { 1 } }, Case { 4, { 0, 2 } }, Case { 5, { 1, 3 } } })
    {
        EnvelopeFollower follower;
        follower.setup (44100, 5.0, 100.0, 1.0f);
        follower.update (c.numSamples, left.data(), right.data());

        double eL = 0.0, eR = 0.0;
        for (auto i : c.stepped)
        {
            eL = EnvelopeFollower::peakStep (eL, std::abs ((double) left[(size_t) i]), follower.getRiseCoefficient(), follower.getFallCoefficient());
            eR = EnvelopeFollower::peakStep (eR, std::abs ((double) right[(size_t) i]), follower.getRiseCoefficient(), follower.getFallCoefficient());
        }

        EXPECT_EQ (follower.getEnvelope (0), eL) << c.numSamples;
        EXPECT_EQ (follower.getEnvelope (1), eR) << c.numSamples;
    }
}

TEST (EnvelopeFollower, LevelIsTheGainedMeanAtMostOne)
{
    EnvelopeFollower follower;
    follower.setup (44100, 0.0, 100.0, 1.0f);

    const float left[] = { 0.8f, 0.0f }, right[] = { 1.6f, 0.0f };
    // The one step reads index 0, so the envelopes come close to 0.8 and 1.6. Their mean of about
    // 1.2 is capped at 1.
    follower.update (2, left, right);
    EXPECT_EQ (follower.getLevel(), 1.0f);

    follower.reset();
    const float quietLeft[] = { 0.2f, 0.0f }, quietRight[] = { 0.4f, 0.0f };
    follower.update (2, quietLeft, quietRight);
    const auto mean = (follower.getEnvelope (0) + follower.getEnvelope (1)) * 0.5;
    EXPECT_FLOAT_EQ (follower.getLevel(), (float) mean);

    // A new gain glides over 1 ms.
    follower.setGain (0.5f);
    float level = 0.0f;
    // getLevel itself advances the gain glide, so 44 calls, 1 ms at 44100 Hz, bring it to its end.
    for (int i = 0; i < 44; ++i)
        level = follower.getLevel();
    EXPECT_FLOAT_EQ (level, (float) (mean * 0.5));
}

//==============================================================================
TEST (NoiseGenerator, FollowsTheTwoWordSequence)
{
    NoiseGenerator noise;
    EXPECT_EQ (noise.scale, 4.656613e-10f);

    // The same recurrence in 64-bit arithmetic, reduced by hand.
    std::int64_t x1 = 0x67452301, x2 = 0xEFCDAB89;
    const auto amplitude = 0.15f;

    for (int i = 0; i < 1000; ++i)
    {
        // An exclusive or of two 32-bit values stays within 32 bits, so x1 needs no reduction; the
        // sum for x2 does.
        x1 ^= x2;
        // The output reads x2 before its update, as a signed word: 0xEFCDAB89 becomes 4023233417 -
        // 4294967296 = -271733879.
        const auto asSigned = x2 >= 0x80000000LL ? x2 - 0x100000000LL : x2;
        x2 = (x2 + x1) % 0x100000000LL;

        if (i == 0)
        {
            EXPECT_EQ (asSigned, -271733879);
        }

        const auto expected = amplitude * noise.scale * (float) asSigned;
        ASSERT_EQ (noise.nextSample (amplitude), expected) << i;
        ASSERT_LE (std::abs (expected), amplitude);
    }
}

TEST (AddStereo, AddsBothChannelsAndMarksThemUsed)
{
    juce::AudioBuffer<float> destination (2, 8), source (2, 8);
    destination.clear();
    source.clear();

    for (int i = 0; i < 8; ++i)
    {
        source.setSample (0, i, (float) i);
        source.setSample (1, i, -(float) i);
        destination.setSample (1, i, 1.0f);
    }

    // Clearing again after setSample sets the buffer's cleared flag. addStereo must drop that flag
    // when it writes, since JUCE may treat a buffer that carries it as silent and skip its
    // contents.
    destination.clear();
    EXPECT_TRUE (destination.hasBeenCleared());
    addStereo (destination, source, 6);
    EXPECT_FALSE (destination.hasBeenCleared());

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (destination.getSample (0, i), i < 6 ? (float) i : 0.0f);
        EXPECT_EQ (destination.getSample (1, i), i < 6 ? -(float) i : 0.0f);
    }
}
} // namespace
