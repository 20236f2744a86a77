#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "formats/clap/ClapAbi.h"

namespace quelvo::clapformat
{
/** How a processor's parameter appears to a CLAP host: switches and choices as whole steps from
    0 to the last step, every other parameter as its normalised value from 0 to 1. */
struct ParameterMapping
{
    juce::AudioProcessorParameter* parameter = nullptr;
    clap::Id id = 0;
    int lastStep = 0; // 0 for a continuous parameter

    double toClap (float normalised) const { return lastStep > 0 ? (double) normalised * lastStep : (double) normalised; }

    /** Non-finite values give nothing; the rest are clamped to the range. */
    std::optional<float> toNormalised (double value) const
    {
        if (! std::isfinite (value))
            return {};

        return (float) juce::jlimit (0.0, 1.0, lastStep > 0 ? value / lastStep : value);
    }

    static ParameterMapping of (juce::AudioProcessorParameter& parameter);
};

/** The parameter ID a CLAP host keeps for a parameter: the positive hash of its ID text, so that
    it stays the same when parameters are added. */
clap::Id clapIdFor (const juce::String& parameterId);

/** The descriptor of the one plug-in in the module. */
const clap::PluginDescriptor& pluginDescriptor();

/** Makes a plug-in instance for a host; null for an unknown plug-in ID or an unusable host. */
const clap::Plugin* createPlugin (const clap::Host* host, const char* pluginId);

/** Makes the processor behind a plug-in instance, in its init call. */
using ProcessorMaker = std::unique_ptr<juce::AudioProcessor> (*)();

/** Makes a plug-in instance around a processor of the caller's: the module passes the effect
    processor, the tests their own. */
const clap::Plugin* createPlugin (const clap::Host* host, ProcessorMaker makeProcessor);

/** The processor behind a plug-in instance made here, null before its init or for another one. */
juce::AudioProcessor* processorOf (const clap::Plugin* plugin);
} // namespace quelvo::clapformat
