/*
 * Checks the drive stage against formulas written out separately: the shaper curves, their
 * normalisers, the mapping from a setting to a drive amount, and the stereo processing built on
 * them. tanhReference and expectedShaped supply most expected outputs, so a changed constant in
 * the stage has to be matched here by hand. The fixture first moves a stage away from the default
 * record, then applies that record and runs silence, so its tests compare settled output. The
 * split-mode and glide tests build a stage of their own.
 */
#include "engine/dsp/DriveStage.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The rational form written out once more, term by term.
double tanhReference (double x)
{
    // The absolute value leaves the numerator odd and the denominator even in x, so the result is
    // odd. For large x the quotient tends to 0.8212 / 0.8146, about 1.008, and so passes 1
    // slightly.
    const auto a = std::abs (x);
    const auto numerator = (0.821226666969744 * a + 0.893229853513558) * x * x * x + (2.45550750702956 * a + 2.45550750702956) * x;
    const auto denominator = std::abs (x + 0.814642734961073 * a * x) * (x * x + 2.44506634652299) + 2.44506634652299;
    return numerator / denominator;
}

TEST (FastTanh, ValuesSymmetryAndCloseness)
{
    struct Case
    {
        double x, expected, tolerance;
    };

    for (const auto& c : { Case { 0.0, 0.0, 0.0 }, Case { 1.0, 0.7618, 1.0e-4 }, Case { 3.0, 0.9951, 1.0e-4 }, Case { 100.0, 1.0067, 1.0e-4 } })
    {
        EXPECT_NEAR (fastTanh (c.x), c.expected, c.tolerance) << c.x;
        EXPECT_EQ (fastTanh (-c.x), -fastTanh (c.x)) << c.x;
    }

    for (double x = -12.0; x <= 12.0; x += 0.01)
    {
        ASSERT_NEAR (fastTanh (x), tanhReference (x), 1.0e-14) << x;
        ASSERT_NEAR (fastTanh (x), std::tanh (x), 1.0e-2) << x;
        ASSERT_EQ (fastTanh ((float) -x), -fastTanh ((float) x)) << x;
        // The reference is evaluated at x after rounding to float, so the input's rounding error
        // does not count against the float overload.
        ASSERT_NEAR (fastTanh ((float) x), (float) tanhReference ((double) (float) x), 1.0e-6f) << x;
    }
}

//==============================================================================
TEST (DriveStage, ShapersOfEveryKind)
{
    struct Case
    {
        int kind;
        double (*reference) (double u);
    };

    // Kind 2 is absent because its scale sits inside the curve. Kind 4 floors and kind 5 rounds
    // halves away from zero: a product of -0.5 gives -1 in both, while +0.5 gives 0 for kind 4 and
    // 1 for kind 5.
    const Case cases[] = {
        { 0, [] (double u)
          { return tanhReference (u); } },
        { 1, [] (double u)
          { return std::sinh (u); } },
        { 3, [] (double u)
          { return u; } },
        { 4, [] (double u)
          { return std::floor (u); } },
        { 5, [] (double u)
          { return u < 0 ? -std::floor (-u + 0.5) : std::floor (u + 0.5); } },
    };

    for (const auto& c : cases)
        for (double x : { -1.3, -0.5, -0.25, 0.1, 0.25, 0.5, 0.8 })
            for (double amount : { 0.1, 1.0, 2.0, 9.5 })
            {
                const auto expected = (float) (c.reference (x * amount) * 0.7);
                EXPECT_EQ (DriveStage::shape (c.kind, x, amount, 0.7), expected) << c.kind << " " << x << " " << amount;
            }

    // Kind 2 puts the scale inside.
    EXPECT_EQ (DriveStage::shape (2, 0.4, 3.0, 0.9), (float) (tanhReference (std::sin (1.2) * 0.9) * 1.31303528549933));
    // Unknown kinds pass the input; zero gives zero everywhere.
    EXPECT_EQ (DriveStage::shape (9, 0.4, 3.0, 0.9), 0.4f);
    for (int kind = -1; kind < 8; ++kind)
        EXPECT_EQ (DriveStage::shape (kind, 0.0, 3.0, 0.9), 0.0f) << kind;
}

