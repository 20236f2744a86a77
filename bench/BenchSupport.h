#pragma once

// What the processor benchmarks share: a wait until the engines of the current set convolve
// steadily, and the process's resident memory. (The program runs in a scratch home of its own,
// tests/support/ScratchHome.h, so no user's files change the defaults.)
#include "engine/QuelvoAudioProcessor.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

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

/** The process's resident memory in bytes, as the system counts it. */
inline double residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}
} // namespace quelvo::bench
