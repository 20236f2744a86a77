/*
 * Runs the tremolo and vibrato units on generated signals and compares the results with values
 * worked out separately. Seeded random draws are replayed with a second generator, the
 * interpolation is checked against its polynomial, and delays are read back from ramps, noise and
 * a sine. A unit is prepared before its depth or modulation is set and audio is processed. Where
 * output must equal input exactly, enough samples are first run through the unit to end its glides
 * and crossfades.
 */
#include "engine/dsp/Modulation.h"

#include <cmath>
#include <vector>

namespace
{
//==============================================================================
TEST (TremoloUnit, PrepareDrawsRatesAndGlideLengthsFromItsSeed)
{
    for (double sampleRate : { 44100.0, 96000.0 })
    {
        // Seeding must come before prepare, since the reference below replays the draws from the
        // first one after the seed.
        TremoloUnit tremolo;
        tremolo.setRandomSeed (2024);
        tremolo.prepare (sampleRate);

        // The order of these draws is part of what is tested: whole and fractional rate for the
        // left, the same for the right, then the two glide lengths. Reordering them would shift
        // the later values.
        juce::Random reference (2024);
        const auto wholeL = reference.nextInt (3);
        const auto rateL = (float) (wholeL + 2) + reference.nextFloat();
        const auto wholeR = reference.nextInt (3);
        const auto rateR = (float) (wholeR + 2) + reference.nextFloat();
        // At 44100 Hz the left length falls from 25039 to 33859 samples and the right one from
        // 22050 to 30870.
        const auto lengthL = (int) std::floor ((reference.nextFloat() * 0.2 + 0.5678) * sampleRate);
        const auto lengthR = (int) std::floor ((reference.nextFloat() * 0.2 + 0.5) * sampleRate);

        EXPECT_EQ (tremolo.getLfo (0).getRate(), rateL);
        EXPECT_EQ (tremolo.getLfo (1).getRate(), rateR);
        EXPECT_EQ (tremolo.getGain (0).length, lengthL);
        EXPECT_EQ (tremolo.getGain (1).length, lengthR);
        EXPECT_EQ (tremolo.getDepth().length, (int) std::floor (sampleRate * 0.01));

        // A second prepare draws again.
        tremolo.prepare (sampleRate);
        // The generator carries on from where it stood; starting again from the seed would give
        // the same length as before.
        EXPECT_NE (tremolo.getGain (0).length, lengthL);
        EXPECT_GE (tremolo.getLfo (0).getRate(), 2.0f);
        EXPECT_LT (tremolo.getLfo (0).getRate(), 5.0f);
    }
}

TEST (TremoloUnit, WandersWithinItsDepthAndIsExactlyTransparentAtZero)
{
    constexpr double sampleRate = 44100.0;
    TremoloUnit tremolo;
    tremolo.setRandomSeed (11);
    tremolo.prepare (sampleRate);
    tremolo.setDepth (3.0f);

    // With a constant input of 1 the output is the gain itself, so the bounds below apply to it
    // directly.
    std::vector<float> left (44100 * 3, 1.0f), right (44100 * 3, 1.0f);
    tremolo.process (left.data(), right.data(), (int) left.size());

    // At depth 3 the left gain may fall to 1 - 0.1092 * 3 = 0.6724 and the right one to 1 -
    // 0.09856 * 3 = 0.70432.
    const auto lowest = 1.0f - (0.0996f + 0.0096f) * 3.0f;
    float minimum = 1.0f;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_GE (left[i], lowest - 1.0e-4f) << i;
        ASSERT_LE (left[i], 1.0f + 1.0e-6f) << i;
        ASSERT_GE (right[i], 1.0f - (0.08976f + 0.0088f) * 3.0f - 1.0e-4f) << i;
        minimum = std::min (minimum, left[i]);
    }
    // Without this a unit that left the signal alone would pass the bounds above.
    EXPECT_LT (minimum, 0.95f) << "the gain does move";

    // Depth 0: once the depth glide and the slow gain glides have ended, gain is exactly 1.
    tremolo.setDepth (0.0f);
    // The depth glide takes 441 samples and the longest gain glide 0.7678 s, so 34310 samples
    // outlast both even if one follows the other.
    std::vector<float> settle ((size_t) (441 + 0.7678 * sampleRate) + 10, 0.5f);
    tremolo.process (settle.data(), settle.data(), (int) settle.size());

    juce::Random random (5);
    std::vector<float> signalL, signalR;
    for (int i = 0; i < 4096; ++i)
    {
        signalL.push_back (random.nextFloat() * 2.0f - 1.0f);
        signalR.push_back (random.nextFloat() * 2.0f - 1.0f);
    }

