/*
 * Creates the host's parameters and reports their changes. Small factories in createParameters()
 * build them around one shared callback, which raises parametersChanged and nothing more, so
 * whoever reads that flag must look up the new values itself. The members that point to the
 * parameters are filled in here, so code that uses them must run afterwards.
 */
#include "engine/QuelvoAudioProcessor.h"
#include "engine/TripSpeed.h"

void QuelvoAudioProcessor::markParametersChanged (const juce::String&, float)
{
    // The name and value are dropped: several changes before the flag is next cleared count as
    // one.
    parametersChanged.exchange (true);
}

void QuelvoAudioProcessor::createParameters()
{
    const auto changed = [this] (const juce::String& name, float newValue)
    { markParametersChanged (name, newValue); };
    const juce::StringArray offOn { "off", "on" };

    const auto percent = [&] (const char* name, float normalisedDefault)
    {
        return new wexel::WexelParameterFloat ({ name, 1 }, normalisedDefault, changed, ParameterStyle::percent, 0.0f, 1.0f);
    };

    // The 0.5 stands where percent takes its normalised default, so it is a place in the range,
    // not a gain of 0.5.
    const auto gain = [&] (const char* name, float max)
    {
        return new wexel::WexelParameterFloat ({ name, 1 }, 0.5f, changed, ParameterStyle::gainWithInfinity, 0.0f, max);
    };

    // The label for off comes first, the one for on second.
    const auto toggle = [&] (const char* name, bool defaultOn, const juce::StringArray& labels)
    {
        return new wexel::WexelParameterBool ({ name, 1 }, defaultOn, changed, labels);
    };

    // The order of creation is the host's parameter order and the order in which settings are
    // applied; it must never change.
    addParameter (drive = percent ("Drive", 0.0f));
    addParameter (modulation = percent ("Modulation", 0.0f));
    // Picks the impulse set: off is set 0, on is set 1 (see updateImpulseSetSwitch()).
    addParameter (dynamic = toggle ("Dynamic", false, { "Lo", "Hi" }));
    addParameter (mono = gain ("Mono", 1.0f));
    addParameter (stereo = gain ("Stereo", 1.0f));
    addParameter (resonate = gain ("Resonate", 1.0f));
    addParameter (monoEnable = toggle ("Mono Enable", true, offOn));
    addParameter (stereoEnable = toggle ("Stereo Enable", true, offOn));
    addParameter (resonateEnable = toggle ("Resonate Enable", true, offOn));

    // The texts read "Trip Sync" when asked, so they follow it once it exists.
    addParameter (tripSpeed = new wexel::WexelParameterFloat (
                      { "Trip Speed", 1 }, 0.5f, juce::NormalisableRange<float> (0.0f, 1.0f),
                      [this] (float plain, float position, int maximumLength)
                      { return tripSpeedToText (plain, position, maximumLength, tripSync); },
                      [this] (const juce::String& text)
                      { return tripSpeedFromText (text, tripSync); },
                      changed));

    addParameter (tripSpread = percent ("Trip Spread", 1.0f));
    addParameter (tripEnable = toggle ("Trip Enable", false, offOn));
    addParameter (tripSync = toggle ("Trip Sync", false, offOn));
    addParameter (chain1 = toggle ("Chain 1", false, offOn));
    addParameter (chain2 = toggle ("Chain 2", false, offOn));
    addParameter (pillow = toggle ("Pillow", false, offOn));
    addParameter (softClip = toggle ("Soft Clip", false, offOn));
    addParameter (howl = toggle ("Howl", false, offOn));
    addParameter (wet = gain ("Wet", 4.0f));
    addParameter (dry = gain ("Dry", 4.0f));

    // On while the effect processes. It is deliberately not the host's bypass parameter: the
    // VST3 wrapper adds its own, whose sense is the opposite.
    addParameter (bypass = toggle ("Bypass", true, offOn));

    // The order of the labels matters: configureConvolverEngines() switches on the values 0, 1 and
    // 2.
    addParameter (pitch = new wexel::WexelParameterChoice ({ "Pitch", 1 }, 0.5f, changed, { "Low", "Normal", "High" }));
}

void QuelvoAudioProcessor::resetParameterRamps()
{
    // Each ramp takes the sample rate and its target as they are now, so sampleRate must be set
    // before this call, and the call repeated when it changes.
    forEachRampedParameter ([this] (auto& parameter)
                            { parameter.ramp.reset (sampleRate, 0.01, parameter.rampTarget()); });
}
