#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "foundation/GainRamp.h"
#include "foundation/GlobalSettings.h"

/** The in-house processor base.

    Answers the host queries that do not depend on the effect, owns the bypass crossfade and
    holds the state that the effect processor, its editor and its window share. The effect
    processor constructs the virtual juce::AudioProcessor base with its buses first.
*/
class WexelProcessor : public virtual juce::AudioProcessor
{
public:
    WexelProcessor();
    ~WexelProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Quelvo"; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Starts the crossfade into (true) or out of (false) the effect's own bypass. */
    virtual void setBypassed (bool shouldBypass);

    //==============================================================================
    BypassFades bypassFades;
    bool bypassed = false;
    bool fullyBypassed = false;

    //==============================================================================
    /** The current preset file's full path (or its initial name), under presetStateLock. */
    juce::String getCurrentPresetFile() const;
    void setCurrentPresetFile (const juce::String& path);

    /** The parameter-lock list, under presetStateLock. */
    juce::StringArray getLockedParameters() const;
    /** Replaces the list and its "|"-joined text, which the host state stores. */
    void setLockedParameters (const juce::StringArray& names);

    //==============================================================================
    // What the window writes and the processor keeps across editors. The five values below
    // belong to the message thread; the preset file and the lock list are also read and
    // written by the host's state calls, so both sides hold presetStateLock for them.
    double guiScale = 1.0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    bool leftHandedMouse = false;
    bool accelerateGui = false;

    /** Guards currentPresetFile, lockedParameters and lockedParametersText. */
    juce::CriticalSection presetStateLock;
    juce::String currentPresetFile;
    juce::StringArray lockedParameters;
    juce::String lockedParametersText;

    //==============================================================================

    double sampleRate = 44100.0;
    int blockSize = 256;
    double loadedSampleRate = 22050.123; // no host runs at this rate, so the first prepare loads
    int loadedBlockSize = 542;
    juce::AudioBuffer<float> scratchBuffer;
    juce::AudioBuffer<float> dryBuffer;

    std::atomic<bool> parametersChanged { false };
    int refreshIntervalMs = 55;

    GlobalSettings globalSettings;
    juce::Random random;

    juce::AudioPlayHead* playHead = nullptr;
    juce::AudioPlayHead::CurrentPositionInfo positionInfo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelProcessor)
};
