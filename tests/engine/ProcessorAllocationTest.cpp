// The audio callback must not touch the heap. This file replaces the program's
// global allocation functions with ones that count, on the calling thread only and only inside a
// CountedScope, every allocation and release; outside a scope they only forward. Starting a
// thread, the one costly call the audio thread is allowed to make, is counted apart from the heap it takes.
#include "support/ProcessorFixture.h"

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised and defined in the executable, so reading them never allocates.
thread_local bool countingHere = false;
thread_local long allocationsHere = 0;
thread_local long releasesHere = 0;
thread_local long threadStartsHere = 0;

inline void noteAllocation() noexcept
{
    if (countingHere)
        ++allocationsHere;
}

inline void noteRelease (void* p) noexcept
{
    if (countingHere && p != nullptr)
        ++releasesHere;
}
} // namespace

// Without a sanitizer, which brings its own allocator, the C allocation functions are replaced
// as well: JUCE's buffers take their memory from malloc, not from operator new.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define QUELVO_COUNT_C_ALLOCATIONS 0
#else
    #define QUELVO_COUNT_C_ALLOCATIONS 1
#endif

#if QUELVO_COUNT_C_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (size_t) noexcept;
    void* __libc_calloc (size_t, size_t) noexcept;
    void* __libc_realloc (void*, size_t) noexcept;
    void* __libc_memalign (size_t, size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        noteRelease (p);
        __libc_free (p);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // A new thread's stack and thread-local storage come from the C heap; they are the thread
    // start's, not the caller's.
    int pthread_create (pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes, void* (*entry) (void*), void* __restrict argument) noexcept
    {
        using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
        const auto wasCounting = countingHere;
        countingHere = false;
        static const auto create = reinterpret_cast<Create> (dlsym (RTLD_NEXT, "pthread_create"));
        const auto result = create (thread, attributes, entry, argument);

        if (wasCounting)
            ++threadStartsHere;

        countingHere = wasCounting;
        return result;
    }
}

    // operator new takes its memory from the counting malloc above.
    #define QUELVO_NOTE_NEW()
    #define QUELVO_NOTE_DELETE(p)
#else
    #define QUELVO_NOTE_NEW() noteAllocation()
    #define QUELVO_NOTE_DELETE(p) noteRelease (p)
#endif

namespace
{
void* allocate (std::size_t size)
{
    QUELVO_NOTE_NEW();

    if (auto* p = std::malloc (size > 0 ? size : 1))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    QUELVO_NOTE_NEW();
    const auto align = juce::jmax ((std::size_t) alignment, sizeof (void*));
    void* p = nullptr;

    if (posix_memalign (&p, align, size > 0 ? size : 1) == 0 && p != nullptr)
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    QUELVO_NOTE_DELETE (p);
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace
{
using namespace quelvo::test;

struct HeapUse
{
    long allocations = 0, releases = 0, threadStarts = 0;
};

/** Counts the heap calls that this thread makes while the scope lives. */
class CountedScope
{
public:
    CountedScope()
    {
        allocationsHere = 0;
        releasesHere = 0;
        threadStartsHere = 0;
        countingHere = true;
    }

    ~CountedScope() { countingHere = false; }

    HeapUse stop()
    {
        countingHere = false;
        return { allocationsHere, releasesHere, threadStartsHere };
    }
};

TEST (ProcessorAllocation, TheCounterSeesTheHeapOfBothLanguages)
{
    HeapUse use;

    {
        CountedScope scope;
        auto vector = std::make_unique<std::vector<float>> (100);
        juce::HeapBlock<float> heapBlock (100); // JUCE's buffers take their memory from malloc
        vector.reset();
        use = scope.stop();
    }

    EXPECT_EQ (use.allocations, QUELVO_COUNT_C_ALLOCATIONS ? 3 : 2);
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
    ASSERT_TRUE (processor.thread2.waitForThreadToExit (10000));
    ASSERT_TRUE (processor.thread1.waitForThreadToExit (10000));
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
                const auto steady = enginesSettled (processor) && ! processor.thread2.isThreadRunning();
                leftSteadyState = leftSteadyState || ! steady;
                settled = leftSteadyState && steady;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            use = scope.stop();
        }

        EXPECT_TRUE (settled) << "the change never settled";
        EXPECT_EQ (use.allocations, 0);
        EXPECT_EQ (use.releases, 0);

        if (QUELVO_COUNT_C_ALLOCATIONS)
        {
            EXPECT_GE (use.threadStarts, 1); // QuelvoThread2, QuelvoThread1 or the engines' renders
        }
    }

    EXPECT_EQ (processor.currentImpulseSet.load(), 0);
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

        if (QUELVO_COUNT_C_ALLOCATIONS)
        {
            EXPECT_EQ (use.threadStarts, 1);
        }
    }
}
} // namespace
