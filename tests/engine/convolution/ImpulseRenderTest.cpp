/*
 * Exercises the separate steps of impulse rendering: fade curves, clamping of the settings,
 * trimming, stretch factors, resampling, and the multi-mode filter. The signal tests feed in
 * constants, ramps, alternating samples or a smooth response, so that an output sample shows the
 * gain or source index behind it. Results are compared with closed formulas or values worked out
 * by hand. The tests share helpers but no state, so their order doesn't matter.
 */
#include "engine/convolution/ImpulseRender.h"

#include "support/ImpulseFixtures.h"

#include <cmath>

using wexel::ImpulseFades;
using wexel::MultiModeFilter;
using wexel::RenderSettings;

namespace
{
juce::AudioBuffer<float> ones (int numChannels, int length)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, length);
    return buffer;
}

/** The fade curve in closed form: (k^j - 1) / (k^L - 1) with k^(L/2) = 1/m - 1. */
double closedFormCurve (double midpoint, int length, int j)
{
    const auto k = std::pow (1.0 / midpoint - 1.0, 2.0 / length);
    return (std::pow (k, j) - 1.0) / (std::pow (k, length) - 1.0);
}
} // namespace

TEST (ImpulseFades, MidpointGainsFollowTheCurveAndRange)
{
    struct Case
    {
        float curve;
        double expected;
    };

    // With a range of 80 dB, the lower half runs linearly in dB from -80 at 0 to -6 at 0.5: 0.05
    // gives -80 + 0.1 * 74 = -72.6. The upper half uses the same scale as a distance from 1, so
    // 0.75 lies midway between -6 and -80, at 1 - 10^(-43/20).
    for (const auto c : { Case { 0.0f, 1.0e-4 },
                          Case { 0.05f, std::pow (10.0, -72.6 / 20.0) },
                          Case { 0.5f, std::pow (10.0, -6.0 / 20.0) },
                          Case { 0.75f, 1.0 - std::pow (10.0, -43.0 / 20.0) },
                          Case { 1.0f, 1.0 - 1.0e-4 } })
        EXPECT_NEAR (ImpulseFades::midpointGain (c.curve, 80.0f), c.expected, 1.0e-6 * c.expected + 1.0e-9) << c.curve;

    // Below -100 dB the curve bottoms out at 0.
    EXPECT_EQ (ImpulseFades::midpointGain (0.0f, 120.0f), 0.0);
}

TEST (ImpulseFades, FadeInFollowsTheCurveAndLeavesTheRestAlone)
{
    for (const auto curve : { 0.5f, 0.1f, 0.9f })
    {
        SCOPED_TRACE (curve);
        auto buffer = ones (2, 1000);
        ImpulseFades fades;
        // The fade-in takes 0.1 * 1000 = 100 samples. The third argument is where the fade-out
        // starts, so 1.0 leaves it no length.
        fades.set (0.1f, curve, 1.0f, 0.5f, 80.0f);
        fades.apply (buffer, 1000);

        const auto m = ImpulseFades::midpointGain (curve, 80.0f);
        EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
        for (int j = 1; j < 100; ++j)
            ASSERT_NEAR (buffer.getSample (1, j), closedFormCurve (m, 100, j), 1.0e-5) << j;

        EXPECT_NEAR (buffer.getSample (0, 50), m, 1.0e-5);
        for (int j = 100; j < 1000; ++j)
            ASSERT_EQ (buffer.getSample (0, j), 1.0f) << j;
    }
}

TEST (ImpulseFades, FadeOutRunsBackwardsFromTheLastSample)
{
    auto buffer = ones (1, 801);
    ImpulseFades fades;
    fades.set (0.0f, 0.5f, 0.5f, 0.05f, 80.0f);
    fades.apply (buffer, 801);

    const auto length = (int) std::nearbyint (0.5f * 801.0f); // 400.5 rounds to even
    ASSERT_EQ (length, 400);

    const auto m = ImpulseFades::midpointGain (0.05f, 80.0f);
    EXPECT_EQ (buffer.getSample (0, 800), 0.0f);
    // Counted back from sample 800, the fade-out is the same rising curve as a fade-in. At sample
    // 400, j would reach 400 and the gain 1, so that sample belongs to the untouched part.
    for (int j = 1; j < length; ++j)
        ASSERT_NEAR (buffer.getSample (0, 800 - j), closedFormCurve (m, length, j), 1.0e-6) << j;
    for (int i = 0; i <= 800 - length; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 1.0f) << i;
}

