#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "foundation/LinearSmoother.h"

/** A stereo delay line with a smoothed, fractional delay time, read with linear interpolation.

    The write position moves backwards, so the sample written k samples ago sits k places after
    it; a delay of 0 returns the sample just written. The line is allocated once, at
    construction.
*/
class ModulatedDelay
{
public:
    static constexpr int lineLength = 131072;
    static constexpr int mask = lineLength - 1;

    ModulatedDelay();

    /** A new rate: the glides get their lengths and come to rest; the line keeps its content. */
    void prepare (double newSampleRate) noexcept;

    void setDelayTarget (float samples) noexcept { delayTime.setTarget (samples); }

    /** Writes one frame and reads the delayed frame back in place. */
    void processFrame (float& left, float& right) noexcept;

    int getWritePosition() const noexcept { return writePosition; }
    const LinearSmoother& getDelayTime() const noexcept { return delayTime; }

    float delayGlideSeconds = 0.1f;
    bool clip = false;
    LinearSmoother feedback { 0.0f, 441 };

private:
    juce::AudioBuffer<float> line;
    int writePosition = 0;
    double sampleRate = 44100.0;
    LinearSmoother delayTime { 0.01f, 441 };
    float lastOut[2] = { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatedDelay)
};
