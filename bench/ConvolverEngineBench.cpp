// The convolver engine end to end: an 11 s stereo impulse response recorded at 48 kHz, played at
// 44.1 kHz in 256-sample blocks with 8192-sample tail blocks. Reported: CPU seconds per second of
// audio (all threads of the process counted), the 99th percentile of one block's time in a run
// paced like real time, the render time at each pitch, and the engine's memory per
// impulse-response sample and channel. zita-convolver runs beside it on the same rendered response.
#include "BenchSignals.h"
#include "engine/convolution/ConvolverEngine.h"
#include "support/HeapInUse.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Renders an impulse response from an in-memory WAV and feeds the engine noise block by block,
// while zita-convolver convolves a copy of that rendered response for comparison. Engine and rival
// are function-local statics built on first use, ahead of the timed loops, and the benchmarks
// share their state. play and playPaced reach either one through the static ready() and process()
// of Own and Other. Since the engine is shared, renderTime puts it back at pitch position 0.5 when
// done; memory builds engines of its own instead.
constexpr double irRate = 48000.0;
constexpr double hostRate = 44100.0;
constexpr int blockSize = 256;
constexpr int irLength = 11 * 48000;

const juce::MemoryBlock& impulseWav()
{
    static const auto wav = []
    {
        // Noise decaying by 60 dB over the 11 seconds, different in each channel.
        juce::AudioBuffer<float> ir (2, irLength);
        std::mt19937 rng (5);
        std::normal_distribution<float> dist (0.0f, 1.0f);
        // The exponent falls from 0 to -3 along the response: halfway, at sample 264000, the
        // factor is 10^-1.5, about 0.032 or -30 dB.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < irLength; ++i)
                ir.setSample (ch, i, 0.05f * dist (rng) * (float) std::pow (10.0, -3.0 * i / (double) irLength));

        juce::MemoryBlock block;
        {
            juce::WavAudioFormat format;
            // The writer owns the stream and completes the WAV header when destroyed. The inner
            // scope ends its life before the block is returned; otherwise the block could hold an
            // unfinished file.
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (block, false), irRate, 2, 32, {}, 0));
            writer->writeFromAudioSampleBuffer (ir, 0, irLength);
        }
        return block;
    }();
    return wav;
}