TEST (ImpulseFades, ShortAndOversizedFadesStayInsideTheBuffer)
{
    // A fade of one sample only zeroes its end sample.
    {
        auto buffer = ones (1, 100);
        ImpulseFades fades;
        fades.set (0.01f, 0.5f, 0.99f, 0.5f, 80.0f);
        fades.apply (buffer, 100);
        EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
        EXPECT_EQ (buffer.getSample (0, 99), 0.0f);
        for (int i = 1; i < 99; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 1.0f);
    }

    // Fractions beyond the buffer are bounded by its length (the guard samples stay untouched).
    {
        juce::AudioBuffer<float> storage (1, 120);
        juce::FloatVectorOperations::fill (storage.getWritePointer (0), 7.0f, 120);
        // The view borrows storage's memory from index 10 on, so a write outside its 100 samples
        // would land on the 7s in 0..9 or 110..119.
        float* channels[] = { storage.getWritePointer (0) + 10 };
        juce::AudioBuffer<float> view (channels, 1, 100);
        juce::FloatVectorOperations::fill (view.getWritePointer (0), 1.0f, 100);

        ImpulseFades fades;
        fades.set (3.0f, 0.5f, -2.0f, 0.5f, 80.0f);
        fades.apply (view, 100);

        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ (storage.getSample (0, i), 7.0f);
            EXPECT_EQ (storage.getSample (0, 110 + i), 7.0f);
        }
        EXPECT_EQ (view.getSample (0, 0), 0.0f);
        EXPECT_EQ (view.getSample (0, 99), 0.0f);
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE (std::isfinite (view.getSample (0, i)) && view.getSample (0, i) <= 1.0f);
    }

    // An empty buffer is left alone.
    juce::AudioBuffer<float> empty (2, 0);
    ImpulseFades().apply (empty, 0);
}

TEST (ImpulseFades, ANearlyStraightCurveRisesAlmostLinearly)
{
    auto buffer = ones (1, 10000);
    ImpulseFades fades;
    // The midpoint gain of 0.50119 gives k^100 = 0.9905, so the curve strays from a straight line
    // by about 0.0012 at most.
    fades.set (0.01f, 0.5f, 1.0f, 0.5f, 80.0f);
    fades.apply (buffer, 10000);

    for (int j = 0; j < 100; ++j)
        ASSERT_NEAR (buffer.getSample (0, j), (float) j / 100.0f, 0.01f) << j;
    EXPECT_EQ (buffer.getSample (0, 100), 1.0f);
}

//==============================================================================
TEST (ImpulseRender, ClampsKeepTheTrimInsideTheResponse)
{
    RenderSettings s;
    s.renderGain = -2.0f;
    s.pitchPosition = -1.0f;
    s.startFraction = 1.5f;
    s.endFraction = -1.0f;
    // An out-of-range pitch goes to 0.5, which leaves the length unchanged, not to the nearer end
    // 0. The start stops at 0.99999 so that an end 0.00001 later still fits within 1.
    auto c = s.clamped();
    EXPECT_EQ (c.renderGain, 1.0f);
    EXPECT_EQ (c.pitchPosition, 0.5f);
    EXPECT_EQ (c.startFraction, 0.99999f);
    EXPECT_EQ (c.endFraction, 1.0f);

    s.startFraction = 0.4f;
    s.endFraction = 0.2f;
    EXPECT_FLOAT_EQ (s.clamped().endFraction, 0.40001f);

    s.startFraction = -3.0f;
    s.endFraction = 0.0f;
    c = s.clamped();
    EXPECT_EQ (c.startFraction, 0.0f);
    EXPECT_EQ (c.endFraction, 0.00001f);
}

TEST (ImpulseRender, TrimKeepsTheFractionOrAMinimumLength)
{
    struct Case
    {
        int length;
        float start, end;
        int expectedStart, expectedLength;
    };

    // The minimum replaces a length that rounds to zero, so 10 samples stay 10. For the 64-sample
    // source it is 1 instead of 64, while the 100-sample source started at 99 gets 64 samples, 63
    // of them past its end.
    for (const auto c : { Case { 1000, 0.0f, 0.3f, 0, 300 },
                          Case { 1001, 0.0f, 0.3f, 0, 300 },
                          Case { 1000, 0.25f, 0.5f, 250, 250 },
                          Case { 1000, 0.5f, 0.50001f, 500, 64 }, // rounds to nothing: 64 samples
                          Case { 64, 0.5f, 0.50001f, 32, 1 },
                          Case { 1000, 0.99f, 1.0f, 990, 10 },
                          Case { 100, 0.99f, 0.99001f, 99, 64 } })
    {
        SCOPED_TRACE (testing::Message() << c.length << " " << c.start << ".." << c.end);
        juce::AudioBuffer<float> source (2, c.length);
        // The negated second channel would expose swapped or duplicated channels.
        for (int i = 0; i < c.length; ++i)
        {
            source.setSample (0, i, (float) i);
            source.setSample (1, i, (float) -i);
        }

        juce::AudioBuffer<float> trimmed;
        wexel::render::trim (source, 2, c.start, c.end, trimmed);
        ASSERT_EQ (trimmed.getNumSamples(), c.expectedLength);

        for (int i = 0; i < c.expectedLength; ++i)
        {
            const auto from = c.expectedStart + i;
            const auto expected = from < c.length ? (float) from : 0.0f; // past the end: silence
            ASSERT_EQ (trimmed.getSample (0, i), expected) << i;
            ASSERT_EQ (trimmed.getSample (1, i), -expected) << i;
        }
    }
}