    // Processing works in place, so the originals are kept for the comparison.
    auto outL = signalL, outR = signalR;
    tremolo.process (outL.data(), outR.data(), (int) outL.size());
    EXPECT_EQ (outL, signalL);
    EXPECT_EQ (outR, signalR);
}

//==============================================================================
TEST (VibratoUnit, HermiteIsTheCatmullRomSpline)
{
    struct Case
    {
        double r0, r1, r2, r3;
    };

    for (const auto& c : { Case { 0, 1, 0, -1 }, Case { 0.3, -0.2, 0.9, 0.1 }, Case { 1, 1, 1, 1 }, Case { -2, 4, 7, -3 } })
        for (double f : { 0.0, 0.25, 0.5, 0.9 })
        {
            // The curve runs from r1 at f = 0 to r2 at f = 1. For 0, 1, 0, -1 at f = 0.5 it gives
            // 0.5 * (2 - 1 + 0.25) = 0.625.
            const auto expected = 0.5 * (2.0 * c.r1 + (-c.r0 + c.r2) * f + (2.0 * c.r0 - 5.0 * c.r1 + 4.0 * c.r2 - c.r3) * f * f + (-c.r0 + 3.0 * c.r1 - 3.0 * c.r2 + c.r3) * f * f * f);
            EXPECT_NEAR (VibratoUnit::hermite (c.r0, c.r1, c.r2, c.r3, f), expected, 1.0e-12);
        }
}

TEST (VibratoUnit, DelaysARampByItsCurrentDelayAtEverySampleRate)
{
    // A linear input comes out exactly delayed (the interpolation is exact on straight lines),
    // so every output sample shows which delay the unit really read at.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0, 352800.0, 384000.0, 768000.0 })
    {
        VibratoUnit vibrato;
        vibrato.setRandomSeed (8);
        vibrato.prepare (sampleRate);
        vibrato.setModulation (15.0f);

        // The span is 2 ms in whole samples: 88 at 44100 Hz, 384 at 192000 Hz and 1536 at 768000
        // Hz.
        const auto span = (int) (sampleRate * 0.002);
        EXPECT_EQ (vibrato.getDelaySpan(), span);

        // Restarting the ramp after 20000 samples keeps it below 2, where float is fine enough for
        // the 1e-5 tolerance.
        const auto slope = 1.0e-4f;
        float largest = 0.0f;
        const auto numSamples = (int) sampleRate;

        // Samples go in one by one so that getLastDelay belongs to the output just produced.
        for (int n = 0; n < numSamples; ++n)
        {
            float l = (float) (n % 20000) * slope, r = -l;
            vibrato.process (&l, &r, 1);

            const auto delay = vibrato.getLastDelay();
            largest = std::max (largest, delay);

            const auto source = (float) n - delay;
            if (source < 0.0f || (n % 20000) < (int) delay + 4)
                continue; // before the start or across the ramp's restart

            // A ramp value of 1000 steps read 50.5 samples back must give 0.1 - 0.00505 = 0.09495.
            // The right channel carries the negated ramp, so it also shows that both are read at
            // the same delay.
            ASSERT_NEAR (l, (float) (n % 20000) * slope - delay * slope, 1.0e-5f) << sampleRate << " at " << n;
            ASSERT_NEAR (r, -l, 1.0e-6f);
        }

        EXPECT_GT (largest, 0.5f * (float) span) << sampleRate;
        EXPECT_LE (largest, 0.75f * (float) span + 3.0f + 1.0e-3f) << sampleRate;
        // The interpolation reads beyond the delay itself, so the line needs room past the largest
        // delay. At 192000 Hz the bound is 0.75 * 384 + 3 = 291, which 400 samples hold; at 768000
        // Hz it is 1155, which they would not.
        EXPECT_GT ((float) vibrato.getLineLength(), largest + 3.0f) << sampleRate;
        EXPECT_EQ (vibrato.getLineLength(), sampleRate <= 192000.0 ? 400 : vibrato.getLineLength());
    }
}