// Plays silence until the engine is steady, not busy, without a running thread and with no restart
// pending. The test comes before the block, so a settled engine returns at once without processing
// anything.
void settle (wexel::ConvolverEngine& engine)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < 100000; ++i)
    {
        if (engine.state.load() == wexel::ConvolverEngine::steady && ! engine.busy.load() && ! engine.isThreadRunning()
            && engine.restartCountdown.load() == wexel::ConvolverEngine::noRestart)
            return;

        block.clear();
        engine.process (block, blockSize);
        // Sleeping only while a render runs keeps the loop from using up its 100000 rounds too
        // early: at 200 microseconds each they allow a render at least 20 seconds.
        if (engine.state.load() == wexel::ConvolverEngine::rendering)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

/** The render parameters the effect gives without "Pillow", at a pitch position. */
wexel::RenderSettings renderSettingsAt (float pitch)
{
    // Only the pitch position depends on the argument, so renders at different pitches differ in
    // nothing else.
    wexel::RenderSettings s;
    s.renderGain = 1.0f;
    s.pitchPosition = pitch;
    s.startFraction = 0.0f;
    s.endFraction = 1.0f;
    s.fadeInLength = 0.01f;
    s.fadeInCurve = 0.5f;
    s.fadeOutStart = 1.0f;
    s.fadeOutCurve = 1.0f;
    return s;
}

// Blocks until the engine has settled on the new settings, so a caller can read the rendered
// response or the render time straight afterwards.
void renderAt (wexel::ConvolverEngine& engine, float pitch)
{
    engine.setParameters (renderSettingsAt (pitch), true);
    settle (engine);
}

std::unique_ptr<wexel::ConvolverEngine> makeEngine()
{
    auto engine = std::make_unique<wexel::ConvolverEngine>();
    const auto& wav = impulseWav();
    engine->loadImpulseResponse (wav.getData(), wav.getSize(), hostRate, (double) blockSize, -1.0f);
    renderAt (*engine, 0.5f);
    return engine;
}

wexel::ConvolverEngine& sharedEngine()
{
    static auto engine = makeEngine();
    return *engine;
}

const juce::AudioBuffer<float>& input()
{
    static const auto x = quelvo::bench::stereoNoise (6, 0.5f);
    return x;
}

/** The engine's own rendered response, convolved by zita-convolver in two channels. */
struct Zita
{
    Zita()
    {
        // sharedEngine() returns only after its first render has settled, so the response is there
        // to copy. The copy also provides the writable pointers that impdata_create takes.
        const auto& ir = sharedEngine().getRenderedImpulse();
        response.makeCopyOf (ir);
        const auto length = (uint32_t) response.getNumSamples();

        // Two inputs and two outputs, with only the paths 0 to 0 and 1 to 1 filled: two
        // independent mono convolutions. The && chain stops at the first call that fails, so
        // processing starts only on a complete setup.
        ok = convolver.configure (2, 2, length, blockSize, blockSize, 8192, 0.0f) == 0
             && convolver.impdata_create (0, 0, 1, response.getWritePointer (0), 0, (int32_t) length) == 0
             && convolver.impdata_create (1, 1, 1, response.getWritePointer (1), 0, (int32_t) length) == 0
             && convolver.start_process (0, SCHED_OTHER) == 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    ~Zita()
    {
        // The worker threads have to stop before cleanup frees the partitions they work on.
        convolver.stop_process();
        convolver.cleanup();
    }

    void process (juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + blockSize, convolver.inpdata ((uint32_t) ch));
        // true makes the call wait for the worker threads, so their work belongs to the block that
        // needs it. An error clears ok for good, and a later benchmark that asks ready() is then
        // skipped.
        if (convolver.process (true) != 0)
            ok = false;
        for (int ch = 0; ch < 2; ++ch)
            std::copy (convolver.outdata ((uint32_t) ch), convolver.outdata ((uint32_t) ch) + blockSize, block.getWritePointer (ch));
    }

    juce::AudioBuffer<float> response;
    bool ok = false;
    Convproc convolver;
};

Zita& sharedZita()
{
    static Zita zita;
    return zita;
}

struct Own
{
    static bool ready() { return sharedEngine().isLoaded(); }
    static void process (juce::AudioBuffer<float>& block) { sharedEngine().process (block, blockSize); }
};

struct Other
{
    static bool ready() { return sharedZita().ok; }
    static void process (juce::AudioBuffer<float>& block) { sharedZita().process (block); }
};

void copyBlock (juce::AudioBuffer<float>& block, int& position)
{
    const auto& x = input();
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, x, ch, position, blockSize);
    // Wraps early enough that a whole block can be read from any position. With 131072 samples the
    // modulus is 130816, or 511 blocks: the last start is 130560, and the next one is 0 again.
    position = (position + blockSize) % (x.getNumSamples() - blockSize);
}

