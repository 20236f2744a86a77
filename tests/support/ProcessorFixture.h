#pragma once

// Helpers for the tests that drive a whole QuelvoAudioProcessor.
#include "engine/QuelvoAudioProcessor.h"
#include "support/TestHelpers.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace quelvo::test
{
inline constexpr double rate = 44100.0;
inline constexpr int block = 256;

/** The parameter with this ID; a test that asks for a missing one fails. */
inline juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;

    throw std::runtime_error ("no parameter " + id.toStdString());
}

inline void set (juce::AudioProcessor& processor, const juce::String& id, float value) { parameter (processor, id).setValueNotifyingHost (value); }

inline juce::AudioBuffer<float> noise (int numSamples, int seed, float level = 0.3f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);

    return buffer;
}

inline void process (QuelvoAudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize = block)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> section (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock (section, midi);
    }
}

/** True when no set switch runs or is owed and every engine of the current set has loaded and rendered
    its response, with no re-render armed. */
inline bool enginesSettled (QuelvoAudioProcessor& processor)
{
    const auto set = processor.currentImpulseSet.load();
    // A switch still owed to "Dynamic" counts as running.
    bool ready = processor.setSwitchState == QuelvoAudioProcessor::SetSwitchState::idle && set == (processor.dynamic->isOn() ? 1 : 0);

    for (int path = 0; path < 3; ++path)
    {
        auto& engine = processor.engines[(size_t) (2 * path + set)];
        ready = ready && engine.isLoaded() && engine.isRenderDone() && engine.state.load() == wexel::ConvolverEngine::steady && ! engine.busy.load()
                && engine.restartCountdown.load() == wexel::ConvolverEngine::noRestart;
    }

    return ready;
}

/** Runs silence until every engine of the current set has loaded and rendered its response and
    every ramp and glide has settled. */
inline void settle (QuelvoAudioProcessor& processor)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    for (;;)
    {
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        process (processor, silence);

        if (enginesSettled (processor))
            break;

        ASSERT_LT (juce::Time::getMillisecondCounter(), deadline) << "the engines never settled";
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // A second more for the 10 ms ramps, the 0.5 s modulation glides and the engines' fades.
    juce::AudioBuffer<float> silence (2, (int) rate);
    silence.clear();
    process (processor, silence);
}

/** A host position that stays as the test sets it. */
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

struct PreparedProcessor
{
    explicit PreparedProcessor (int inputs = 2, int outputs = 2)
    {
        processor.setPlayConfigDetails (inputs, outputs, rate, block);
        processor.prepareToPlay (rate, block);
    }

    QuelvoAudioProcessor processor;
};
} // namespace quelvo::test
