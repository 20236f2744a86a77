/*
 * Shapes stereo frames with two waveshapers whose amounts, mix and level glide. A setting passes
 * through amountFor() to become a smoothed amount; for each frame processSample() divides the
 * level by normaliser() at that amount and hands the result to shape() as its scale. The mapping
 * depends on the shaper's kind, so a kind has to be set before its amount.
 */
#include "engine/dsp/DriveStage.h"

#include <cmath>
#include <initializer_list>

namespace
{
double tanhRational (double x, double xSquared) noexcept
{
    // The absolute values keep the denominator at 2.445 or more, so it cannot reach zero, while
    // the lone factor x carries the sign.
    const auto a = std::abs (x);
    return ((a * 0.821226666969744 + 0.893229853513558) * xSquared + (a * 2.45550750702956 + 2.45550750702956)) * x
           / (std::abs (x * 0.814642734961073 * a + x) * (xSquared + 2.44506634652299) + 2.44506634652299);
}
} // namespace

double fastTanh (double x) noexcept
{
    return tanhRational (x, x * x);
}

float fastTanh (float x) noexcept
{
    return (float) tanhRational ((double) x, (double) (x * x));
}

//==============================================================================
double DriveStage::amountFor (int kind, float value, bool shaperA) noexcept
{
    // Covers tanh and sinh; the 0.1 keeps the amount above zero at a setting of 0, and 0.47 gives
    // 9.5.
    if (kind <= (int) ShaperKind::sinh)
        return (double) (value * 20.0f) + 0.1;

    const auto v = (double) value;

    if (kind == (int) ShaperKind::sineIntoTanh)
        return v * v * 20.0 + 1.0;

    if (kind == (int) ShaperKind::linear)
        return v * v * 10.0 + 1.0;

    // The stepped kinds start at 2 for A and 1 for B, so floor and round of the amount are at
    // least 1 for settings from 0 to 1.
    return v * 19.0 + (shaperA ? 2.0 : 1.0);
}

float DriveStage::shape (int kind, double x, double amount, double scale) noexcept
{
    if (x == 0.0)
        return 0.0f;

    const auto u = x * amount;

    switch (static_cast<ShaperKind> (kind))
    {
        case ShaperKind::tanh:
            return (float) (fastTanh (u) * scale);
        case ShaperKind::sinh:
            return (float) (std::sinh (u) * scale);
        case ShaperKind::sineIntoTanh:
            // The scale sits inside the tanh, so level pushes this kind further into saturation
            // instead of multiplying its output. At level 1 an input of 1 gives fastTanh(1), about
            // 0.762, which the factor brings back to about 1.
            return (float) (fastTanh (std::sin (u) * scale) * 1.31303528549933);
        case ShaperKind::linear:
            return (float) (u * scale);
        case ShaperKind::floor:
            // Rounds towards minus infinity, so the halves differ: with amount 4 and scale 0.25,
            // 0.3 gives 0.25 but -0.3 gives -0.5.
            return (float) (std::floor (u) * scale);
        case ShaperKind::nearestInteger:
            return (float) (std::round (u) * scale);
        default:
            return (float) x;
    }
}

double DriveStage::normaliser (int kind, double amount) noexcept
{
    if (amount == 0.0)
        return 1.0;

    double n;

    switch (static_cast<ShaperKind> (kind))
    {
        case ShaperKind::tanh:
            n = fastTanh (amount);
            break;
        case ShaperKind::sinh:
            n = std::sinh (amount);
            break;
        case ShaperKind::sineIntoTanh:
            n = std::sin (amount);
            break;
        case ShaperKind::linear:
            // Linear keeps its amount as plain gain: a setting of 0.5 maps to 3.5 and multiplies
            // the input by 3.5 at level 1.
            n = 1.0;
            break;
        case ShaperKind::floor:
            n = std::floor (amount);
            break;
        case ShaperKind::nearestInteger:
            n = std::round (amount);
            break;
        default:
            n = amount;
            break;
    }

    return (n == 0.0 || std::isnan (n)) ? 1.0 : n;
}

