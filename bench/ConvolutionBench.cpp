// One channel convolved with an 11 s impulse response at 44.1 kHz, in CPU seconds per second
// of audio (all threads of the process counted), side by side with zita-convolver on the same
// response and block size. Before timing, each convolver's output is checked against a
// direct convolution computed in double.
#include "engine/convolution/Convolver.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int irLength = 11 * 44100;
constexpr int checkedSamples = 3 * 8192 + 1000;
constexpr int inputLength = 1 << 17;

// A reverberation-like response: noise decaying by 60 dB over the 11 seconds.
const std::vector<float>& impulseResponse()
{
    static const auto ir = []
    {
        std::mt19937 rng (3);
        std::normal_distribution<float> dist (0.0f, 1.0f);
        std::vector<float> h ((size_t) irLength);
        for (int i = 0; i < irLength; ++i)
            h[(size_t) i] = 0.05f * dist (rng) * (float) std::pow (10.0, -3.0 * i / (double) irLength);
        return h;
    }();
    return ir;
}

const std::vector<float>& input()
{
    static const auto x = []
    {
        std::mt19937 rng (4);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> v ((size_t) inputLength);
        for (auto& s : v)
            s = dist (rng);
        return v;
    }();
    return x;
}

const std::vector<double>& reference()
{
    static const auto y = []
    {
        const auto& h = impulseResponse();
        const auto& x = input();
        std::vector<double> out ((size_t) checkedSamples, 0.0);
        for (int n = 0; n < checkedSamples; ++n)
        {
            double sum = 0.0;
            for (int k = 0; k <= n; ++k)
                sum += (double) x[(size_t) (n - k)] * (double) h[(size_t) k];
            out[(size_t) n] = sum;
        }
        return out;
    }();
    return y;
}

// The engine's choice: head = the block size, tail = the setting but at least twice the head.
int tailFor (int block, int tailSetting) { return std::max (tailSetting, 2 * block); }

std::string checkOutput (const std::vector<float>& y)
{
    const auto& ref = reference();
    for (int i = 0; i < checkedSamples; ++i)
        if (std::abs (y[(size_t) i] - ref[(size_t) i]) > 1e-4)
            return "output differs from the direct convolution at sample " + std::to_string (i) + ": "
                   + std::to_string (y[(size_t) i]) + " instead of " + std::to_string (ref[(size_t) i]);
    return {};
}

struct Own
{
    Own (int block, int tail)
        : blockSize (block)
    {
        convolver.prepare (block, tail, impulseResponse().data(), irLength);
    }

    void process (const float* in, float* out) { convolver.process (in, out, blockSize); }

    int blockSize;
    bool ok = true;
    wexel::Convolver convolver;
};

struct Zita
{
    Zita (int block, int tail)
        : blockSize (block)
    {
        ok = convolver.configure (1, 1, (uint32_t) irLength, (uint32_t) block, (uint32_t) block, (uint32_t) tail, 0.0f) == 0
             && convolver.impdata_create (0, 0, 1, const_cast<float*> (impulseResponse().data()), 0, irLength) == 0
             && convolver.start_process (0, SCHED_OTHER) == 0;

        // Blocks processed before its level threads have settled come out wrong now and then
        // (seen under load, with no late flag), so they get a moment to start.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    ~Zita()
    {
        convolver.stop_process();
        convolver.cleanup();
    }

    void process (const float* in, float* out)
    {
        std::copy (in, in + blockSize, convolver.inpdata (0));
        // Synchronous: waits for whatever its threads owe, as the own convolver always does.
        if (convolver.process (true) != 0)
            ok = false;
        std::copy (convolver.outdata (0), convolver.outdata (0) + blockSize, out);
    }

    int blockSize;
    bool ok = false;
    Convproc convolver;
};

template <typename Engine>
void convolve (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int tail = tailFor (block, (int) state.range (1));
    const auto& x = input();

    // Prepared and checked once per configuration, then kept running for every timing round.
    static std::map<std::pair<int, int>, std::unique_ptr<Engine>> engines;
    static std::map<std::pair<int, int>, std::string> failures;
    auto& engine = engines[{ block, tail }];
    if (engine == nullptr)
    {
        engine = std::make_unique<Engine> (block, tail);
        if (! engine->ok)
        {
            failures[{ block, tail }] = "could not be configured";
        }
        else
        {
            std::vector<float> y ((size_t) checkedSamples + (size_t) block);
            for (int pos = 0; pos < checkedSamples; pos += block)
                engine->process (x.data() + pos, y.data() + pos);
            failures[{ block, tail }] = engine->ok ? checkOutput (y) : "reported late or stopped blocks";
        }
    }

    if (! failures[{ block, tail }].empty())
    {
        state.SkipWithError (failures[{ block, tail }].c_str());
        return;
    }

    std::vector<float> out ((size_t) block);
    int pos = 0;
    for (auto _ : state)
    {
        engine->process (x.data() + pos, out.data());
        benchmark::DoNotOptimize (out.data());
        pos = (pos + block) % (inputLength - block);
    }

    state.counters["cpu_s_per_audio_s"] = benchmark::Counter ((double) block / sampleRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void configurations (benchmark::internal::Benchmark* b)
{
    for (int tail : { 8192, 512 })
        for (int block : { 64, 256, 1024 })
            b->Args ({ block, tail });
    b->ArgNames ({ "block", "tail" })->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK_TEMPLATE (convolve, Own)->Name ("Convolution/own")->Apply (configurations);
BENCHMARK_TEMPLATE (convolve, Zita)->Name ("Convolution/zita")->Apply (configurations);
