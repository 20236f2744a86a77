#pragma once

// What the processor benchmarks share: a wait until the engines of the current set convolve
// steadily. (The program runs in a scratch home of its own, tests/support/ScratchHome.h, so no
// user's files change the defaults.)
#include "engine/QuelvoAudioProcessor.h"

#include <chrono>
#include <thread>

namespace quelvo::bench
{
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