void DriveStage::prepare (double sampleRate) noexcept
{
    level.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));

    for (auto* s : { &amountA, &amountB, &mixB })
        s->prepare (sampleRate, LinearSmoother::samplesFor (0.001, sampleRate));
}

// Leaves mixB out, so a balance glide carries on through a change of kind.
void DriveStage::jumpAll() noexcept
{
    level.snap();
    amountA.snap();
    amountB.snap();
}

void DriveStage::applySettings (const DriveSettings& settings) noexcept
{
    modeA = (int) settings.modeA;
    // Has to come before the new targets are set; afterwards it would jump to them instead of
    // letting them glide.
    jumpAll();
    modeB = (int) settings.modeB;
    amountA.setTarget ((float) amountFor (modeA, settings.amountA, true));
    amountB.setTarget ((float) amountFor (modeB, settings.amountB, false));
    mixB.setTarget (1.0f - settings.balance);
    level.setTarget (settings.level);
    parallel = settings.parallel;
}

void DriveStage::setAmountA (float value, bool jump) noexcept
{
    amountA.setTarget ((float) amountFor (modeA, value, true));

    if (jump)
        amountA.snap();
}

void DriveStage::setAmountB (float value, bool jump) noexcept
{
    amountB.setTarget ((float) amountFor (modeB, value, false));

    if (jump)
        amountB.snap();
}

void DriveStage::setLevel (float value, bool jump) noexcept
{
    level.setTarget (value);

    if (jump)
        level.snap();
}

void DriveStage::setModeA (ShaperKind mode) noexcept
{
    // The amount's target keeps the mapping of the previous kind until setAmountA() is called
    // again.
    modeA = (int) mode;
    jumpAll();
}

void DriveStage::setModeB (ShaperKind mode) noexcept
{
    modeB = (int) mode;
    jumpAll();
}

DriveStage::Frame DriveStage::processSample (float xL, float xR) noexcept
{
    // Each smoother steps once per frame, not per channel, so left and right get the same values.
    const auto g = level.getNextValue();
    float outL, outR;

    const auto scaleFor = [g] (int kind, float amount)
    { return (double) ((float) (1.0 / normaliser (kind, (double) amount)) * g); };

    if (parallel)
    {
        const auto a = amountA.getNextValue();
        const auto scaleA = scaleFor (modeA, a);
        const auto yLA = shape (modeA, xL, a, scaleA);
        const auto yRA = shape (modeA, xR, a, scaleA);

        const auto b = amountB.getNextValue();
        const auto scaleB = scaleFor (modeB, b);
        const auto yLB = shape (modeB, xL, b, scaleB);
        const auto yRB = shape (modeB, xR, b, scaleB);

        const auto m = mixB.getNextValue();
        outL = (1.0f - m) * yLA + m * yLB;
        outR = (1.0f - m) * yRA + m * yRB;
    }
    else
    {
        const auto m = mixB.getNextValue();
        // Maps the mix 0..1 to a threshold from 1 down to -1: a balance of 0.75 gives m = 0.25 and
        // t = 0.5, so 0.7 goes through A and 0.3 through B.
        const auto t = (m - 0.5f) * -2.0f;

        const auto a = amountA.getNextValue();
        const auto scaleA = scaleFor (modeA, a);
        const auto l1 = xL >= t ? shape (modeA, xL, a, scaleA) : xL;
        const auto r1 = xR >= t ? shape (modeA, xR, a, scaleA) : xR;

        const auto b = amountB.getNextValue();
        const auto scaleB = scaleFor (modeB, b);
        const auto l2 = t > xL ? shape (modeB, xL, b, scaleB) : xL;
        const auto r2 = t > xR ? shape (modeB, xR, b, scaleB) : xR;

        // The shaper that a sample does not reach hands it on dry, so the average is half shaped
        // and half dry, and level acts on the shaped half alone.
        outL = (l1 + l2) * 0.5f;
        outR = (r1 + r2) * 0.5f;
    }

    // This replaces and does not clip: 7.9 passes unchanged, while 8 becomes 0.99.
    const auto safe = [] (float y)
    { return y > 7.9f ? 0.99f : (y < -7.9f ? -0.99f : y); };
    return { safe (outL), safe (outR) };
}
