#pragma once

#include "foundation/LinearSmoother.h"
#include "foundation/ValueRamp.h"

/** A rational approximation of tanh: odd, 0.7618 at 1, and slightly above 1 for large inputs. */
double fastTanh (double x) noexcept;
/** The single-precision form: x squared in float, the rest in double. */
float fastTanh (float x) noexcept;

/** The kinds of shaper a DriveStage runs; each is normalised by its own value at the amount so
    that an input of 1 comes out near 1. */
enum class ShaperKind : int
{
    tanh = 0,
    sinh,
    sineIntoTanh,
    linear,
    floor,
    nearestInteger
};

/** One drive setting of the plug-in: two shapers, their amounts, balance, level and blend mode. */
struct DriveSettings
{
    ShaperKind modeA = ShaperKind::tanh;
    ShaperKind modeB = ShaperKind::sinh;
    float amountA = 0.47f;
    float amountB = 0.19f;
    float balance = 0.49f; // weight of shaper A
    float level = 1.0f;
    bool parallel = true;
};

/** A stereo waveshaper of two shapers of selectable kind, blended in parallel or split at a
    threshold, and faded in against the dry signal by the drive amount.

    The shapers' kinds are ShaperKind values; the static helpers take them as their integer codes,
    so that a table of kinds can be walked.
*/
class DriveStage
{
public:
    struct Frame
    {
        float left, right;
    };

    void prepare (double sampleRate) noexcept;

    /** Takes over a settings record; the amounts, balance and level glide there. */
    void applySettings (const DriveSettings& settings) noexcept;

    /** Drives a block in place; nextDrive() gives the drive amount (0..1) of each sample in turn. */
    template <typename NextDrive>
    void process (float* left, float* right, int numSamples, NextDrive&& nextDrive) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float d = nextDrive();
            const auto shaped = processSample (left[i], right[i]);
            const auto d3 = d * d * d;
            left[i] = (1.0f - d) * left[i] + d3 * shaped.left;
            right[i] = (1.0f - d) * right[i] + d3 * shaped.right;
        }
    }

    /** Drives a block in place, stepping the drive amount's ramp once per sample. */
    void process (float* left, float* right, int numSamples, ValueRamp& drive) noexcept
    {
        process (left, right, numSamples, [&drive]
                 { return drive.next(); });
    }

    /** The shaped signal alone, before the drive blend; values beyond +-7.9 come out as +-0.99. */
    Frame processSample (float xL, float xR) noexcept;

    void setAmountA (float value, bool jump) noexcept;
    void setAmountB (float value, bool jump) noexcept;
    void setBalance (float value) noexcept { mixB.setTarget (1.0f - value); }
    void setLevel (float value, bool jump) noexcept;
    void setModeA (ShaperKind mode) noexcept;
    void setModeB (ShaperKind mode) noexcept;
    void setParallel (bool shouldBeParallel) noexcept { parallel = shouldBeParallel; }

    /** The amount that a 0..1 setting gives shaper A or B of a kind. */
    static double amountFor (int kind, float value, bool shaperA) noexcept;
    /** One shaper of a kind with amount and scale; returns 0 for an input of 0. */
    static float shape (int kind, double x, double amount, double scale) noexcept;
    /** The shaper's own value at the amount; 1 for an amount of 0 and for a result of 0 or NaN. */
    static double normaliser (int kind, double amount) noexcept;

    int getModeA() const noexcept { return modeA; }
    int getModeB() const noexcept { return modeB; }
    bool isParallel() const noexcept { return parallel; }
    const LinearSmoother& getAmountA() const noexcept { return amountA; }
    const LinearSmoother& getAmountB() const noexcept { return amountB; }
    const LinearSmoother& getMixB() const noexcept { return mixB; }
    const LinearSmoother& getLevel() const noexcept { return level; }

private:
    void jumpAll() noexcept;

    int modeA = 0, modeB = 0;
    bool parallel = true;
    LinearSmoother level { 1.0f };
    LinearSmoother amountA { 0.1f };
    LinearSmoother amountB { 0.1f };
    LinearSmoother mixB = LinearSmoother::gliding (0.01f, 0.5f);
};
