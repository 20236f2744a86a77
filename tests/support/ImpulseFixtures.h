#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/convolution/ConvolverEngine.h"

#include "support/TestSignals.h"

namespace quelvo::test
{
/** Render parameters as the effect gives them: a pitch position, the trim end and the fades. */
inline wexel::RenderSettings renderSettings (float pitch, float end = 1.0f, float fadeInLength = 0.01f, float fadeOutStart = 1.0f, float fadeOutCurve = 1.0f)
{
    wexel::RenderSettings s;
    s.renderGain = 1.0f;
    s.pitchPosition = pitch;
    s.startFraction = 0.0f;
    s.endFraction = end;
    s.fadeInLength = fadeInLength;
    s.fadeInCurve = 0.5f;
    s.fadeOutStart = fadeOutStart;
    s.fadeOutCurve = fadeOutCurve;
    s.filterCutoff = 20000.0f;
    s.filterResonance = 0.707f;
    s.onsetCutoff = 20000.0f;
    return s;
}

/** A decaying noise burst, different per channel: a stand-in for a room's response. */
inline juce::AudioBuffer<float> decayingNoise (int numChannels, int length, int seed, float decaySamples = 2000.0f)
{
    juce::AudioBuffer<float> ir (numChannels, length);
    juce::Random random (seed);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            ir.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / decaySamples));

    return ir;
}

/** A smooth, slowly decaying response whose shape survives resampling and stretching. */
inline juce::AudioBuffer<float> smoothResponse (int numChannels, int length, float periodSamples = 400.0f)
{
    juce::AudioBuffer<float> ir (numChannels, length);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto t = (float) i / (float) length;
            const auto window = std::sin (juce::MathConstants<float>::pi * t); // zero at both ends
            ir.setSample (ch, i, window * (0.6f + 0.4f * std::sin (juce::MathConstants<float>::twoPi * (float) i / periodSamples + (float) ch)));
        }

    return ir;
}

/** The buffer as a 32-bit float WAV file in memory. */
inline juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MemoryBlock block;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (block, false),
                                                                              sampleRate,
                                                                              (unsigned int) buffer.getNumChannels(),
                                                                              32,
                                                                              {},
                                                                              0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    return block;
}

/** One channel of a buffer as a vector, for the direct convolution of TestSignals.h. */
inline std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return std::vector<float> (data, data + buffer.getNumSamples());
}

/** Sum of the channel's samples, in double precision. */
inline double sumOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += buffer.getSample (channel, i);
    return sum;
}

/** True when the engine has settled: steady, not busy, and no re-render armed. */
inline bool isSettled (const wexel::ConvolverEngine& engine)
{
    return engine.state.load() == wexel::ConvolverEngine::steady && ! engine.busy.load() && ! engine.isThreadRunning()
           && engine.restartCountdown.load() == wexel::ConvolverEngine::noRestart && engine.isRenderDone();
}

/** Plays silent blocks until the engine has settled (or a generous number of blocks has passed). */
inline bool playUntilSettled (wexel::ConvolverEngine& engine, int blockSize, int maximumBlocks = 20000)
{
    juce::AudioBuffer<float> block (2, blockSize);

    for (int i = 0; i < maximumBlocks; ++i)
    {
        if (engine.isLoaded() && isSettled (engine))
            return true;

        block.clear();
        engine.process (block, blockSize);

        if (engine.state.load() == wexel::ConvolverEngine::rendering || engine.busy.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}
} // namespace quelvo::test
