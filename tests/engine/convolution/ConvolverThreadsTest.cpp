// The hand-over between the audio thread and a convolver's "ConvolutionBackground" thread.
// These tests do a fixed amount of work with tail blocks of a few samples, so that thousands
// of tail tasks start, finish, are waited for, reset or interrupted by destruction. Run them
// under ThreadSanitizer with:
//   cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELVO_TSAN=ON -DQUELVO_BUILD_BENCHMARKS=OFF
//   cmake --build build-tsan --target QuelvoTests && (cd build-tsan && ctest -R 'ConvolverThreads\.')
#include "engine/convolution/Convolver.h"
#include "support/TestSignals.h"

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using quelvo::test::directConvolution;
using quelvo::test::noise;

// One audio thread's life with one convolver: random blocks, resets at random moments, and
// a check of everything after the last reset against the direct convolution.
std::string playOneConvolver (unsigned seed)
{
    std::mt19937 rng (seed);
    const auto h = noise (16 * 21 + 5, seed + 1);

    wexel::Convolver convolver;
    convolver.prepare (4, 16, h.data(), (int) h.size());
    if (! convolver.hasBackgroundThread() || ! convolver.hasFarTail())
        return "no far tail on its own thread";

    const auto x = noise (12000, seed + 2);
    std::vector<float> y (x.size());
    size_t segmentStart = 0;
    size_t pos = 0;

    while (pos < x.size())
    {
        const auto n = std::min ((size_t) std::uniform_int_distribution<int> (1, 40) (rng), x.size() - pos);
        convolver.process (x.data() + pos, y.data() + pos, (int) n);
        pos += n;

        if (pos < 9000 && std::uniform_int_distribution<int> (0, 60) (rng) == 0)
        {
            convolver.reset();
            segmentStart = pos;
        }
    }

    const std::vector<float> segment (x.begin() + (long) segmentStart, x.end());
    const auto reference = directConvolution (segment, h);
    for (size_t i = 0; i < segment.size(); ++i)
        if (std::abs (y[segmentStart + i] - reference[i]) > 1e-3)
            return "sample " + std::to_string (segmentStart + i) + " is " + std::to_string (y[segmentStart + i]) + ", expected " + std::to_string (reference[i]);

    return {};
}
/** A convolver that counts the far-tail tasks it hands to its thread. */
struct CountingConvolver : wexel::Convolver
{
    void startTailTask() override
    {
        ++tasksStarted;
        wexel::Convolver::startTailTask();
    }

    int tasksStarted = 0;
};

/** How many convolver threads of the process are running, found by the name each gives itself
    before it takes its first task. */
int tailThreadsRunning()
{
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == "ConvolutionBack")
            ++count;

    return count;
}
} // namespace

TEST (ConvolverThreads, AudioThreadsAgainstTheirTailThreads)
{
    std::vector<std::string> results (3);
    std::vector<std::thread> audioThreads;

    for (size_t t = 0; t < results.size(); ++t)
        audioThreads.emplace_back ([&results, t]
                                   { results[t] = playOneConvolver (100u * (unsigned) t + 7u); });

    for (auto& thread : audioThreads)
        thread.join();

    for (const auto& result : results)
        EXPECT_EQ (result, "");
}

TEST (ConvolverThreads, DestroyedWhileATailTaskMayBeRunning)
{
    const auto h = noise (4096 * 3 + 100, 5);
    const auto x = noise (4096 + 1, 6);
    std::vector<float> y (x.size());
    const auto threadsBefore = tailThreadsRunning();

    // Each convolver is destroyed right after it handed a tail block to its thread, with
    // nothing waiting for that task: the destructor meets it running or just done.
    for (int round = 0; round < 20; ++round)
    {
        {
            CountingConvolver convolver;
            convolver.prepare (64, 4096, h.data(), (int) h.size());
            ASSERT_TRUE (convolver.hasBackgroundThread() && convolver.hasFarTail());
            convolver.process (x.data(), y.data(), (int) x.size());
            ASSERT_EQ (convolver.tasksStarted, 1) << "round " << round;
        }

        // The thread has ended with its convolver, not been left behind.
        EXPECT_EQ (tailThreadsRunning(), threadsBefore) << "round " << round;
    }

    // One that is never prepared: its idle thread ends with it too.
    {
        wexel::Convolver idle;
        ASSERT_TRUE (idle.hasBackgroundThread());
    }
    EXPECT_EQ (tailThreadsRunning(), threadsBefore);
}
