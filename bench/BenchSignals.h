#pragma once

// The input the benchmarks play: seeded uniform noise, the same on every run.
#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace quelvo::bench
{
/** Two channels of 2^17 samples of uniform noise between -level and level. */
inline juce::AudioBuffer<float> stereoNoise (unsigned seed, float level)
{
    juce::AudioBuffer<float> buffer (2, 1 << 17);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
    return buffer;
}
} // namespace quelvo::bench
