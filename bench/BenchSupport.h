#pragma once

// What the processor benchmarks share: a scratch home, so that no user's files change the
// defaults, and a wait until the engines of the current set convolve steadily.
#include "engine/QuelvoAudioProcessor.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quelvo::bench
{
inline void useScratchHome()
{
    static const bool done = []
    {
        char folder[] = "/tmp/quelvo-bench-XXXXXX";
        if (mkdtemp (folder) != nullptr)
        {
            setenv ("HOME", folder, 1);
            unsetenv ("XDG_CONFIG_HOME");
        }
        return true;
    }();
    juce::ignoreUnused (done);
}

/** Plays silence in blocks until the engines have settled; false after 30 s. */
inline bool settle (QuelvoAudioProcessor& p, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (! p.enginesSettled())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        block.clear();
        p.processBlock (block, midi);
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    return true;
}
} // namespace quelvo::bench
