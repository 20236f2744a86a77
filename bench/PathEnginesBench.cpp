// The three path engines of one impulse set, with the embedded responses, at 44.1 kHz in small
// host blocks: CPU seconds per second of audio (every thread of the process counted, the tail
// threads too), side by side with zita-convolver on the same six rendered response channels,
// each cut where the engines' convolvers cut it (after its last sample of magnitude 1e-6 or more),
// so that both convolve the same samples. zita runs at its smallest partition of 64 samples, with the latency that brings; the engines
// run without latency. The engines' output is checked against zita's (delayed by its latency)
// before timing.
#include "BenchSignals.h"
#include "engine/SharedData.h"
#include "engine/convolution/ConvolverEngine.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <thread>

namespace
{
constexpr double hostRate = 44100.0;
constexpr int zitaMinimumPartition = 64;
constexpr int zitaMaximumPartition = 8192;

const juce::AudioBuffer<float>& input()
{
    static const auto x = quelvo::bench::stereoNoise (11, 0.5f);
    return x;
}

/** The three engines of the "Lo" set, loaded for one block size. */
struct Own
{
    explicit Own (int block)
        : blockSize (block)
        , store (SharedData::getInstance())
    {
        for (int path = 0; path < 3; ++path)
        {
            const auto& entry = store->impulseResponses[(size_t) (2 * path)];
            engines[(size_t) path].loadImpulseResponse (entry.data, (size_t) entry.size, hostRate, (double) block, -1.0f);
            ok = ok && engines[(size_t) path].isLoaded();
        }

        for (auto& buffer : buffers)
            buffer.setSize (2, block);
    }

    void process (const juce::AudioBuffer<float>& in, int position, std::array<juce::AudioBuffer<float>, 3>& out)
    {
        for (size_t path = 0; path < 3; ++path)
        {
            for (int ch = 0; ch < 2; ++ch)
                out[path].copyFrom (ch, 0, in, ch, position, blockSize);
            engines[path].process (out[path], blockSize);
        }
    }

    int blockSize;
    bool ok = true;
    std::shared_ptr<SharedData> store;
    std::array<wexel::ConvolverEngine, 3> engines;
    std::array<juce::AudioBuffer<float>, 3> buffers;
};

/** How many samples of a response a convolver of the engines uses: up to its last sample of
    magnitude 1e-6 or more; the quieter end is left out. */
int usedLength (const float* ir, int length)
{
    for (int i = length - 1; i >= 0; --i)
        if (std::abs (ir[i]) >= 1.0e-6f)
            return i + 1;
    return 0;
}

/** zita-convolver with the six channels the engines convolve, in one processor. */
struct Zita
{
    Zita (int block, const Own& own)
        : blockSize (block)
    {
        std::array<int, 6> lengths {};
        for (size_t path = 0; path < 3; ++path)
        {
            responses[path].makeCopyOf (own.engines[path].getRenderedImpulse());
            const auto& r = responses[path];
            for (int ch = 0; ch < 2; ++ch)
                lengths[2 * path + (size_t) ch] = usedLength (r.getReadPointer (std::min (ch, r.getNumChannels() - 1)), r.getNumSamples());
        }

        const auto longest = *std::max_element (lengths.begin(), lengths.end());
        ok = longest > 0 && convolver.configure (6, 6, (uint32_t) longest, (uint32_t) block, (uint32_t) std::max (block, zitaMinimumPartition), (uint32_t) zitaMaximumPartition, 0.0f) == 0;

        for (size_t path = 0; path < 3 && ok; ++path)
        {
            auto& r = responses[path];
            for (int ch = 0; ch < 2 && ok; ++ch)
            {
                const auto channel = (uint32_t) (2 * path) + (uint32_t) ch;
                ok = convolver.impdata_create (channel, channel, 1, r.getWritePointer (std::min (ch, r.getNumChannels() - 1)), 0, lengths[channel]) == 0;
            }
        }

        ok = ok && convolver.start_process (0, SCHED_OTHER) == 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    ~Zita()
    {
        convolver.stop_process();
        convolver.cleanup();
    }

    void process (const juce::AudioBuffer<float>& in, int position, std::array<juce::AudioBuffer<float>, 3>& out)
    {
        for (uint32_t c = 0; c < 6; ++c)
            std::copy (in.getReadPointer ((int) (c & 1)) + position, in.getReadPointer ((int) (c & 1)) + position + blockSize, convolver.inpdata (c));

        if (convolver.process (true) != 0)
            ok = false;

        for (uint32_t c = 0; c < 6; ++c)
            std::copy (convolver.outdata (c), convolver.outdata (c) + blockSize, out[c / 2].getWritePointer ((int) (c & 1)));
    }

    int blockSize;
    bool ok = false;
    std::array<juce::AudioBuffer<float>, 3> responses;
    Convproc convolver;
};

struct Pair
{
    explicit Pair (int block)
        : own (block)
        , zita (block, own)
    {
        for (auto& b : zitaOut)
            b.setSize (2, block);
        for (auto& b : ownOut)
            b.setSize (2, block);
    }

