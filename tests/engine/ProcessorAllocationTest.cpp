// The audio callback must not touch the heap. This program's allocation functions count
// (support/HeapCounter.cpp), so it is an executable of its own. Starting a thread, the one costly
// call the audio thread is allowed to make, is counted apart from the heap it takes.
#include "support/HeapCounter.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorProbe.h"

namespace
{
using namespace quelvo::test;

/** Written with every allocation the first test makes, so that the compiler keeps them. */
const void* volatile escaped = nullptr;

TEST (ProcessorAllocation, TheCounterSeesTheHeapOfBothLanguages)
{
    HeapUse use;

    {
        CountedScope scope;
        auto vector = std::make_unique<std::vector<float>> (100);
        juce::HeapBlock<float> heapBlock (100); // JUCE's buffers take their memory from malloc
        escaped = vector.get();
        escaped = vector->data();
        escaped = heapBlock.get();
        vector.reset();
        use = scope.stop();
    }

    EXPECT_EQ (use.allocations, countsCAllocations ? 3 : 2);
    EXPECT_EQ (use.releases, 2);
}

/** Blocks of every size up to the prepared one and beyond it, in a fixed order. */
std::vector<int> blockSchedule()
{
    std::vector<int> sizes { 1, block, 3 * block + 5, 2, block - 1 };
    juce::Random random (41);

    while (sizes.size() < 120)
        sizes.push_back (1 + random.nextInt (block));

    return sizes;
}

/** Processes the input in the schedule's blocks; nothing here allocates but the processor. */
void processScheduled (QuelvoAudioProcessor& processor, juce::AudioBuffer<float>& audio, const std::vector<int>& sizes)
{
    juce::MidiBuffer midi;
    int start = 0;

    for (auto size : sizes)
    {
        const auto n = juce::jmin (size, audio.getNumSamples() - start);
        juce::AudioBuffer<float> section (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock (section, midi);
        start += n;
    }
}

int totalLength (const std::vector<int>& sizes)
{
    int total = 0;

    for (auto size : sizes)
        total += size;

    return total;
}

void waitForConfiguration (QuelvoAudioProcessor& processor)
{
    const ProcessorProbe inside (processor);
    ASSERT_TRUE (inside.thread2.waitForThreadToExit (10000));
    ASSERT_TRUE (inside.thread1.waitForThreadToExit (10000));
}

struct SteadyCase
{
    const char* name;
    int inputs, outputs;
    std::vector<std::pair<const char*, float>> settings;
    bool hostPlaying;
};

TEST (ProcessorAllocation, ProcessBlockInSteadyStateTouchesNoHeap)
{
    const std::vector<std::pair<const char*, float>> everyVoice {
        { "Howl", 1.0f }, { "Chain1", 1.0f }, { "Chain2", 1.0f }, { "TripEnable", 1.0f }, { "SoftClip", 1.0f }, { "Modulation", 0.6f }, { "Drive", 0.5f }, { "Pillow", 1.0f }
    };
    auto synced = everyVoice;
    synced.push_back ({ "TripSync", 1.0f });

    const SteadyCase cases[] = {
        { "defaults", 2, 2, {}, false },
        { "every voice on", 2, 2, everyVoice, false },
        { "every voice on, Trip synced to a playing host", 2, 2, synced, true },
        { "mono in, stereo out, every voice on", 1, 2, everyVoice, false },
        { "mono in and out", 1, 1, {}, false },
    };

    const auto sizes = blockSchedule();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedProcessor p (c.inputs, c.outputs);
        auto& processor = p.processor;
        FixedPlayHead playHead;
        playHead.info.setBpm (133.0);
        playHead.info.setIsPlaying (c.hostPlaying);
        playHead.info.setTimeInSeconds (1.5);
        processor.setPlayHead (&playHead);

        for (const auto& [id, value] : c.settings)
            set (processor, id, value);

        // The parameter changes start the configuration thread and the engines re-render;
        // both finish before counting begins.
        settle (processor);
        waitForConfiguration (processor);
        settle (processor);

        auto audio = noise (totalLength (sizes), 43);
        HeapUse use;

        {
            CountedScope scope;
            processScheduled (processor, audio, sizes);
            processScheduled (processor, audio, sizes);
            use = scope.stop();
        }

        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);
        EXPECT_EQ (use.threadStarts, 0);
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
        processor.setPlayHead (nullptr);
    }
}

TEST (ProcessorAllocation, SetSwitchesAndRerendersTouchNoHeapOnTheAudioThread)
{
    // "Dynamic" switches the impulse set: fade, unload, a load on QuelvoThread1, fade. "Pitch" and
    // "Pillow" make all engines render anew on their own threads. The audio thread only starts
    // threads and hands over what they made.
    const std::pair<const char*, float> changes[] = { { "Dynamic", 1.0f }, { "Pitch", 0.0f }, { "Pillow", 1.0f }, { "Dynamic", 0.0f } };

    PreparedProcessor p;
    auto& processor = p.processor;
    settle (processor);
    waitForConfiguration (processor);

    const auto input = noise (block, 53);
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;

    for (const auto& [id, value] : changes)
    {
        SCOPED_TRACE (id);
        set (processor, id, value);
        HeapUse use;
        bool leftSteadyState = false, settled = false;
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        {
            CountedScope scope;

            while (! settled && juce::Time::getMillisecondCounter() < deadline)
            {
                for (int ch = 0; ch < 2; ++ch)
                    audio.copyFrom (ch, 0, input, ch, 0, block);

                processor.processBlock (audio, midi);
                const auto steady = processor.enginesSettled();
                leftSteadyState = leftSteadyState || ! steady;
                settled = leftSteadyState && steady;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            use = scope.stop();
        }

        EXPECT_TRUE (settled) << "the change never settled";
        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);

        if (countsCAllocations)
        {
            EXPECT_GE (use.threadStarts, 1); // QuelvoThread2, QuelvoThread1 or the engines' renders
        }
    }

    EXPECT_EQ (ProcessorProbe (processor).currentImpulseSet.load(), 0);
}

TEST (ProcessorAllocation, AParameterChangeStartsTheConfigurationThreadAndAllocatesNothing)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    set (processor, "Howl", 1.0f);
    set (processor, "Chain1", 1.0f);
    settle (processor);
    waitForConfiguration (processor);

    // Values that change no render parameter, so the engines keep their responses.
    const std::pair<const char*, float> changes[] = { { "Mono", 0.3f }, { "Modulation", 0.4f }, { "Drive", 0.2f }, { "Chain2", 1.0f }, { "TripSpeed", 0.8f } };
    auto audio = noise (block, 47);

    for (const auto& [id, value] : changes)
    {
        SCOPED_TRACE (id);
        waitForConfiguration (processor);
        set (processor, id, value);
        HeapUse use;

        {
            CountedScope scope;
            process (processor, audio);
            use = scope.stop();
        }

        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);

        if (countsCAllocations)
        {
            EXPECT_EQ (use.threadStarts, 1);
        }
    }
}
} // namespace
