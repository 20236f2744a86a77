#pragma once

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

    //==============================================================================
    std::atomic<bool> caseSoundEnabled { true };
    std::atomic<int> tailBlockSize { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoAudioProcessor)
};
