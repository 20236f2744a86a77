// What the audio thread meets in real time, paced like a sound card (and, where the process may,
// at a real-time priority as a host's audio thread runs): the worst block right after
// a host's reset() and around "Pillow", "Pitch" and "Dynamic" flipped from another thread, at 48
// and 96 kHz in 128-sample blocks; the real-time factor (seconds of audio per CPU second, every
// thread counted) of the whole processor prepared for blocks of 1 to 64; and the longest wait of
// the audio thread for a far-tail task while every core is kept busy, with the tail threads'
// scheduling reported.
#include "BenchSignals.h"
#include "BenchSupport.h"
#include "engine/SharedData.h"
#include "engine/convolution/Convolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double microsecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

const juce::AudioBuffer<float>& input()
{
    static const auto x = quelvo::bench::stereoNoise (21, 0.3f);
    return x;
}

std::unique_ptr<QuelvoAudioProcessor> makeProcessor (double rate, int block)
{
    auto p = std::make_unique<QuelvoAudioProcessor>();
    p->setPlayConfigDetails (2, 2, rate, block);
    p->prepareToPlay (rate, block);
    return quelvo::bench::settle (*p, block) ? std::move (p) : nullptr;
}

/** Blocks at the pace of a sound card; event runs on the audio thread before a block when it
    returns true for that block's index, and the block after it counts as "after the event". */
struct PacedRun
{
    double worstUs = 0, worstAfterEventUs = 0;
    int late = 0, blocks = 0;
    bool realTime = false;
};

/** Runs the calling thread as a host's audio thread runs, at a real-time priority, while it
    lives (when the process may); the old scheduling comes back after. */
struct AudioThreadScheduling
{
    AudioThreadScheduling()
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParam);
        sched_param param {};
        param.sched_priority = 70;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
    }

    ~AudioThreadScheduling() { pthread_setschedparam (pthread_self(), oldPolicy, &oldParam); }

    int oldPolicy = SCHED_OTHER;
    sched_param oldParam {};
    bool realTime = false;
};

template <typename BeforeBlock>
PacedRun playPaced (QuelvoAudioProcessor& p, double rate, int block, double seconds, BeforeBlock&& beforeBlock)
{
    const AudioThreadScheduling scheduling;
    const auto period = std::chrono::duration<double> (block / rate);
    const auto deadlineUs = 1.0e6 * block / rate;
    const auto& x = input();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    PacedRun run;
    run.realTime = scheduling.realTime;
    auto next = Clock::now();
    int position = 0;
    int sinceEvent = 1000;

    for (int i = 0; i < (int) (seconds * rate / block); ++i)
    {
        std::this_thread::sleep_until (next);
        next += std::chrono::duration_cast<Clock::duration> (period);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, x, ch, position, block);
        position = (position + block) % (x.getNumSamples() - block);

        const auto start = Clock::now();
        if (beforeBlock (i))
            sinceEvent = 0;
        p.processBlock (buffer, midi);
        const auto us = microsecondsSince (start);

        run.worstUs = std::max (run.worstUs, us);
        if (sinceEvent++ < 3)
            run.worstAfterEventUs = std::max (run.worstAfterEventUs, us);
        run.late += us > deadlineUs ? 1 : 0;
        ++run.blocks;
    }

    return run;
}

void report (benchmark::State& state, const PacedRun& run, double rate, int block, bool withEvents)
{
    state.counters["worst_block_us"] = run.worstUs;
    if (withEvents)
        state.counters["worst_after_reset_us"] = run.worstAfterEventUs;
    state.counters["deadline_us"] = 1.0e6 * block / rate;
    state.counters["late_blocks"] = run.late;
    state.counters["audio_thread_real_time"] = run.realTime ? 1 : 0;
    state.counters["blocks"] = run.blocks;
}

// The host calls reset() (a transport jump) twice a second, on the audio thread between blocks.
void afterReset (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    constexpr int block = 128;
    auto p = makeProcessor (rate, block);
    if (p == nullptr)
        return state.SkipWithError ("the engines never settled");

    PacedRun run;
    const int every = (int) (0.5 * rate / block);
    for (auto _ : state)
        run = playPaced (*p, rate, block, 2.0, [&] (int i)
                         {
            if (i % every != every / 2)
                return false;
            p->reset();
            return true; });

    report (state, run, rate, block, true);
}

