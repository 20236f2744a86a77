/*
 * Writes each stereo frame, input plus scaled previous output, at a position that steps backwards,
 * then reads both channels at a smoothed distance ahead of it. The frame just read becomes the
 * feedback of the next call.
 */
#include "engine/dsp/ModulatedDelay.h"

ModulatedDelay::ModulatedDelay()
    : line (2, lineLength)
{
    line.clear();
}

void ModulatedDelay::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    delayTime.prepare (sampleRate, LinearSmoother::samplesFor (delayGlideSeconds, sampleRate));
    feedback.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));
    lastOut[0] = lastOut[1] = 0.0f;
}

void ModulatedDelay::processFrame (float& left, float& right) noexcept
{
    // The position stays inside the line however long the plug-in runs.
    writePosition = (writePosition - 1) & mask;
    const auto wp = writePosition;

    auto* line0 = line.getWritePointer (0);
    auto* line1 = line.getWritePointer (1);

    const auto fb = feedback.getNextValue();
    auto in0 = fb * lastOut[0] + left;
    auto in1 = lastOut[1] * fb + right;

    if (clip)
    {
        in0 = juce::jlimit (-1.0f, 1.0f, in0);
        in1 = juce::jlimit (-1.0f, 1.0f, in1);
    }

    line0[wp] = in0;
    line1[wp] = in1;

    const auto d = delayTime.getNextValue();
    const auto k = (int) d;
    const auto f = d - (float) k;
    // Write position 131071 and a delay of 2.25 give rp = 131073 & mask = 1 and rp1 = 2, mixed
    // 0.75 to 0.25.
    const auto rp = (writePosition + k) & mask;
    const auto rp1 = (rp + 1) & mask;

    left = f * line0[rp1] + (1.0f - f) * line0[rp];
    right = (1.0f - f) * line1[rp] + f * line1[rp1];

    lastOut[0] = left;
    lastOut[1] = right;
}
