#pragma once

#include <cmath>

/** The linear smoother of a float or switch parameter.

    It belongs to the audio thread: the audio callback retargets it to the parameter's stored
    value at the start of every block, the effect chain steps it once per sample and
    prepareToPlay resets it. A parameter's setValue never touches it, so a value set on another
    thread reaches the ramp at the next block. The fields are plain so the chain can step them
    inline.
*/
struct ValueRamp
{
    double sampleRate = 44100.0;
    float current = 0.01f;
    float target = 0.01f;
    float step = 0.0f;
    int countdown = -1; // samples left; 0 or less means the ramp is idle
    int length = 441;

    /** Heads for a new target over length samples; an equal target restarts nothing, and a
        ramp of length 0 jumps at once. */
    void retarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;
        countdown = length;

        if (length > 0)
            step = (newTarget - current) / (float) length;
        else
            current = newTarget;
    }

    /** One sample of the ramp; the last step lands exactly on the target. */
    float next() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown == 0 ? target : current + step;
        return current;
    }

    /** Idles the ramp at value, with a length of floor (rate x seconds) samples. */
    void reset (double newSampleRate, double seconds, float value) noexcept
    {
        sampleRate = newSampleRate;
        length = (int) std::floor (newSampleRate * seconds);
        target = value;
        current = value;
        countdown = -1;
    }
};
