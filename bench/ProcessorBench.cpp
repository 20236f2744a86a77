// The whole effect processor at 44.1 kHz in 256-sample stereo blocks, with the embedded impulse
// responses. Reported: CPU seconds per second of audio (every thread of the process counted, so
// the convolvers' tail threads too) at the defaults, with every voice on, and with the three
// path Enables off; the last against the first gives the convolution's share.
#include "BenchSignals.h"
#include "engine/QuelvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

using Settings = std::vector<std::pair<const char*, float>>;

/** The processor of every run, built once (in the program's scratch home, so that no user's
    Init preset changes its defaults). */
QuelvoAudioProcessor& sharedProcessor()
{
    static auto processor = []
    {
        auto p = std::make_unique<QuelvoAudioProcessor>();
        p->setPlayConfigDetails (2, 2, rate, blockSize);
        p->prepareToPlay (rate, blockSize);
        return p;
    }();

    return *processor;
}

/** Every parameter back to its default, then the given ones, then silence until the engines
    have loaded and rendered and the ramps have settled; false when they never do. */
bool apply (QuelvoAudioProcessor& processor, const Settings& settings)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [id, value] : settings)
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
                ranged->setValueNotifyingHost (value);

    juce::AudioBuffer<float> silence (2, blockSize);
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    do
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        silence.clear();
        processor.processBlock (silence, midi);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    } while (! processor.enginesSettled());

    for (int i = 0; i < (int) rate / blockSize; ++i)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }

    return true;
}

const juce::AudioBuffer<float>& input()
{
    static const auto x = quelvo::bench::stereoNoise (8, 0.3f);
    return x;
}

void play (benchmark::State& state, const Settings& settings)
{
    auto& processor = sharedProcessor();

    if (! apply (processor, settings))
    {
        state.SkipWithError ("the engines never settled");
        return;
    }

    const auto& x = input();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, x, ch, position, blockSize);

        position = (position + blockSize) % (x.getNumSamples() - blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["cpu_s_per_audio_s"] = benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const Settings everyVoice { { "Howl", 1.0f }, { "Chain1", 1.0f }, { "Chain2", 1.0f }, { "TripEnable", 1.0f }, { "SoftClip", 1.0f } };
const Settings noPaths { { "MonoEnable", 0.0f }, { "StereoEnable", 0.0f }, { "ResonateEnable", 0.0f } };

Settings combined (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

BENCHMARK_CAPTURE (play, defaults, Settings {})->Name ("Processor/defaults")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (play, everyVoice, everyVoice)->Name ("Processor/every_voice")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (play, noPaths, noPaths)->Name ("Processor/enables_off")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (play, everyVoiceNoPaths, combined (everyVoice, noPaths))->Name ("Processor/every_voice_enables_off")->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
