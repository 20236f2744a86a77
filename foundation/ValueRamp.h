#pragma once

#include "foundation/LinearSmoother.h"

/** The linear smoother of a float or switch parameter.

    It belongs to the audio thread: the audio callback retargets it to the parameter's stored
    value at the start of every block, the effect chain steps it once per sample and
    prepareToPlay resets it. A parameter's setValue never touches it, so a value set on another
    thread reaches the ramp at the next block. The fields are plain so the chain can step them
    inline; a new ramp rests at 0.01 over a 10 ms length at 44.1 kHz.
*/
struct ValueRamp : BasicLinearSmoother<float>
{
    ValueRamp() noexcept
        : BasicLinearSmoother<float> (0.01f, 441)
    {
    }

    /** Heads for a new target over length samples; an equal target restarts nothing, and a
        ramp of length 0 jumps at once. */
    void retarget (float newTarget) noexcept { setTarget (newTarget); }

    /** One sample of the ramp; the last step lands exactly on the target. */
    float next() noexcept { return getNextValue(); }

    /** Idles the ramp at value, with a length of floor (rate x seconds) samples. */
    void reset (double newSampleRate, double seconds, float value) noexcept
    {
        prepare (newSampleRate, samplesFor (seconds, newSampleRate));
        target = current = value;
    }
};
