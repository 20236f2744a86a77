#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SettingsKeys.h"

QuelvoAudioProcessor::QuelvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    currentPresetFile = "Init";
    setBypassed (false);
    loadGlobalSettings();
    createParameters();
}

QuelvoAudioProcessor::~QuelvoAudioProcessor()
{
    // Worker threads use the members below them, so they are stopped and waited for here,
    // before any member goes; the members then run down in reverse order of construction.
}

//==============================================================================
void QuelvoAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = maximumBlockSize >= 1 ? maximumBlockSize : 256;

    resizeBuffers (blockSize);
    resetParameterRamps();
    bypassFades.prepare (sampleRate, 20.0);

    if (newSampleRate > 0.0 && maximumBlockSize > 0 && (sampleRate != loadedSampleRate || blockSize != loadedBlockSize))
    {
        loadedSampleRate = sampleRate;
        loadedBlockSize = blockSize;
    }

    reset();
    parametersChanged.exchange (false);
}

void QuelvoAudioProcessor::reset()
{
}

void QuelvoAudioProcessor::resizeBuffers (int numSamples)
{
    scratchBuffer.setSize (2, numSamples, false, false, true);
    dryBuffer.setSize (2, numSamples, false, false, true);
}

void QuelvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    // A mono input feeding a stereo output reaches both sides.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

//==============================================================================
void QuelvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state (globalSettings.productName + "_SETTINGS");
    state.setAttribute ("Version", JucePlugin_VersionString);
    copyXmlToBinary (state, destData);
}

void QuelvoAudioProcessor::setStateInformation (const void*, int)
{
}

//==============================================================================
void QuelvoAudioProcessor::loadGlobalSettings()
{
    globalSettings.loadSharedSettings();
    leftHandedMouse = globalSettings.getSharedBool (SettingsKeys::leftHandedMouse, false);
    accelerateGui = globalSettings.getSharedBool (SettingsKeys::accelerateGui, false);

    globalSettings.loadPluginSettings();
    guiScale = juce::jlimit (0.5, 2.0, globalSettings.getPluginDouble (SettingsKeys::windowSize, 1.0));
    brightness = (float) juce::jlimit (-0.5, 0.5, globalSettings.getPluginDouble (SettingsKeys::brightness, 0.0));
    contrast = (float) juce::jlimit (-0.5, 0.5, globalSettings.getPluginDouble (SettingsKeys::contrast, 0.0));
    if (brightness != 0.0f || contrast != 0.0f)
        sharedData->setBrightnessContrast (brightness, contrast, nullptr);

    caseSoundEnabled = globalSettings.getPluginBool (SettingsKeys::caseSound);
    setTailBlockSize (globalSettings.getPluginInt (SettingsKeys::tailBlockSize));
}

bool QuelvoAudioProcessor::saveGlobalSettings()
{
    globalSettings.loadPluginSettings();
    globalSettings.setPluginDouble (SettingsKeys::windowSize, juce::jlimit (0.5, 2.0, guiScale));
    globalSettings.setPluginDouble (SettingsKeys::brightness, brightness);
    globalSettings.setPluginDouble (SettingsKeys::contrast, contrast);
    globalSettings.setPluginInt (SettingsKeys::caseSound, caseSoundEnabled ? 1 : 0);
    globalSettings.setPluginInt (SettingsKeys::tailBlockSize, tailBlockSize);
    return globalSettings.savePluginSettings();
}

void QuelvoAudioProcessor::setTailBlockSize (int newSize)
{
    tailBlockSize = newSize;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuelvoAudioProcessor();
}
