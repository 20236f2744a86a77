#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "formats/clap/ClapAbi.h"

namespace quelvo::host
{
class ClapModule;

/** A plug-in of a CLAP module, behind JUCE's plug-in instance interface, with a host of its own.

    The thread that creates the instance is the host's main thread: the main-thread calls, the
    editor and dispatchMainThread belong to it. processBlock may run on another thread, the
    host's audio thread, between prepareToPlay and releaseResources.
*/
class ClapPluginInstance : public juce::AudioPluginInstance
{
public:
    /** Loads the module and makes an instance of its first plug-in; null with an error text. */
    static std::unique_ptr<ClapPluginInstance> create (const juce::File& module, juce::String& error);

    ~ClapPluginInstance() override;

    //==============================================================================
    const juce::String getName() const override;
    void fillInPluginDescription (juce::PluginDescription&) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;
    void setNonRealtime (bool isNonRealtime) noexcept override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    bool canApplyBusCountChange (bool, bool, BusProperties&) override { return false; }

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int size) override;

    //==============================================================================
    /** A parameter change at a sample of the next block, in normalised form. */
    struct ParameterEvent
    {
        int sampleOffset;
        int parameterIndex;
        float value;
    };

    /** Processes one block in place with the changes inside it, sorted by offset. */
    void processBlockWithEvents (juce::AudioBuffer<float>& buffer, const std::vector<ParameterEvent>& events);

    /** An event the plug-in sent to the host, as the host logged it. */
    struct ReceivedEvent
    {
        std::uint16_t type;
        int parameterIndex;
        double value;
    };

    /** Every event the plug-in sent from process or flush since the last call; main thread. */
    std::vector<ReceivedEvent> takeReceivedEvents();

    /** Runs what the plug-in asked of the host's main thread: its callback, due timers and
        readable file descriptors, and a parameter flush while it is not active. The host's own
        message loop calls it every few milliseconds; a test without a running loop calls it. */
    void dispatchMainThread();

    /** The plug-in's own ABI object and its extensions, for checks no JUCE call reaches. */
    const clap::Plugin& getClapPlugin() const;
    const void* getClapExtension (const char* id) const;

    /** What the plug-in told the host, counted per host call. */
    struct HostCalls
    {
        std::atomic<int> markDirty { 0 }, rescanValues { 0 }, requestFlush { 0 }, requestResize { 0 }, requestRestart { 0 };
        std::atomic<int> timersRegistered { 0 }, fdsRegistered { 0 };
    };

    HostCalls& getHostCalls();

    struct Impl;

private:
    explicit ClapPluginInstance (std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginInstance)
};
} // namespace quelvo::host
