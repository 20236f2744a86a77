/*
 * Checks the stereo compressor from its default settings, through configuration at several sample
 * rates, to the level it settles on. Time constants are compared with the one-pole formula in
 * coefficient(), and the settled output with the static curve computed in dB. Every case uses a
 * fresh SimpleComp, because its envelope carries over from one process call to the next.
 */
#include "engine/dsp/Compressor.h"

#include <cmath>

namespace
{
using namespace chunkware_simple;

// After ms milliseconds, 1/e of the distance to the target remains: 10 ms at 48000 Hz is 480
// samples, so the factor per sample is exp(-1/480), about 0.9979.
double coefficient (double ms, double rate)
{
    return std::exp (-1000.0 / (ms * rate));
}

TEST (SimpleComp, StartsWithItsTimeConstants)
{
    SimpleComp comp;
    EXPECT_EQ (comp.attackMs(), 0.05);
    EXPECT_EQ (comp.releaseMs(), 500.0);
    EXPECT_EQ (comp.rateHz(), 44100.0);
    EXPECT_DOUBLE_EQ (comp.getAttack().getCoefficient(), coefficient (0.05, 44100.0));
    EXPECT_DOUBLE_EQ (comp.getRelease().getCoefficient(), coefficient (500.0, 44100.0));
    EXPECT_EQ (comp.thresholdDb(), 0.0);
    EXPECT_EQ (comp.ratioValue(), 1.0);
    EXPECT_EQ (comp.getEnvelopeDb(), 1.0e-25);
}

TEST (SimpleComp, ConfiguredAsThePluginDoes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SimpleComp comp;
        comp.setRateHz (rate);
        comp.setRatioValue (0.4942);
        comp.setAttackMs (10.0);
        comp.setReleaseMs (120.0);

        EXPECT_EQ (comp.rateHz(), rate);
        EXPECT_DOUBLE_EQ (comp.getAttack().getCoefficient(), coefficient (10.0, rate));
        EXPECT_DOUBLE_EQ (comp.getRelease().getCoefficient(), coefficient (120.0, rate));
        EXPECT_EQ (comp.ratioValue(), 0.4942);
        EXPECT_EQ (comp.getGainGlide().length, (int) std::floor (rate * 0.01));
        EXPECT_FALSE (comp.getGainGlide().isGliding());
        EXPECT_EQ (comp.getThirdDetector().rateHz(), 44100.0) << "the third detector keeps its own rate";
        EXPECT_DOUBLE_EQ (comp.getThirdDetector().getCoefficient(), coefficient (1.0, 44100.0));
    }
}

TEST (SimpleComp, SettlesOnTheRatioOfTheLevelAboveThreshold)
{
    struct Case
    {
        double amplitude, thresholdDb, ratio;
    };

    // The ratio is the share of the excess that is kept: 2.0 is 6.02 dB over a threshold of 0, and
    // 0.5 leaves 3.01 dB. The third case stays below its threshold and the last has ratio 1, so
    // both pass unchanged.
    for (const auto& c : { Case { 2.0, 0.0, 0.5 }, Case { 0.5, -12.0, 0.4942 }, Case { 0.1, -6.0, 0.25 }, Case { 0.8, -20.0, 1.0 } })
    {
        SimpleComp comp;
        comp.setRateHz (48000.0);
        comp.setAttackMs (10.0);
        comp.setReleaseMs (120.0);
        comp.setThresholdDb (c.thresholdDb);
        comp.setRatioValue (c.ratio);

        double left = 0.0, right = 0.0;
        // One second is 100 attack times, enough to settle. The inputs are set again on each pass
        // because process overwrites them with its output.
        for (int i = 0; i < 48000; ++i)
        {
            left = c.amplitude;
            right = -c.amplitude * 0.5;
            comp.process (left, right);
        }

        const auto overDb = std::max (0.0, 20.0 * std::log10 (c.amplitude) - c.thresholdDb);
        const auto outDb = 20.0 * std::log10 (c.amplitude) - overDb * (1.0 - c.ratio);
        EXPECT_NEAR (20.0 * std::log10 (left), outDb, 1.0e-6) << c.amplitude << " " << c.thresholdDb;
        EXPECT_NEAR (right, -left * 0.5, 1.0e-12) << "both channels take the same gain";
    }

    SimpleComp comp;
    double l = 4.0, r = 4.0;
    comp.setRatioValue (0.5);
    // The default attack lasts about 2.2 samples, so a single sample 12 dB over the threshold
    // already lifts the envelope past 1.
    comp.process (l, r);
    EXPECT_GT (comp.getEnvelopeDb(), 1.0);
    comp.resetEnvelope();
    EXPECT_EQ (comp.getEnvelopeDb(), 1.0e-25);
}
} // namespace
