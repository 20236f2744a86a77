#include "engine/dsp/ModulatedDelay.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quelvo::test::noise;

/** The delayed input at a fractional delay, from the whole history: x[n - d] read between the
    two samples around it, linearly, in double. */
double delayedSample (const std::vector<float>& x, int n, double d)
{
    const auto k = (int) std::floor (d);
    const auto f = d - k;
    const auto at = [&x] (int i)
    { return i >= 0 ? (double) x[(size_t) i] : 0.0; };
    return (1.0 - f) * at (n - k) + f * at (n - k - 1);
}

struct DelayCase
{
    float delaySamples;
    int frames;
};

TEST (ModulatedDelay, ReadsTheInputAtIntegerAndFractionalDelays)
{
    // Integer and fractional delays; the longest runs past the line's length, so the write
    // position wraps around while the formula still holds.
    const DelayCase cases[] = {
        { 0.0f, 6000 },
        { 1.0f, 6000 },
        { 7.0f, 6000 },
        { 242.0f, 6000 },
        { 0.5f, 6000 },
        { 2.25f, 6000 },
        { 100.75f, 6000 },
        { 1056.5f, 140000 },
    };

    const auto left = noise (140000, 11), right = noise (140000, 12);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delaySamples);
        ModulatedDelay delay;
        delay.prepare (44100.0);
        delay.setDelayTarget (c.delaySamples);

        // The delay glides there over 0.1 s; afterwards every frame follows the formula.
        const auto glide = (int) (0.1 * 44100.0) + 1;
        double worst = 0.0;

        for (int n = 0; n < c.frames; ++n)
        {
            auto l = left[(size_t) n], r = right[(size_t) n];
            delay.processFrame (l, r);

            if (n > glide)
            {
                ASSERT_EQ (delay.getDelayTime().current, c.delaySamples);
                worst = std::max ({ worst,
                                    std::abs ((double) l - delayedSample (left, n, c.delaySamples)),
                                    std::abs ((double) r - delayedSample (right, n, c.delaySamples)) });
            }
        }

        EXPECT_LT (worst, 1.0e-6);
    }
}

TEST (ModulatedDelay, FollowsTheDelayWhileItGlides)
{
    // While the delay time moves, each frame is read at the delay of that frame.
    const auto left = noise (5000, 21), right = noise (5000, 22);
    ModulatedDelay delay;
    delay.prepare (48000.0);
    delay.setDelayTarget (263.3f);
    double worst = 0.0;

    for (int n = 0; n < 5000; ++n)
    {
        auto l = left[(size_t) n], r = right[(size_t) n];
        delay.processFrame (l, r);
        const auto d = (double) delay.getDelayTime().current;
        worst = std::max ({ worst,
                            std::abs ((double) l - delayedSample (left, n, d)),
                            std::abs ((double) r - delayedSample (right, n, d)) });
    }

    EXPECT_LT (worst, 1.0e-6);
}

TEST (ModulatedDelay, FeedsTheOutputBackIntoTheLine)
{
    // With feedback g the line holds w[n] = x[n] + g y[n - 1], and y[n] = w[n - d].
    constexpr int d = 37;
    constexpr float g = 0.5f;
    const auto x = noise (4000, 31);

    ModulatedDelay delay;
    delay.feedback.setTarget (g);
    delay.prepare (44100.0);
    delay.setDelayTarget ((float) d);

    for (int n = 0; n < 5000; ++n) // the delay glide settles on silence
    {
        auto l = 0.0f, r = 0.0f;
        delay.processFrame (l, r);
    }

    std::vector<double> w (x.size()), y (x.size());
    double worst = 0.0;

    for (int n = 0; n < (int) x.size(); ++n)
    {
        w[(size_t) n] = (double) x[(size_t) n] + (n > 0 ? g * y[(size_t) n - 1] : 0.0);
        y[(size_t) n] = n >= d ? w[(size_t) (n - d)] : 0.0;

        auto l = x[(size_t) n], r = x[(size_t) n];
        delay.processFrame (l, r);
        worst = std::max ({ worst, std::abs ((double) l - y[(size_t) n]), std::abs ((double) r - y[(size_t) n]) });
    }

    EXPECT_GT (std::abs (y.back()), 0.0);
    EXPECT_LT (worst, 1.0e-5);
}
} // namespace