TEST (VibratoUnit, PassesTheInputAtZeroModulation)
{
    VibratoUnit vibrato;
    vibrato.prepare (44100.0);
    vibrato.setModulation (0.0f);

    // The modulation glides to 0 over 10 ms, then the output crossfades to the input over 10 ms.
    std::vector<float> warmL (882, 0.25f), warmR (882, -0.25f);
    // Both 10 ms stretches are 441 samples at 44100 Hz, so 882 samples end them before the exact
    // comparison.
    vibrato.process (warmL.data(), warmR.data(), (int) warmL.size());

    juce::Random random (1);
    std::vector<float> left, right;
    for (int i = 0; i < 2048; ++i)
    {
        left.push_back (random.nextFloat() - 0.5f);
        right.push_back (random.nextFloat() - 0.5f);
    }

    auto outL = left, outR = right;
    vibrato.process (outL.data(), outR.data(), (int) outL.size());
    EXPECT_EQ (outL, left);
    EXPECT_EQ (outR, right);
    EXPECT_GE (vibrato.getLastDelay(), 3.0f) << "the delay still moves while passing";

    // Just above zero the line is read again, 3 samples back or more, between the stored samples,
    // once the 10 ms crossfade from the input has ended.
    vibrato.setModulation (1.0e-3f);
    std::vector<float> history = left;

    for (int i = 0; i < 441; ++i)
    {
        float l = random.nextFloat() - 0.5f, r = 0.0f;
        // The input is recorded before process overwrites it with the output.
        history.push_back (l);
        vibrato.process (&l, &r, 1);
    }

    float l = 0.0f, r = 0.0f;
    vibrato.process (&l, &r, 1);

    const auto delay = (double) vibrato.getLastDelay();
    EXPECT_GE (delay, 3.0);
    // The last input has index history.size(), so the read point is that index minus the delay,
    // and t lies one sample earlier, where the four-point window starts. With 2489 samples and a
    // delay of 3.25, t is 2484.75: samples 2484 to 2487 are used, at 0.75 between the middle two.
    // A delay of at least 3 keeps k + 3 inside the history.
    const auto t = (double) history.size() - 1.0 - (double) (float) delay;
    const auto k = (size_t) std::floor (t);
    EXPECT_NEAR (l, VibratoUnit::hermite (history[k], history[k + 1], history[k + 2], history[k + 3], t - (double) k), 1.0e-4);
}

TEST (VibratoUnit, MovingBetweenPassingAndTheLineNeverStepsTheSignal)
{
    // A 1 kHz sine changes by at most 2 sin (pi 1000 / 44100) of its amplitude from one sample to
    // the next. Switching outright between the input and a read 3 or more samples back would
    // step it by 2 sin (3 pi 1000 / 44100), three times as much.
    constexpr double sampleRate = 44100.0;
    constexpr double pi = juce::MathConstants<double>::pi;
    const auto ownStep = 2.0 * std::sin (pi * 1000.0 / sampleRate);

    struct Case
    {
        float from, to;
    };

    // Both directions are covered, and 1e-3 is there because even a tiny modulation moves the
    // output from the input to the line.
    for (const auto& c : { Case { 0.0f, 7.5f }, Case { 7.5f, 0.0f }, Case { 0.0f, 1.0e-3f }, Case { 15.0f, 0.0f }, Case { 1.0e-3f, 0.0f } })
    {
        SCOPED_TRACE (std::to_string (c.from) + " to " + std::to_string (c.to));
        VibratoUnit vibrato;
        vibrato.setRandomSeed (3);
        vibrato.prepare (sampleRate);
        vibrato.setModulation (c.from);

        double largest = 0.0;
        float previous = 0.0f;

        for (int n = 0; n < (int) sampleRate; ++n)
        {
            if (n == (int) (0.5 * sampleRate))
                vibrato.setModulation (c.to);

            auto l = (float) std::sin (2.0 * pi * 1000.0 * n / sampleRate), r = l;
            vibrato.process (&l, &r, 1);

            // The first quarter second is left out so that the glide to the starting modulation
            // does not count; the change at half a second does.
            if (n > (int) (0.25 * sampleRate))
                largest = std::max (largest, (double) std::abs (l - previous));

            previous = l;
        }

        // The delay's own movement bends the sine a little; a step would be far more.
        EXPECT_LT (largest, ownStep * 1.05);
    }
}

TEST (VibratoUnit, PrepareRestartsTheOscillatorAt2Hz)
{
    VibratoUnit vibrato;
    vibrato.prepare (48000.0);
    EXPECT_EQ (vibrato.getOscillatorRate(), 2.0f);

    std::vector<float> l (48000, 0.0f), r (48000, 0.0f);
    vibrato.process (l.data(), r.data(), (int) l.size());
    EXPECT_NE (vibrato.getOscillatorRate(), 2.0f) << "the rate LFO takes over";
    EXPECT_GE (vibrato.getOscillatorRate(), 0.2f);
    EXPECT_LE (vibrato.getOscillatorRate(), 1.2f);

    // The oscillator has drifted by now, so this shows that prepare resets the rate and does not
    // merely start with it.
    vibrato.prepare (48000.0);
    EXPECT_EQ (vibrato.getOscillatorRate(), 2.0f);
}
} // namespace
