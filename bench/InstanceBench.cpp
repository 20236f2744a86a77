// What a host waits for and what it pays in memory when it creates processors: construction
// without an editor, prepareToPlay, and the time from construction until every path engine of
// the current set convolves steadily, at 44.1 kHz in 256-sample blocks; and the process's
// resident memory and heap added by the first, second and third instance. The file's name keeps
// it ahead of the other processor benchmarks, so the first instance here is the first in the
// process (the store of pictures and responses not yet made). Last, what sixteen idle instances
// cost in CPU while the host plays nothing.
#include "BenchSupport.h"
#include "tests/support/ProcessorProbe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

struct Timings
{
    double constructMs = 0, prepareMs = 0, soundsMs = 0, renders = 0;
};

/** Builds one processor the way a host does and plays paced silence until it sounds steadily. */
Timings startOne (std::unique_ptr<QuelvoAudioProcessor>& processor)
{
    Timings t;
    const auto start = std::chrono::steady_clock::now();
    processor = std::make_unique<QuelvoAudioProcessor>();
    t.constructMs = millisecondsSince (start);

    const auto prepareStart = std::chrono::steady_clock::now();
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    t.prepareMs = millisecondsSince (prepareStart);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto period = std::chrono::duration<double> (blockSize / rate);
    auto next = std::chrono::steady_clock::now();
    int previousState = -1;
    const ProcessorProbe inside (*processor);

    for (int i = 0; i < (int) (20.0 * rate / blockSize) && ! processor->enginesSettled(); ++i)
    {
        std::this_thread::sleep_until (next);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        block.clear();
        processor->processBlock (block, midi);

        const auto s = inside.engine (0, inside.currentImpulseSet.load()).state.load();
        if (s == 2 && previousState != 2)
            t.renders += 1;
        previousState = s;
    }

    t.soundsMs = millisecondsSince (start);
    return t;
}

void instances (benchmark::State& state)
{
    std::vector<std::unique_ptr<QuelvoAudioProcessor>> processors (3);
    std::vector<Timings> timings (3);
    std::vector<double> resident (3), heap (3);

    for (auto _ : state)
    {
        for (size_t i = 0; i < processors.size(); ++i)
        {
            const auto residentBefore = quelvo::bench::residentBytes();
            const auto heapBefore = heapBytes();
            timings[i] = startOne (processors[i]);
            resident[i] = quelvo::bench::residentBytes() - residentBefore;
            heap[i] = heapBytes() - heapBefore;
        }
    }

    const char* names[] = { "first", "second", "third" };
    for (size_t i = 0; i < processors.size(); ++i)
    {
        const std::string n = names[i];
        state.counters[n + "_construct_ms"] = timings[i].constructMs;
        state.counters[n + "_prepare_ms"] = timings[i].prepareMs;
        state.counters[n + "_sounds_ms"] = timings[i].soundsMs;
        state.counters[n + "_renders"] = timings[i].renders;
        state.counters[n + "_resident_MB"] = resident[i] / 1.0e6;
        state.counters[n + "_heap_MB"] = heap[i] / 1.0e6;
    }
}
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t)
    { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** What instances cost while the host keeps them but plays nothing: the process's CPU time over
    a few seconds of wall time, as a share of one core, with 16 prepared instances whose engines
    have loaded and settled. */
void idleInstances (benchmark::State& state)
{
    constexpr int count = 16;
    constexpr double seconds = 3.0;
    std::vector<std::unique_ptr<QuelvoAudioProcessor>> processors;

    for (int i = 0; i < count; ++i)
    {
        processors.push_back (std::make_unique<QuelvoAudioProcessor>());
        processors.back()->setPlayConfigDetails (2, 2, rate, blockSize);
        processors.back()->prepareToPlay (rate, blockSize);
        if (! quelvo::bench::settle (*processors.back(), blockSize))
        {
            state.SkipWithError ("the engines did not settle");
            return;
        }
    }

    double share = 0;
    for (auto _ : state)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        share = (processCpuSeconds() - cpuBefore) / wall;
        state.SetIterationTime (wall);
    }

    state.counters["instances"] = count;
    state.counters["cpu_percent_of_core"] = 100.0 * share;
}
} // namespace

BENCHMARK (instances)->Name ("Instance/start")->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (idleInstances)->Name ("Instance/idle16")->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