TEST (DriveStage, NormalisersAndTheirFallbacks)
{
    struct Case
    {
        int kind;
        double amount, expected;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // For most kinds the normaliser is the curve's value at the full amount, as in floor (2.7) =
    // 2; kind 3 gives 1 whatever that value would be. A value of 0 or NaN is replaced by 1, so
    // that dividing by it stays finite: kind 4 at 0.5 floors to 0 and yields 1.
    for (const auto& c : { Case { 0, 9.5, tanhReference (9.5) }, Case { 1, 3.9, std::sinh (3.9) }, Case { 2, 1.0, std::sin (1.0) }, Case { 3, 7.0, 1.0 },
                           Case { 4, 2.7, 2.0 }, Case { 5, 2.5, 3.0 }, Case { 7, 4.2, 4.2 },
                           Case { 0, 0.0, 1.0 }, Case { 2, 0.0, 1.0 }, Case { 4, 0.5, 1.0 }, Case { 5, 0.4, 1.0 }, Case { 7, nan, 1.0 } })
        EXPECT_NEAR (DriveStage::normaliser (c.kind, c.amount), c.expected, 1.0e-12) << c.kind << " " << c.amount;
}

TEST (DriveStage, AmountMapsByKind)
{
    struct Case
    {
        int kind;
        float v;
        double a, b;
    };

    // Kinds 0, 1 and -3 share one mapping, with the product taken in float and 0.1 added in
    // double: 0.5 gives 10.1. For kinds 4 and 6 the flag adds 1, so 0.5 with kind 4 gives 11.5
    // with it and 10.5 without.
    for (const auto& c : { Case { 0, 0.47f, (double) (0.47f * 20.0f) + 0.1, (double) (0.47f * 20.0f) + 0.1 },
                           Case { 1, 0.19f, (double) (0.19f * 20.0f) + 0.1, (double) (0.19f * 20.0f) + 0.1 },
                           Case { -3, 0.5f, 10.1, 10.1 },
                           Case { 2, 0.5f, 6.0, 6.0 },
                           Case { 3, 0.5f, 3.5, 3.5 },
                           Case { 4, 0.5f, 11.5, 10.5 },
                           Case { 6, 1.0f, 21.0, 20.0 } })
    {
        EXPECT_NEAR (DriveStage::amountFor (c.kind, c.v, true), c.a, 1.0e-6) << c.kind;
        EXPECT_NEAR (DriveStage::amountFor (c.kind, c.v, false), c.b, 1.0e-6) << c.kind;
    }
}

//==============================================================================
class DriveStageWithPluginSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These values differ from the record's, so TakesTheRecord can pass only if applySettings
        // replaces them.
        stage.setModeA (ShaperKind::sineIntoTanh);
        stage.setModeB (ShaperKind::sineIntoTanh);
        stage.setAmountA (0.83f, false);
        stage.setAmountB (0.64f, false);
        stage.setBalance (0.72f);
        stage.setParallel (false);
        stage.prepare (44100.0);
        stage.applySettings (DriveSettings {});

        // 441 samples are 10 ms at 44100 Hz, enough for the 10 ms level glide and the 1 ms amount
        // glides to finish.
        for (int i = 0; i < 441; ++i)
            stage.processSample (0.0f, 0.0f);
    }

    // The blend of the plug-in's record: tanh at 9.5, sinh at 3.9, weights 0.49 and 0.51.
    static float expectedShaped (float x)
    {
        const auto a = (float) ((double) (0.47f * 20.0f) + 0.1);
        const auto b = (float) ((double) (0.19f * 20.0f) + 0.1);
        // The first shaper has weight 0.49 and the second the remaining 0.51. Both curves are
        // divided by their value at the full amount, so x = 1 gives 0.49 + 0.51 = 1.
        const auto m = 1.0f - 0.49f;
        const auto y = (1.0 - m) * tanhReference ((double) x * a) / tanhReference (a) + m * std::sinh ((double) x * b) / std::sinh (b);
        // An output beyond 7.9 in size is replaced, not clipped: at x = 2 the blend is about 25.7,
        // and 0.99 comes out.
        return y > 7.9 ? 0.99f : (y < -7.9 ? -0.99f : (float) y);
    }

    DriveStage stage;
};

TEST_F (DriveStageWithPluginSettings, TakesTheRecord)
{
    EXPECT_EQ (stage.getModeA(), 0);
    EXPECT_EQ (stage.getModeB(), 1);
    EXPECT_TRUE (stage.isParallel());
    EXPECT_FLOAT_EQ (stage.getMixB().current, 0.51f);
    EXPECT_FLOAT_EQ (stage.getAmountA().current, 9.5f);
    EXPECT_FLOAT_EQ (stage.getAmountB().current, 3.9f);
    EXPECT_EQ (stage.getLevel().current, 1.0f);
}

TEST_F (DriveStageWithPluginSettings, ShapesInParallelAndReplacesWhatRunsAway)
{
    // 1.68 and -1.69 lie on either side of the replacement limit: the blend is about 7.73 at the
    // first and -8.01 at the second.
    for (float x : { 0.0f, 0.05f, -0.2f, 0.5f, 1.0f, -1.0f, 1.5f, 1.68f, -1.69f, 2.0f, -2.0f, 5.0f })
    {
        const auto y = stage.processSample (x, -x);
        EXPECT_NEAR (y.left, expectedShaped (x), 2.0e-6f * std::max (1.0f, std::abs (expectedShaped (x)))) << x;
        EXPECT_NEAR (y.right, expectedShaped (-x), 2.0e-6f * std::max (1.0f, std::abs (expectedShaped (x)))) << x;
    }

    EXPECT_NEAR (stage.processSample (1.0f, 1.0f).left, 1.0f, 1.0e-6f);
    EXPECT_EQ (stage.processSample (2.0f, -2.0f).left, 0.99f);
    EXPECT_EQ (stage.processSample (2.0f, -2.0f).right, -0.99f);
}

