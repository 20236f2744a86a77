// The settings element and its carriers: host state, preset files, the clipboard and the Init preset.
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SafeXml.h"

namespace
{
constexpr const char* versionText = JucePlugin_VersionString;
} // namespace

bool QuelvoAudioProcessor::isSettingsElement (const juce::XmlElement& element) const
{
    return element.getTagName().equalsIgnoreCase (globalSettings.productName + "_SETTINGS");
}

std::unique_ptr<juce::XmlElement> QuelvoAudioProcessor::createSettingsXml()
{
    const juce::ScopedLock lock (getCallbackLock());
    auto element = std::make_unique<juce::XmlElement> (globalSettings.productName + "_SETTINGS");

    for (auto* parameter : getParameters())
    {
        const auto id = parameter->getName (50).removeCharacters (" ");

        if (auto* choice = dynamic_cast<wexel::WexelParameterChoice*> (parameter))
            element->setAttribute (id, choice->choices[juce::roundToInt (choice->value.load())]);
        else
            element->setAttribute (id, (double) parameter->getValue());
    }

    element->setAttribute ("Version", versionText);
    return element;
}

void QuelvoAudioProcessor::applySettingsXml (const juce::XmlElement* element, bool fromPresetFile)
{
    suspendProcessing (true);

    if (element != nullptr && isSettingsElement (*element))
    {
        const juce::ScopedLock lock (getCallbackLock());
        releaseResources();

        juce::StringArray locked;

        if (fromPresetFile)
        {
            const juce::ScopedLock presetLock (presetStateLock);
            locked = lockedParameters;
        }

        for (auto* parameter : getParameters())
        {
            const auto name = parameter->getName (50);
            const auto id = name.removeCharacters (" ");

            if (fromPresetFile && (id == "Bypass" || locked.contains (name)))
                continue;

            float newValue;

            if (dynamic_cast<wexel::WexelParameterChoice*> (parameter) != nullptr)
                newValue = parameter->getValueForText (element->getStringAttribute (id));
            else if (element->hasAttribute (id))
            {
                // Clamped while still a double, so a huge finite number reads as 1, not as infinity.
                const auto number = wexel::readDoubleValue (element->getStringAttribute (id));
                newValue = std::isfinite (number) ? (float) juce::jlimit (0.0, 1.0, number) : parameter->getDefaultValue();
            }
            else
                newValue = parameter->getDefaultValue();

            if (! std::isfinite (newValue))
                newValue = parameter->getDefaultValue();

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, newValue));
            parameter->endChangeGesture();
        }

        updatePictureIndex();
    }

    suspendProcessing (false);
}

void QuelvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto element = createSettingsXml();

    {
        const juce::ScopedLock lock (presetStateLock);
        element->setAttribute ("Preset", currentPresetFile);
        element->setAttribute ("ParameterLock", lockedParametersText);
    }

    copyXmlToBinary (*element, destData);
}

void QuelvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, (size_t) juce::jmax (0, sizeInBytes));
}

bool QuelvoAudioProcessor::restoreState (const void* data, size_t size)
{
    const auto element = wexel::parseXmlFromBinary (data, size);

    // Anything but our own settings element leaves the whole state as it is.
    if (element == nullptr || ! isSettingsElement (*element))
        return false;

    {
        const juce::ScopedLock lock (presetStateLock);
        currentPresetFile = element->getStringAttribute ("Preset");
        lockedParametersText = element->getStringAttribute ("ParameterLock");
        lockedParameters.clear();

        if (lockedParametersText.isNotEmpty())
            lockedParameters.addTokens (lockedParametersText, "|", "");
    }

    applySettingsXml (element.get(), false);
    configureConvolverEngines (true);
    return true;
}

void QuelvoAudioProcessor::loadPresetFile (const juce::File& file)
{
    {
        const juce::ScopedLock lock (presetStateLock);
        currentPresetFile = file.getFullPathName();
    }

    const auto element = wexel::readXmlFile (file);
    applySettingsXml (element.get(), true);
}

juce::String QuelvoAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto element = createSettingsXml();

    // Only the folder is made here: the text goes to a temporary file that then takes the
    // preset's name, so a dangling link at the path never makes a file where it points.
    if (! file.exists())
    {
        const auto created = file.getParentDirectory().createDirectory();

        if (created.failed())
            return "The preset could not be created: " + created.getErrorMessage();
    }

    // Written whole and flushed before it replaces the old preset, or the old preset stays.
    const auto written = wexel::writeXmlFile (*element, file);

    if (written.failed())
        return "The preset could not be saved. " + written.getErrorMessage() + ".";

    return {};
}

void QuelvoAudioProcessor::copySettingsToClipboard()
{
    juce::SystemClipboard::copyTextToClipboard (createSettingsXml()->toString (juce::XmlElement::TextFormat()));
}

void QuelvoAudioProcessor::pasteSettingsFromClipboard()
{
    const auto element = wexel::parseXmlString (juce::SystemClipboard::getTextFromClipboard());
    applySettingsXml (element.get(), false);
}

void QuelvoAudioProcessor::loadInitPreset()
{
    // Without a presets folder there is no Init preset; a FIFO or a folder by that name is none either.
    const auto folder = globalSettings.getPresetsFolder();
    const auto file = folder == juce::File() ? juce::File() : folder.getChildFile ("Init.qvp");

    if (wexel::isRegularFile (file))
    {
        loadPresetFile (file);

        // The Init preset's values are the defaults from now on.
        for (auto* parameter : getParameters())
        {
            if (auto* floatParameter = dynamic_cast<wexel::WexelParameterFloat*> (parameter))
                floatParameter->defaultValue = floatParameter->range.convertFrom0to1 (floatParameter->getValue());
            else if (auto* switchParameter = dynamic_cast<wexel::WexelParameterBool*> (parameter))
                switchParameter->defaultValue = switchParameter->value.load();
            else if (auto* choice = dynamic_cast<wexel::WexelParameterChoice*> (parameter))
                choice->defaultValue = choice->value.load();
        }
    }
    else
    {
        for (auto* parameter : getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
}
