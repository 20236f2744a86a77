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

        if (processor.enginesSettled())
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
