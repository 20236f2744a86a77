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

    if (shouldBypass)
    {
        bypassFades.processedOut.restart();
        bypassFades.dryIn.restart();
    }
    else
    {
        bypassFades.processedIn.restart();
        bypassFades.dryOut.restart();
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
