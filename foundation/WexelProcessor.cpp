#include "foundation/WexelProcessor.h"

WexelProcessor::WexelProcessor()
{
    bypassFades.prepare (44100.0, 10.0);
    random.setSeedRandomly();
}

WexelProcessor::~WexelProcessor() = default;

bool WexelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? 0 : layouts.getMainInputChannels();
    const auto out = layouts.outputBuses.isEmpty() ? 0 : layouts.getMainOutputChannels();

    if (in == 1)
        return out == 1 || out == 2;

    if (in == 2)
        return out == 2;

    return false;
}

void WexelProcessor::setBypassed (bool shouldBypass)
{
    if (shouldBypass == bypassed)
        return;

    bypassed = shouldBypass;
    fullyBypassed = false;

    // The new direction's ramps start from the gains the old ones have reached, so turning back
    // halfway through a crossfade never steps the output. After a finished crossfade those are
    // the far ends, where a restart would put them.
    auto& fades = bypassFades;
    const auto from = [] (const GainRamp& reached, const GainRamp& ramp)
    { return juce::jlimit (ramp.floor, 1.0f, reached.gain); };

    if (shouldBypass)
    {
        fades.processedOut.gain = from (fades.processedIn, fades.processedOut);
        fades.dryIn.gain = from (fades.dryOut, fades.dryIn);
    }
    else
    {
        fades.processedIn.gain = from (fades.processedOut, fades.processedIn);
        fades.dryOut.gain = from (fades.dryIn, fades.dryOut);
    }
}

juce::String WexelProcessor::getCurrentPresetFile() const
{
    const juce::ScopedLock lock (presetStateLock);
    return currentPresetFile;
}

void WexelProcessor::setCurrentPresetFile (const juce::String& path)
{
    const juce::ScopedLock lock (presetStateLock);
    currentPresetFile = path;
}

juce::StringArray WexelProcessor::getLockedParameters() const
{
    const juce::ScopedLock lock (presetStateLock);
    return lockedParameters;
}

void WexelProcessor::setLockedParameters (const juce::StringArray& names)
{
    const juce::ScopedLock lock (presetStateLock);
    lockedParameters = names;
    lockedParametersText = names.joinIntoString ("|");
}