    // zita's output lags by its latency: compare the engines' output with it shifted back.
    std::string check()
    {
        if (! own.ok || ! zita.ok)
            return "could not be prepared";

        const int block = own.blockSize;
        const int blocks = 4 * 8192 / block;
        std::vector<std::vector<float>> a (6), b (6);

        for (int i = 0; i < blocks; ++i)
        {
            own.process (input(), i * block, ownOut);
            zita.process (input(), i * block, zitaOut);
            for (int c = 0; c < 6; ++c)
            {
                a[(size_t) c].insert (a[(size_t) c].end(), ownOut[(size_t) c / 2].getReadPointer (c & 1), ownOut[(size_t) c / 2].getReadPointer (c & 1) + block);
                b[(size_t) c].insert (b[(size_t) c].end(), zitaOut[(size_t) c / 2].getReadPointer (c & 1), zitaOut[(size_t) c / 2].getReadPointer (c & 1) + block);
            }
        }

        const auto differsAt = [&] (int shift) -> int
        {
            for (int c = 0; c < 6; ++c)
                for (size_t i = 0; i + (size_t) shift < a[(size_t) c].size(); ++i)
                    if (std::abs (a[(size_t) c][i] - b[(size_t) c][i + (size_t) shift]) > 1e-3f)
                        return c * 1000000 + (int) i;
            return -1;
        };

        // zita delivers one partition and one block late when its partition exceeds the block;
        // the lag is found rather than assumed, and reported.
        for (lag = 0; lag <= 4 * zitaMinimumPartition; lag += 16)
            if (differsAt (lag) < 0)
                break;

        if (lag > 4 * zitaMinimumPartition)
        {
            const auto at = differsAt (0);
            return "the engines differ from zita at channel " + std::to_string (at / 1000000) + ", sample " + std::to_string (at % 1000000);
        }

        return zita.ok ? std::string() : "zita reported late blocks";
    }

    int lag = 0;
    Own own;
    Zita zita;
    std::array<juce::AudioBuffer<float>, 3> ownOut, zitaOut;
};

Pair& pairFor (int block, std::string& failure)
{
    static std::map<int, std::unique_ptr<Pair>> pairs;
    static std::map<int, std::string> failures;
    auto& pair = pairs[block];
    if (pair == nullptr)
    {
        pair = std::make_unique<Pair> (block);
        failures[block] = pair->check();
    }
    failure = failures[block];
    return *pair;
}

template <bool useZita>
void paths (benchmark::State& state)
{
    const int block = (int) state.range (0);
    std::string failure;
    auto& pair = pairFor (block, failure);
    if (! failure.empty())
    {
        state.SkipWithError (failure.c_str());
        return;
    }

    const auto& x = input();
    int position = 0;
    for (auto _ : state)
    {
        if constexpr (useZita)
            pair.zita.process (x, position, pair.zitaOut);
        else
            pair.own.process (x, position, pair.ownOut);
        position = (position + block) % (x.getNumSamples() - block);
    }

    state.counters["latency_samples"] = useZita ? pair.lag : 0;
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter ((double) block / hostRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_TEMPLATE (paths, false)->Name ("Paths/own")->ArgName ("block")->Arg (32)->Arg (64)->Arg (256)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (paths, true)->Name ("Paths/zita")->ArgName ("block")->Arg (32)->Arg (64)->Arg (256)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
