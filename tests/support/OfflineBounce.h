#pragma once

// An offline bounce of a steady tone, wet only, with the changes that start background work in
// the effect: "Dynamic" Lo to Hi (a set load), "Pitch" and "Pillow" (re-renders), and a host
// state load that turns "Pillow" off again. Shared by the processor's test and the host test,
// which runs it through the built modules.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quelvo::test
{
struct BounceEvent
{
    std::string what;
    int sample; // the first sample of the block before which the change is made
    double allowedGapSeconds; // the fades of what the change starts
};

struct Bounce
{
    juce::AudioBuffer<float> audio;
    std::vector<BounceEvent> events; // the set switch first
    int switchSettled = 0; // samples from the first event to the end of the set switch's fades
};

/** The plug-in's parameter by its name; null when it has none of that name. */
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

/** 220 Hz and 1 kHz at -12 dBFS each, the right channel a little apart. */
inline float steadyTone (int channel, int sample, double rate)
{
    const auto t = (double) sample / rate;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    return (float) (0.25 * std::sin (twoPi * 220.0 * t + channel) + 0.25 * std::sin (twoPi * 1000.0 * t + 2 * channel));
}

/** Prepares the processor for rendering offline (or, with offline false, for playing live) and
    bounces ten seconds through it, as fast as it goes, in blocks of blockSize; setParameter is how
    the host changes a parameter (null: setValueNotifyingHost). */
inline Bounce bounceWithChanges (juce::AudioProcessor& processor, double rate, int blockSize, bool offline = true,
                                 const std::function<void (juce::AudioProcessorParameter&, float)>& setParameter = nullptr)
{
    const auto set = [&] (const char* name, float value)
    {
        if (auto* p = parameterNamed (processor, name))
        {
            if (setParameter != nullptr)
                setParameter (*p, value);
            else
                p->setValueNotifyingHost (value);
        }
    };

    processor.setNonRealtime (offline);
    processor.prepareToPlay (rate, blockSize);
    set ("Dry", 0.0f);

    const auto at = [rate, blockSize] (double seconds)
    { return (int) (seconds * rate) / blockSize * blockSize; };

    Bounce bounce;
    bounce.events = { { "Dynamic Lo to Hi", at (1.5), 0.1 },
                      { "Pitch Normal to Low", at (3.5), 0.025 },
                      { "Pillow on", at (5.5), 0.025 },
                      { "state load, Pillow off", at (7.5), 0.025 } };
    bounce.switchSettled = (int) (0.25 * rate);
    const auto captureState = at (5.0);
    const auto total = (int) (10.0 * rate);

    juce::MemoryBlock state;
    bounce.audio.setSize (2, total);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        if (start == bounce.events[0].sample)
            set ("Dynamic", 1.0f);
        else if (start == bounce.events[1].sample)
            set ("Pitch", 0.0f);
        else if (start == captureState)
            processor.getStateInformation (state);
        else if (start == bounce.events[2].sample)
            set ("Pillow", 1.0f);
        else if (start == bounce.events[3].sample)
            processor.setStateInformation (state.getData(), (int) state.getSize());

        const auto n = juce::jmin (blockSize, total - start);
        block.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, steadyTone (ch, start + i, rate));

        processor.processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < 2; ++ch)
            bounce.audio.copyFrom (ch, start, block, ch, 0, n);
    }

    return bounce;
}

/** The longest stretch in [from, to) where the wet is silent: 1 ms windows whose level lies 60 dB
    or more below the level of the whole stretch. In seconds. */
inline double longestGap (const juce::AudioBuffer<float>& audio, int from, int to, double rate)
{
    const auto window = (int) (rate / 1000.0);
    to = juce::jmin (to, audio.getNumSamples());
    const auto reference = juce::jmax (audio.getRMSLevel (0, from, to - from), audio.getRMSLevel (1, from, to - from));
    int longest = 0, run = 0;

    for (int start = from; start + window <= to; start += window)
    {
        const auto level = juce::jmax (audio.getRMSLevel (0, start, window), audio.getRMSLevel (1, start, window));
        run = level <= reference * 1.0e-3f ? run + window : 0;
        longest = juce::jmax (longest, run);
    }

    return (double) longest / rate;
}

/** Each event's gap: from its change to the next one (or the end). */
inline std::vector<double> gapsAfterEvents (const Bounce& bounce, double rate)
{
    std::vector<double> gaps;

    for (size_t e = 0; e < bounce.events.size(); ++e)
    {
        const auto end = e + 1 < bounce.events.size() ? bounce.events[e + 1].sample : bounce.audio.getNumSamples();
        gaps.push_back (longestGap (bounce.audio, bounce.events[e].sample, end, rate));
    }

    return gaps;
}

/** True when the two bounces hold the same samples, bit for bit, from the end of the first set
    switch on. Before it the paths carry the start-up glides of the modulation units, whose
    lengths each instance draws at random; the new set's engines start without that history. */
inline bool identicalFrom (const Bounce& a, const Bounce& b)
{
    if (a.events.empty() || a.audio.getNumChannels() != b.audio.getNumChannels() || a.audio.getNumSamples() != b.audio.getNumSamples())
        return false;

    const auto from = juce::jmin (a.audio.getNumSamples(), a.events.front().sample + a.switchSettled);

    for (int ch = 0; ch < a.audio.getNumChannels(); ++ch)
        if (std::memcmp (a.audio.getReadPointer (ch, from), b.audio.getReadPointer (ch, from), sizeof (float) * (size_t) (a.audio.getNumSamples() - from)) != 0)
            return false;

    return true;
}
} // namespace quelvo::test