// A switch flipped from another thread four times a second, as automation would: switch 0 is
// "Pillow", 1 "Pitch" (stepping through its three choices), 2 "Dynamic", 3 all three at once.
void aroundFlips (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto which = (int) state.range (1);
    constexpr int block = 128;
    auto p = makeProcessor (rate, block);
    if (p == nullptr)
        return state.SkipWithError ("the engines never settled");

    const juce::String ids[] = { "Pillow", "Pitch", "Dynamic" };
    std::vector<juce::RangedAudioParameter*> flipped;
    for (auto* parameter : p->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            for (int k = 0; k < 3; ++k)
                if ((which == 3 || which == k) && ranged->getParameterID() == ids[k])
                    flipped.push_back (ranged);

    PacedRun run;
    for (auto _ : state)
    {
        std::atomic<bool> stop { false };
        std::thread automation ([&]
                                {
            for (int n = 0; ! stop.load(); ++n)
            {
                for (auto* parameter : flipped)
                    parameter->setValueNotifyingHost (parameter->getParameterID() == "Pitch" ? (float) (n % 3) / 2.0f : (float) (n % 2));
                std::this_thread::sleep_for (std::chrono::milliseconds (250));
            } });

        // Every block may follow a flip: the worst over all blocks is what counts here.
        run = playPaced (*p, rate, block, 3.0, [] (int)
                         { return false; });
        stop = true;
        automation.join();
    }

    report (state, run, rate, block, false);
}

// Prepared for blocks of n samples and called with them, as fast as it goes.
void realTimeFactor (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto block = (int) state.range (0);
    auto p = makeProcessor (rate, block);
    if (p == nullptr)
        return state.SkipWithError ("the engines never settled");

    const auto& x = input();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, x, ch, position, block);
        position = (position + block) % (x.getNumSamples() - block);
        p->processBlock (buffer, midi);
    }

    state.counters["real_time_factor"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
}

/** A convolver that times the audio thread's waits for its tail task. */
struct TimedConvolver : public wexel::Convolver
{
    bool waitForTailTask() override
    {
        const auto start = Clock::now();
        const auto finished = wexel::Convolver::waitForTailTask();
        worstWaitUs = std::max (worstWaitUs, microsecondsSince (start));
        ++waits;
        return finished;
    }

    double worstWaitUs = 0;
    int waits = 0;
};

// The longest response of the set, in three pairs of convolvers, paced at 48 kHz in 128-sample
// blocks, while a spinning thread per core competes for every processor.
void tailWaitUnderLoad (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    const auto store = SharedData::getInstance();
    const auto& entry = store->impulseResponses[5];

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (new juce::MemoryInputStream (entry.data, (size_t) entry.size, false), true));
    if (reader == nullptr)
        return state.SkipWithError ("no response");

    juce::AudioBuffer<float> ir ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&ir, 0, ir.getNumSamples(), 0, true, true);
    ir.applyGain (0.05f);

    std::vector<std::unique_ptr<TimedConvolver>> convolvers;
    for (int i = 0; i < 6; ++i)
    {
        convolvers.push_back (std::make_unique<TimedConvolver>());
        convolvers.back()->setTailWaitLimit ((int) std::ceil (1000.0 * block / rate)); // as played live
        convolvers.back()->prepare (block, 8192, ir.getReadPointer (i % ir.getNumChannels()), ir.getNumSamples());
    }

    std::atomic<bool> stop { false };
    std::vector<std::thread> spinners;
    for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
        spinners.emplace_back ([&stop]
                               {
            volatile double v = 1.0;
            while (! stop.load (std::memory_order_relaxed))
                v = v * 1.0000001 + 1e-9; });

    const auto& x = input();
    std::vector<float> out ((size_t) block);
    const auto period = std::chrono::duration<double> (block / rate);

    for (auto _ : state)
    {
        auto next = Clock::now();
        for (int i = 0, position = 0; i < (int) (3.0 * rate / block); ++i)
        {
            std::this_thread::sleep_until (next);
            next += std::chrono::duration_cast<Clock::duration> (period);
            for (auto& c : convolvers)
                c->process (x.getReadPointer (0) + position, out.data(), block);
            position = (position + block) % (x.getNumSamples() - block);
        }
    }

    stop = true;
    for (auto& t : spinners)
        t.join();

    double worst = 0;
    int late = 0, waits = 0;
    for (auto& c : convolvers)
    {
        worst = std::max (worst, c->worstWaitUs);
        late += c->getLateTailTasks();
        waits += c->waits;
    }

    state.counters["worst_tail_wait_us"] = worst;
    state.counters["late_tail_tasks"] = late;
    state.counters["tail_waits"] = waits;
    state.counters["busy_threads"] = (double) spinners.size();
}
} // namespace

BENCHMARK (afterReset)->Name ("RealTime/after_reset")->ArgName ("rate")->Arg (48000)->Arg (96000)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (aroundFlips)->Name ("RealTime/flips")->ArgNames ({ "rate", "switch" })->ArgsProduct ({ { 48000, 96000 }, { 0, 1, 2, 3 } })->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (realTimeFactor)->Name ("RealTime/factor")->ArgName ("block")->RangeMultiplier (2)->Range (1, 64)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (tailWaitUnderLoad)->Name ("RealTime/tail_wait_all_cores_busy")->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