TEST_F (DriveStageWithPluginSettings, DriveFadesTheShapedSignalInByItsCube)
{
    for (float drive : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        std::vector<float> left, right;
        for (int i = 0; i < 64; ++i)
        {
            left.push_back (std::sin ((float) i * 0.3f) * 1.2f);
            right.push_back (std::cos ((float) i * 0.2f) * 0.7f);
        }

        const auto inL = left, inR = right;
        stage.process (left.data(), right.data(), (int) left.size(), [drive]
                       { return drive; });

        for (size_t i = 0; i < left.size(); ++i)
        {
            const auto d3 = drive * drive * drive;
            // At 0 the dry input must come back bit for bit, hence the exact comparison. At 0.5
            // the mix is half the dry signal plus 0.125 of the shaped one.
            if (drive == 0.0f)
            {
                ASSERT_EQ (left[i], inL[i]) << "drive 0 is transparent";
                ASSERT_EQ (right[i], inR[i]);
            }
            else
            {
                ASSERT_NEAR (left[i], (1.0f - drive) * inL[i] + d3 * expectedShaped (inL[i]), 1.0e-5f) << drive << " " << i;
                ASSERT_NEAR (right[i], (1.0f - drive) * inR[i] + d3 * expectedShaped (inR[i]), 1.0e-5f) << drive << " " << i;
            }
        }
    }
}

TEST_F (DriveStageWithPluginSettings, StepsTheDriveRampOncePerSample)
{
    ValueRamp drive;
    drive.reset (44100.0, 0.01, 0.0f);
    drive.retarget (1.0f);

    std::vector<float> left (600, 1.0f), right (600, -0.5f);
    stage.process (left.data(), right.data(), (int) left.size(), drive);

    ValueRamp reference;
    reference.reset (44100.0, 0.01, 0.0f);
    reference.retarget (1.0f);

    for (size_t i = 0; i < left.size(); ++i)
    {
        // One step serves both channels. A ramp stepped once per channel would run at twice the
        // speed and part from this reference.
        const auto d = reference.next();
        ASSERT_NEAR (left[i], (1.0f - d) + d * d * d * expectedShaped (1.0f), 1.0e-5f) << i;
        ASSERT_NEAR (right[i], (1.0f - d) * -0.5f + d * d * d * expectedShaped (-0.5f), 1.0e-5f) << i;
    }

    EXPECT_FALSE (drive.countdown > 0) << "441 steps of the 10 ms ramp were taken";
}

TEST (DriveStage, SplitModeShapesEachSampleWithOneShaper)
{
    DriveStage stage;
    stage.prepare (44100.0);
    stage.setModeA (ShaperKind::linear);
    stage.setModeB (ShaperKind::tanh);
    stage.setAmountA (0.5f, true); // linear, amount 3.5
    stage.setAmountB (0.2f, true); // tanh, amount 4.1
    stage.setBalance (0.7f); // threshold (0.3 - 0.5) * -2 = 0.4
    stage.setParallel (false);

    for (int i = 0; i < 100; ++i)
        stage.processSample (0.0f, 0.0f);

    // Computed in float, this lands one float step below 0.4f, so the 0.4f sample goes to shaper
    // A. Other arithmetic could put the two the other way round.
    const auto t = ((1.0f - 0.7f) - 0.5f) * -2.0f;
    const auto a = 3.5;
    const auto b = (float) ((double) (0.2f * 20.0f) + 0.1);

    for (float x : { -0.9f, -0.1f, 0.2f, 0.39f, 0.4f, 0.41f, 0.9f })
    {
        const auto shapedA = (float) (x * a / 1.0);
        const auto shapedB = (float) (tanhReference (x * (double) b) / tanhReference (b));
        // The shaper that is not chosen contributes the raw sample, and the sum is halved. At 0.9
        // shaper A gives 3.15, so the output is (3.15 + 0.9) * 0.5 = 2.025.
        const auto expected = ((x >= t ? shapedA : x) + (t > x ? shapedB : x)) * 0.5f;
        EXPECT_NEAR (stage.processSample (x, x).left, expected, 1.0e-6f) << x;
    }
}

TEST (DriveStage, SettersGlideOverTheirPreparedLengths)
{
    DriveStage stage;
    stage.prepare (48000.0);
    stage.setLevel (0.5f, false);
    // 480 samples are 10 ms at 48000 Hz for the level; the 48 of an amount are 1 ms.
    EXPECT_EQ (stage.getLevel().countdown, 480);
    stage.setAmountA (0.3f, false);
    EXPECT_EQ (stage.getAmountA().countdown, 48);
    stage.setModeA (ShaperKind::sinh);
    EXPECT_FALSE (stage.getLevel().isGliding()) << "a new kind jumps the level and amounts to their targets";
    EXPECT_FALSE (stage.getAmountA().isGliding());
    EXPECT_EQ (stage.getLevel().current, 0.5f);
}
} // namespace
