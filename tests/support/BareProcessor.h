#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvo::test
{
/** A processor that does nothing at all, for tests that need a juce::AudioProcessor only for
    its parameters or its editor: derive from it and override what the test is about. */
class BareProcessor : public juce::AudioProcessor
{
public:
    BareProcessor() = default;
    explicit BareProcessor (const BusesProperties& buses)
        : AudioProcessor (buses)
    {
    }

    const juce::String getName() const override { return "BareProcessor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace quelvo::test
