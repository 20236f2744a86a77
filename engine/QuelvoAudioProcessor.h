#pragma once

#include "engine/SharedData.h"
#include "foundation/WexelParameters.h"
#include "foundation/WexelProcessor.h"

/** The effect processor: one per plug-in instance. */
class QuelvoAudioProcessor : public WexelProcessor
{
public:
    QuelvoAudioProcessor();
    ~QuelvoAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Reads the global settings into the processor; called once by the constructor. */
    void loadGlobalSettings();

    /** Writes the plug-in's settings file; true when it was written. */
    bool saveGlobalSettings();

    /** Sets the convolution tail block size; 0 or less means the default of 8192. */
    void setTailBlockSize (int newSize);

    /** Gives the scratch, dry and path buffers two channels of numSamples without reallocating
        when they are large enough already. */
    void resizeBuffers (int numSamples);

    /** The change callback of every parameter: raises parametersChanged so the next block
        recomputes the settings derived from the parameters. Safe on any thread. */
    void markParametersChanged (const juce::String& parameterName, float newValue);

    //==============================================================================
    // The parameters, owned by the juce::AudioProcessor parameter list; their host order is
    // the order of creation, not this one.
    wexel::WexelParameterFloat* drive = nullptr;
    wexel::WexelParameterBool* dynamic = nullptr;
    wexel::WexelParameterFloat* mono = nullptr;
    wexel::WexelParameterFloat* stereo = nullptr;
    wexel::WexelParameterFloat* resonate = nullptr;
    wexel::WexelParameterBool* monoEnable = nullptr;
    wexel::WexelParameterBool* stereoEnable = nullptr;
    wexel::WexelParameterBool* resonateEnable = nullptr;
    wexel::WexelParameterBool* chain1 = nullptr;
    wexel::WexelParameterBool* chain2 = nullptr;
    wexel::WexelParameterBool* pillow = nullptr;
    wexel::WexelParameterBool* softClip = nullptr;
    wexel::WexelParameterBool* howl = nullptr;
    wexel::WexelParameterChoice* pitch = nullptr;
    wexel::WexelParameterFloat* modulation = nullptr;
    wexel::WexelParameterBool* tripEnable = nullptr;
    wexel::WexelParameterFloat* tripSpeed = nullptr;
    wexel::WexelParameterFloat* tripSpread = nullptr;
    wexel::WexelParameterBool* tripSync = nullptr;
    wexel::WexelParameterFloat* wet = nullptr;
    wexel::WexelParameterFloat* dry = nullptr;
    wexel::WexelParameterBool* bypass = nullptr;

    //==============================================================================
    std::atomic<bool> caseSoundEnabled { true };
    std::atomic<int> tailBlockSize { 0 };

    /** The process-wide impulse responses and pictures; the last member, so that it is taken
        after every other member is built and released first. */
    std::shared_ptr<SharedData> sharedData { SharedData::getInstance() };

private:
    /** Creates the 22 parameters in their host order and adds them to the processor. */
    void createParameters();

    /** Idles the ramp of every float and switch parameter at its stored value, for the current
        sample rate. */
    void resetParameterRamps();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoAudioProcessor)
};