template <typename Engine>
void play (benchmark::State& state)
{
    if (! Engine::ready())
    {
        state.SkipWithError ("could not be prepared");
        return;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;
    // One untimed block first: it also builds the shared noise, 1 MiB of samples, which would
    // otherwise show up as a heap change.
    copyBlock (block, position);
    Engine::process (block);

    // This thread's heap (the main arena) should not change once the first block has run.
    const auto heapBefore = mallinfo2();

    for (auto _ : state)
    {
        // process works in place, so the block needs fresh input each time. The copy is timed too,
        // at the same cost for both convolvers.
        copyBlock (block, position);
        Engine::process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto heapAfter = mallinfo2();
    // uordblks counts bytes in use in the heap and hblkhd those in separately mapped blocks, where
    // large allocations go, so both are summed.
    state.counters["audio_heap_change_bytes"] = (double) (heapAfter.uordblks + heapAfter.hblkhd) - (double) (heapBefore.uordblks + heapBefore.hblkhd);
    // Inverted rate: CPU time divided by iterations times 256 / 44100 s. A block that takes 58
    // microseconds of CPU gives about 0.01.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter ((double) blockSize / hostRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Blocks arrive every 5.8 ms as from a sound card; one iteration plays two seconds of them.
template <typename Engine>
void playPaced (benchmark::State& state)
{
    if (! Engine::ready())
    {
        state.SkipWithError ("could not be prepared");
        return;
    }

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double> ((double) blockSize / hostRate);
    // 88200 / 256 is 344.5, cut to 344 blocks.
    const int blocks = (int) (2.0 * hostRate / blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<double> times;
    int position = 0;

    for (auto _ : state)
    {
        times.clear();
        auto next = Clock::now();
        for (int i = 0; i < blocks; ++i)
        {
            std::this_thread::sleep_until (next);
            // The next start is counted from the schedule, not from the current time, so a late
            // block doesn't shift those after it; they start at once until the schedule is caught
            // up.
            next += std::chrono::duration_cast<Clock::duration> (period);

            copyBlock (block, position);
            // The clock starts after the input copy, so only the convolver's own time is recorded.
            const auto start = Clock::now();
            Engine::process (block);
            times.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
        }
    }

    std::sort (times.begin(), times.end());
    // With 344 sorted times the index is 0.99 * 343 = 339.57, cut to 339, which leaves four slower
    // blocks above it.
    state.counters["p99_block_us"] = times[(size_t) (0.99 * (double) (times.size() - 1))];
    state.counters["max_block_us"] = times.back();
    state.counters["budget_us"] = 1.0e6 * (double) blockSize / hostRate;
}

void renderTime (benchmark::State& state)
{
    const float pitches[] = { 0.25f, 0.5f, 1.0f };
    // The benchmark's argument is an index from 0 to 2 into this table, not the pitch itself.
    const auto pitch = pitches[state.range (0)];
    auto& engine = sharedEngine();
    double total = 0.0;

    for (auto _ : state)
    {
        renderAt (engine, pitch);
        // The engine's own figure is summed because the iteration's wall time also includes the
        // silent blocks and sleeps of settle.
        total += engine.getLastRenderMs();
    }

    state.counters["render_ms"] = total / (double) state.iterations();
    state.counters["target_ms"] = 150.0;
    // Later users of the shared engine expect the response at 0.5, the position makeEngine
    // rendered.
    renderAt (engine, 0.5f);
}

// One engine's own heap: after its load and first render, and the highest seen meanwhile.
void memory (benchmark::State& state)
{
    double steady = 0.0, peak = 0.0;
    // Builds the WAV before the first heap reading. Its 2 * 528000 * 4 bytes, about 4.2 MB, would
    // otherwise be charged to the engine.
    impulseWav();

    for (auto _ : state)
    {
        const auto before = quelvo::test::heapBytesInUse();
        auto engine = std::make_unique<wexel::ConvolverEngine>();
        const auto& wav = impulseWav();
        engine->loadImpulseResponse (wav.getData(), wav.getSize(), hostRate, (double) blockSize, -1.0f);
        peak = quelvo::test::heapBytesInUse() - before;

        engine->setParameters (renderSettingsAt (0.5f), true);
        juce::AudioBuffer<float> block (2, blockSize);
        // Waits in a loop of its own instead of calling settle, so that the heap can be read after
        // every block and the peak updated while the render is under way.
        for (int i = 0; i < 100000 && ! (engine->state.load() == wexel::ConvolverEngine::steady && ! engine->isThreadRunning() && engine->restartCountdown.load() == wexel::ConvolverEngine::noRestart); ++i)
        {
            block.clear();
            engine->process (block, blockSize);
            peak = std::max (peak, quelvo::test::heapBytesInUse() - before);
        }

        // Read while the engine is still alive; it is freed at the end of the iteration.
        steady = quelvo::test::heapBytesInUse() - before;
    }

    // 1056000 samples over both channels, so the target of 20 bytes corresponds to about 21 MB.
    const auto samples = 2.0 * irLength;
    state.counters["peak_bytes_per_ir_sample_channel"] = peak / samples;
    state.counters["steady_bytes_per_ir_sample_channel"] = steady / samples;
    state.counters["target_bytes"] = 20.0;
}
} // namespace

BENCHMARK_TEMPLATE (play, Own)->Name ("Engine/play/own")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (play, Other)->Name ("Engine/play/zita")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
// A single iteration already lasts two seconds, mostly asleep, so it is fixed at one and reported
// in wall time.
BENCHMARK_TEMPLATE (playPaced, Own)->Name ("Engine/paced/own")->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (playPaced, Other)->Name ("Engine/paced/zita")->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (renderTime)->Name ("Engine/render")->ArgName ("pitch")->DenseRange (0, 2)->Iterations (3)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (memory)->Name ("Engine/memory")->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
