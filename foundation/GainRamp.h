#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One linear gain ramp, applied to a buffer frame by frame.

    A fade-in rises from its floor towards 1 (and keeps rising past it, where it no
    longer changes the signal); a fade-out falls from 1 towards its floor.
*/
struct GainRamp
{
    float step = 0.01f;
    float gain = 1.0f;
    float floor = 0.0f;
    int fadingOut = false;

    bool isFinished() const noexcept { return fadingOut ? gain <= floor : gain >= 1.0f; }

    /** Starts the ramp again from its far end. */
    void restart() noexcept { gain = fadingOut ? 1.0f : floor; }

    /** Jumps to the ramp's end. */
    void finish() noexcept { gain = fadingOut ? floor : 1.0f; }

    /** How many of the next frames, at most limit, a fading-out ramp still takes to reach its
        floor, stepping exactly as process does; 0 when it is already there. */
    int framesToFloor (int limit) const noexcept;

    /** Applies the ramp to the first numSamples frames of every channel. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
};

/** The four ramps of the click-free bypass crossfade. */
struct BypassFades
{
    GainRamp processedIn; // processed signal back in when bypass ends
    GainRamp dryIn; // dry signal in when bypass begins
    GainRamp processedOut; // processed signal out when bypass begins
    GainRamp dryOut; // dry signal out when bypass ends

    /** Sets all four ramps for a sample rate and fade time and leaves them finished. */
    void prepare (double sampleRate, double fadeMilliseconds) noexcept;
};
