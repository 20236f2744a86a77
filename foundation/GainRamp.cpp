/*
 * Applies linear gain ramps one frame at a time and sets up the four used for bypass. Gain carries
 * over between process calls, so a fade can span several buffers.
 */
#include "foundation/GainRamp.h"

void GainRamp::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer as not clear

    for (int i = 0; i < numSamples; ++i)
    {
        if (fadingOut)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                // Clamped before use because the subtraction below can leave gain under the floor
                // between frames.
                gain = juce::jmax (gain, floor);
                channels[ch][i] *= gain;
            }

            gain -= step;
        }
        else
        {
            if (gain < 1.0f)
                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] *= gain;

            gain += step;
        }
    }
}

int GainRamp::framesToFloor (int limit) const noexcept
{
    auto frames = 0;
    // From gain 1 with step 0.25 and floor 0, g runs 0.75, 0.5, 0.25, 0, giving 4 frames, or 3 if
    // limit is 3.
    for (auto g = gain; frames < limit && g > floor; ++frames)
        g = juce::jmax (g, floor) - step;
    return frames;
}

void BypassFades::prepare (double sampleRate, double fadeMilliseconds) noexcept
{
    const auto samples = (float) (fadeMilliseconds / 1000.0) * (float) sampleRate;
    // 10 ms at 48000 Hz is 480 samples, so each frame moves gain by 1/480.
    const auto step = 1.0f / samples;

    for (auto* ramp : { &processedIn, &dryIn, &processedOut, &dryOut })
    {
        ramp->step = step;
        ramp->floor = 0.0f;
    }

    processedIn.fadingOut = false;
    dryIn.fadingOut = false;
    processedOut.fadingOut = true;
    dryOut.fadingOut = true;

    for (auto* ramp : { &processedIn, &dryIn, &processedOut, &dryOut })
        ramp->finish();
}
