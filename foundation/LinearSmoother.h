#pragma once

#include <cmath>

/** A linear glide from the current value to a target over a fixed number of samples.

    A plain record that the audio thread steps once per sample. Retargeting to the value it is
    already heading for restarts nothing, so a caller may retarget every sample or every block.
    The double form serves the filters, whose normalised frequencies need the extra precision.
*/
template <typename Value>
struct BasicLinearSmoother
{
    double sampleRate = 44100.0;
    Value current = Value (0);
    Value target = Value (0);
    Value step = Value (0);
    int countdown = -1; // samples left; 0 or less when idle
    int length = 441;

    BasicLinearSmoother() = default;

    /** Idle at a value, with a glide length for later retargets. */
    explicit BasicLinearSmoother (Value initial, int lengthInSamples = 441) noexcept
        : current (initial)
        , target (initial)
        , length (lengthInSamples)
    {
    }

    /** Already gliding from start to end, as a new smoother is until its owner is prepared. */
    static BasicLinearSmoother gliding (Value start, Value end, int lengthInSamples = 441) noexcept
    {
        BasicLinearSmoother s (start, lengthInSamples);
        s.setTarget (end);
        return s;
    }

    /** The whole number of samples in a glide of the given length; the unit of every glide here. */
    static int samplesFor (double seconds, double rate) noexcept { return (int) std::floor (seconds * rate); }

    /** Starts a glide towards value; a NaN always counts as a new value. */
    void setTarget (Value value) noexcept
    {
        if (value == target)
            return;

        target = value;
        countdown = length;

        if (length > 0)
            step = (value - current) / (Value) length;
        else
            current = value;
    }

    /** One sample of the glide; lands exactly on the target at its last step. */
    Value getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown > 0 ? current + step : target;
        return current;
    }

    /** Jumps to the target and stops gliding. */
    void snap() noexcept
    {
        current = target;
        countdown = -1;
    }

    /** A new rate and glide length, idle at the current target. */
    void prepare (double newSampleRate, int lengthInSamples) noexcept
    {
        sampleRate = newSampleRate;
        length = lengthInSamples;
        snap();
    }

    bool isGliding() const noexcept { return countdown > 0; }
};

using LinearSmoother = BasicLinearSmoother<float>;
