// The sound player per output sample, next to JUCE's linear interpolator on the same sound.
#include "engine/Playback.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;
constexpr int soundLength = 44100;
constexpr double sourceRate = 44100.0;

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> sound (1, soundLength);
    juce::Random random (1);

    for (int k = 0; k < soundLength; ++k)
        sound.setSample (0, k, random.nextFloat() * 2.0f - 1.0f);

    return sound;
}

void loadNoise (wexel::Playback& player)
{
    juce::MemoryBlock data;

    {
        const auto sound = makeNoise();
        std::unique_ptr<juce::AudioFormatWriter> writer (player.wavFormat.createWriterFor (new juce::MemoryOutputStream (data, false), sourceRate, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (sound, 0, soundLength);
    }

    player.setReader (wexel::Playback::createReaderFor (player.wavFormat, data.getData(), data.getSize()));
    player.loadIntoBuffer (true);
}

void reportPerSample (benchmark::State& state)
{
    state.counters["time/sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** A looping player at the host rate given in Hz by the argument. */
void playbackLooping (benchmark::State& state)
{
    wexel::Playback player;
    player.setSampleRate ((double) state.range (0));
    loadNoise (player);
    player.looping = true;

    std::vector<float> out (blockSize);

    for (auto _ : state)
    {
        for (auto& sample : out)
            sample = player.getNextSample();

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}

/** JUCE's linear interpolator over the same sound and speed, one block at a time. */
void juceLinearInterpolator (benchmark::State& state)
{
    const auto sound = makeNoise();
    const auto speed = sourceRate / (double) state.range (0);
    juce::LinearInterpolator interpolator;
    std::vector<float> out (blockSize);
    int offset = 0;

    for (auto _ : state)
    {
        if (offset + (int) (speed * blockSize) + 2 >= soundLength)
            offset = 0;

        offset += interpolator.process (speed, sound.getReadPointer (0, offset), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}
} // namespace

// The argument is the host's sample rate; the sound is recorded at 44.1 kHz.
BENCHMARK (playbackLooping)->Name ("Playback/own")->Arg (44100)->Arg (48000);
BENCHMARK (juceLinearInterpolator)->Name ("Playback/juceLinearInterpolator")->Arg (44100)->Arg (48000);