TEST (ImpulseRender, StretchFactorsOfThePitchPositions)
{
    struct Case
    {
        float pitch;
        bool semitone;
        double factor;
    };

    // Without semitones the factor is linear on both sides of 0.5: 1 + 14 * (0.5 - pitch) below,
    // so 0.25 gives 4.5, and 1.5 - pitch above. With semitones it is 2^((2v - 1) * 3), where v is
    // 1 - pitch moved to a step: for 0.9, 0.1 becomes 0.125 and the factor 2^-2.25, about 0.21.
    for (const auto c : { Case { 0.5f, false, 1.0 },
                          Case { 1.0f, false, 0.5 },
                          Case { 0.75f, false, 0.75 },
                          Case { 0.25f, false, 4.5 },
                          Case { 0.0f, false, 8.0 },
                          Case { 0.5f, true, 1.0 },
                          Case { 0.0f, true, 8.0 }, // 1 - 0 maps to 1: two to the power 3
                          Case { 0.9f, true, std::pow (2.0, (2.0 * 0.125 - 1.0) * 3.0) } })
    {
        RenderSettings s;
        s.pitchPosition = c.pitch;
        s.semitonePitch = c.semitone;
        EXPECT_NEAR (s.clamped().stretchFactor(), c.factor, 1.0e-6) << c.pitch << (c.semitone ? " semitones" : "");
    }
}

TEST (ImpulseRender, ResamplingKeepsTheLevelOfTheConvolution)
{
    const auto source = quelvo::test::smoothResponse (2, 4800);
    juce::LagrangeInterpolator interpolators[2];

    // Rates within 1e-6 copy the response as it is.
    juce::AudioBuffer<float> copy;
    wexel::resampleImpulse (source, 44100.0, copy, 44100.0 + 5.0e-7, 2, interpolators);
    ASSERT_EQ (copy.getNumSamples(), 4800);
    for (int i = 0; i < 4800; i += 17)
        ASSERT_EQ (copy.getSample (1, i), source.getSample (1, i));

    juce::AudioBuffer<float> resampled;
    wexel::resampleImpulse (source, 48000.0, resampled, 44100.0, 2, interpolators);
    const auto ratio = 48000.0 / 44100.0;
    ASSERT_EQ (resampled.getNumSamples(), (int) std::ceil (4800 / ratio));

    for (int ch = 0; ch < 2; ++ch)
    {
        // Going from 48000 to 44100 leaves about 4410 of 4800 samples, so each must grow by 1.088
        // for the sum, and with it the convolution's gain at DC, to stay the same.
        EXPECT_NEAR (resampled.getMagnitude (ch, 0, resampled.getNumSamples()) / source.getMagnitude (ch, 0, 4800), ratio, 0.005);
        EXPECT_NEAR (quelvo::test::sumOf (resampled, ch), quelvo::test::sumOf (source, ch), 0.005 * std::abs (quelvo::test::sumOf (source, ch)));
    }

    // A mono response resamples only its one channel.
    juce::AudioBuffer<float> mono;
    // The source still has two channels here; the count of 1 decides what is resampled, and the
    // output's second channel exists but stays silent.
    wexel::resampleImpulse (source, 48000.0, mono, 44100.0, 1, interpolators);
    EXPECT_EQ (mono.getMagnitude (1, 0, mono.getNumSamples()), 0.0f);
}

TEST (MultiModeFilter, LowAndHighPassSplitDcAndNyquist)
{
    const auto steadyOutput = [] (int mode, bool alternating)
    {
        MultiModeFilter filter;
        filter.prepare (48000.0);
        filter.mode = mode;
        filter.reset();
        filter.setCutoff (1000.0f);
        filter.setResonance (0.3f);
        filter.updateCoefficients();

        float out = 0.0f;
        // Alternating signs make a tone at half the sample rate. 20000 samples are about 0.4 s,
        // long enough for the start-up transient to die away, and abs removes the sign that
        // depends on where the loop stops.
        for (int i = 0; i < 20000; ++i)
            out = filter.processSample (alternating && (i % 2) != 0 ? -1.0f : 1.0f, 0);
        return std::abs (out);
    };

    EXPECT_NEAR (steadyOutput (0, false), 1.0f, 1.0e-4f); // low-pass passes DC
    EXPECT_LT (steadyOutput (0, true), 0.01f);
    EXPECT_LT (steadyOutput (2, false), 1.0e-4f); // high-pass blocks DC
    EXPECT_NEAR (steadyOutput (2, true), 1.0f, 0.01f);
    EXPECT_NEAR (steadyOutput (5, false), 1.0f, 1.0e-4f); // the notch passes both ends
    EXPECT_NEAR (steadyOutput (5, true), 1.0f, 0.01f);

    MultiModeFilter filter;
    filter.prepare (48000.0);
    filter.setCutoff (0.5f);
    EXPECT_EQ (filter.cutoff, 1.0f);
    filter.setCutoff (1.0e6f);
    EXPECT_EQ (filter.cutoff, 22000.0f);
    filter.prepare (8000.0);
    // The ceiling is 1 Hz below half the sample rate, 8000 / 2 - 1 = 3999, unless 22000 is lower,
    // as it is at 48000 Hz.
    EXPECT_EQ (filter.cutoffCeiling, 3999.0f);
}
