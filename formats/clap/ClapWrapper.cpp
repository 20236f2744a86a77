// The CLAP format wrapper: one juce::AudioProcessor behind the CLAP plug-in ABI.
//
// Threads: the host calls init, activate, the parameter and state queries and the GUI on its
// main thread and process on its audio thread. JUCE's own messages run on a thread of the
// module until the host shows the editor; while an editor is open the host's main thread is
// JUCE's message thread, driven through the host's file-descriptor or timer support. A host
// that offers neither leaves the editor on the module's thread, and its GUI calls wait there.
// The audio thread takes no lock: parameter changes of the plug-in reach it through a FIFO.
// The module's message thread needs JUCE's X11 window system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "formats/clap/ClapWrapper.h"
#include "foundation/StateRestorer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace quelvo::clapformat
{
// Ties one JUCE parameter to the ID and the value range the host sees. init calls this for each
// parameter of the processor; parameterInfo then reports the result, and the value queries and
// incoming events convert through it.
ParameterMapping ParameterMapping::of (juce::AudioProcessorParameter& parameter)
{
    ParameterMapping mapping;
    mapping.parameter = &parameter;

    // A hosted parameter carries a text ID that does not depend on its place in the list, so its
    // number is made from that text. A parameter without one falls back to its index, and that
    // number shifts as soon as another parameter is inserted before it.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        mapping.id = clapIdFor (hosted->getParameterID());
    else
        mapping.id = (clap::Id) parameter.getParameterIndex();

    // Discrete and on/off parameters are offered to the host in whole steps from 0 to lastStep.
    // Five steps give 5 - 1 = 4, so the range is 0 to 4; a switch with two steps gives 1. The
    // lower bound of 1 keeps the range from collapsing when a parameter reports a single step.
    // parameterInfo takes a lastStep above 0 as the sign of a stepped parameter.
    if (parameter.isDiscrete() || parameter.isBoolean())
        mapping.lastStep = juce::jmax (1, parameter.getNumSteps() - 1);

    return mapping;
}

clap::Id clapIdFor (const juce::String& parameterId)
{
    // The cast to unsigned comes before the mask because hashCode is signed. Clearing the top bit
    // leaves 0 to 0x7fffffff, which keeps the result apart from CLAP's invalid ID, where every bit
    // is set; a hash of -1 becomes 0x7fffffff. Hosts keep these numbers in projects and
    // automation, so a different formula would cut saved sessions off from their parameters.
    return (clap::Id) ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
}

namespace
{
// Fills a fixed-size text field of the ABI. capacity counts the terminating zero, so with 4 bytes
// "abcd" arrives as "abc". With a capacity of 0 there is no room even for the terminator and the
// destination is left alone.
void copyText (char* destination, size_t capacity, const juce::String& text)
{
    if (capacity == 0)
        return;

    // Cut at a character boundary, never inside a multi-byte sequence.
    const auto utf8 = text.toUTF8();
    // The byte length of the longest run of whole characters found to fit so far. It stays 0 for
    // an empty text, which then yields just the terminator.
    size_t length = 0;

    for (auto p = utf8; ! p.isEmpty();)
    {
        // Stepping the pointer first makes end the byte count including this character, and end +
        // 1 adds the terminator. With two-byte characters and a capacity of 4, the first ends at 2
        // and is kept because 3 fits; the second ends at 4 and is refused because 5 does not, so
        // length stays at 2.
        ++p;
        const auto end = (size_t) (p.getAddress() - utf8.getAddress());

        if (end + 1 > capacity)
            break;

        length = end;
    }

    std::memcpy (destination, utf8.getAddress(), length);
    destination[length] = 0;
}

//==============================================================================
/** A layout the host may choose: one main input and one main output bus. */
struct PortsLayout
{
    clap::Id id;
    const char* name;
    int inputs, outputs;
};

// The first entry is the layout a new instance starts with, and the IDs are what the host hands to
// selectLayout. Instance::layout points into this array, so the entries need static storage.
// portTypeFor tells just mono from everything else, so a layout with more than two channels would
// need a change there as well.
constexpr PortsLayout portsLayouts[] = {
    { 0, "Stereo", 2, 2 },
    { 1, "Mono", 1, 1 },
    { 2, "Mono to stereo", 1, 2 },
};

const char* portTypeFor (int channels) { return channels == 1 ? clap::portMono : clap::portStereo; }

//==============================================================================
/** The play head the processor reads: the host's transport of the current block. */
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    // The pointer is kept, not the data behind it, and the host's transport is valid for the
    // length of one process call. process therefore sets it on entry and puts null back before it
    // returns. A host may also pass no transport at all.
    void setTransport (const clap::EventTransport* newTransport, double newSampleRate)
    {
        transport = newTransport;
        sampleRate = newSampleRate;
    }

    // Translates the host's transport into JUCE's form. A field whose flag the host did not set
    // stays empty in the result, so the processor can tell "unknown" from zero. Without a
    // transport the whole position is empty.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (transport == nullptr)
            return {};

        PositionInfo info;
        const auto& t = *transport;

        if ((t.flags & clap::transportHasTempo) != 0)
            info.setBpm (t.tempo);

        // Both halves must be positive even when the flag is set: a denominator of 0 would reach
        // the processor as a divisor in its bar arithmetic.
        if ((t.flags & clap::transportHasTimeSignature) != 0 && t.timeSignatureNumerator > 0 && t.timeSignatureDenominator > 0)
            info.setTimeSignature (TimeSignature { t.timeSignatureNumerator, t.timeSignatureDenominator });

        if ((t.flags & clap::transportHasBeatsTimeline) != 0)
        {
            // Positions in beats arrive as fixed-point integers scaled by beatTimeFactor. The cast
            // to double comes before the division, since an integer division would drop the
            // fraction of the beat.
            info.setPpqPosition ((double) t.songPositionBeats / clap::beatTimeFactor);
            info.setPpqPositionOfLastBarStart ((double) t.barStart / clap::beatTimeFactor);
            info.setBarCount (t.barNumber);

            // The loop points read here are the ones in beats, so they depend on the beats
            // timeline being present and not just on the loop being active. The looping flag
            // itself is reported further down in either case.
            if ((t.flags & clap::transportIsLoopActive) != 0)
                info.setLoopPoints (LoopPoints { (double) t.loopStartBeats / clap::beatTimeFactor, (double) t.loopEndBeats / clap::beatTimeFactor });
        }

        if ((t.flags & clap::transportHasSecondsTimeline) != 0)
        {
            const auto seconds = (double) t.songPositionSeconds / clap::secondsTimeFactor;
            info.setTimeInSeconds (seconds);
            // The sample position is derived from the seconds and the rate of the last activation:
            // 2.5 s at 48000 Hz gives 120000. Rounding, not truncating, keeps a product that falls
            // a hair below a whole sample from landing one sample early.
            info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
        }

        info.setIsPlaying ((t.flags & clap::transportIsPlaying) != 0);
        info.setIsRecording ((t.flags & clap::transportIsRecording) != 0);
        info.setIsLooping ((t.flags & clap::transportIsLoopActive) != 0);
        return info;
    }

private:
    const clap::EventTransport* transport = nullptr;
    double sampleRate = 44100.0;
};

//==============================================================================
/** Parameter changes made inside the plug-in (its editor, its presets), on their way to the host.
    Any thread but the audio thread writes, one at a time; the audio thread or, while the plug-in
    is not processing, the main thread reads without a lock. */
class OutgoingChanges
{
public:
    enum class Kind : std::uint8_t
    {
        value,
        gestureBegin,
        gestureEnd
    };

    // index is the parameter's place in the processor's list, not its CLAP ID, and value is JUCE's
    // normalised 0 to 1. sendChanges does both conversions. The gesture kinds carry 0 as value and
    // nobody reads it.
    struct Change
    {
        Kind kind;
        int index;
        float value;
    };

    // Queues one change from a writer thread. AbstractFifo allows a single writer, so the spin
    // lock puts several writers in line; the reader does not touch it.
    void push (Kind kind, int index, float value)
    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        // The scope advances the FIFO's write position when it is destroyed, which is after the
        // slot has been filled. The lock is declared before it and so is released after it, and
        // the next writer sees the advanced position.
        const auto scope = fifo.write (1);

        // No free slot: the new change is dropped and a flag remembers that something was lost.
        // Waiting for room here would stall the writer until the host next calls process or flush,
        // which may be a long time.
        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            overflowed.store (true, std::memory_order_release);
            return;
        }

        // A single slot lies in the first block or, at the wrap of the ring, possibly in the
        // second, so the start index is taken from whichever block has it.
        changes[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { kind, index, value };
    }

    /** Hands every waiting change to the function in order. True when some were lost, in which
        case the caller sends every current value again. */
    template <typename Function>
    bool drain (Function&& function)
    {
        // Takes the changes that are ready at this moment. One that is pushed during the loop
        // waits for the next drain. The slots are given back to the writers when the scope ends,
        // after the function has seen them all.
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int i)
                       { function (changes[(size_t) i]); });
        // Reading and clearing the flag is one atomic step, so an overflow that happens right
        // afterwards is not wiped out and shows in the next drain.
        return overflowed.exchange (false, std::memory_order_acq_rel);
    }

private:
    // AbstractFifo keeps one slot empty to tell full from empty, so at most 2047 changes can wait.
    static constexpr int capacity = 2048;
    juce::AbstractFifo fifo { capacity };
    std::array<Change, capacity> changes {};
    juce::SpinLock writerLock;
    std::atomic<bool> overflowed { false };
};

/** True on a thread while the wrapper itself changes parameters, so their listeners' calls are
    not sent back to the host as the plug-in's own changes. */
thread_local bool applyingHostChange = false;

/** True on the host's audio thread while it is inside process or an active flush. */
thread_local bool insideAudioCall = false;

// Marks the current thread for the length of a block; changedByPlugin and audioProcessorChanged
// return early while it is set. The destructor writes false, not the earlier value, so two scopes
// on one thread must not nest: the inner one would end the outer one's effect. Changes that
// another thread makes meanwhile are still reported.
struct HostChangeScope
{
    HostChangeScope() { applyingHostChange = true; }
    ~HostChangeScope() { applyingHostChange = false; }
};

//==============================================================================
/** Set once per module: a host that is itself built on this JUCE (the unit tests) runs JUCE's
    messages already, so the module then starts no message thread of its own. */
bool& hostRunsJuceMessages()
{
    // A function-local static is created on first use, so the module's entry point can set it
    // without depending on the order of static initialisation. It has to hold its final value
    // before the first ModuleMessageThread is built.
    static bool runs = false;
    return runs;
}

/** JUCE's messages on the module's own thread, for as long as any instance lives. */
struct ModuleMessageThread
{
    // Held through a SharedResourcePointer, so all instances share one object and one thread. When
    // the host already runs JUCE's messages, thread stays null, which is why HostDrivenMessages
    // tests it before stopping or starting.
    ModuleMessageThread()
    {
        if (! hostRunsJuceMessages())
            thread = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
    }

    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> thread;
};

/** While one exists, the host's main thread is JUCE's message thread and the module's own
    message thread rests: the host then drives JUCE's messages through the calls below. */
class HostDrivenMessages
{
public:
    HostDrivenMessages()
    {
        // The module's thread stops before the caller takes over the role, so the two do not run
        // JUCE messages side by side.
        if (auto& t = messages->thread)
            (*t)->stop();

        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    ~HostDrivenMessages()
    {
        if (auto& t = messages->thread)
            (*t)->start();
    }

    /** Runs every message and window event that is waiting. */
    void dispatchPending()
    {
        // The argument makes the call return at once when nothing is waiting, and its false result
        // ends the loop. Without it the host's main thread would block here until the next
        // message.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    void dispatchFd (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

private:
    juce::SharedResourcePointer<ModuleMessageThread> messages;
};

/** Runs a GUI call on JUCE's message thread and waits for its answer. */
bool onMessageThread (const std::function<bool()>& call)
{
    auto* messages = juce::MessageManager::getInstance();

    if (messages->isThisTheMessageThread())
        return call();

    // Lives on the caller's stack and refers to the caller's function. That works because
    // callFunctionOnMessageThread returns after the function has run. result starts as false, so a
    // call that could not be delivered reads as a refusal.
    struct Pending
    {
        const std::function<bool()>& call;
        bool result = false;
    } pending { call };

    messages->callFunctionOnMessageThread ([] (void* data) -> void*
                                           {
                                               auto& p = *static_cast<Pending*> (data);
                                               p.result = p.call();
                                               return nullptr; },
                                           &pending);
    return pending.result;
}

//==============================================================================
class Instance;

/** The editor in the host's window, with the host driving JUCE's messages while it exists
    when the host can. */
class EditorHost : private juce::ComponentListener
    , private juce::LinuxEventLoopInternal::Listener
{
public:
    // Needs an editor that outlives it: the editor is held by reference and the destructor still
    // uses it. Instance::destroyGui keeps to this by resetting the EditorHost first.
    EditorHost (Instance& owner, juce::AudioProcessorEditor& editorToShow);
    ~EditorHost() override;

    juce::AudioProcessorEditor& editor;

    bool setParent (unsigned long window);
    void setSize (int width, int height);
    void onFd (int fd);
    void onTimer()
    {
        if (eventLoop != nullptr)
            (*eventLoop)->dispatchPending();
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void fdCallbacksChanged() override { refreshFds(); }
    void refreshFds();
    void forgetFds();

    Instance& owner;
    // This share keeps the host in charge of the messages after createGui has dropped its own. It
    // is null when the host offers neither timers nor descriptors, and onTimer and onFd then do
    // nothing.
    std::unique_ptr<juce::SharedResourcePointer<HostDrivenMessages>> eventLoop; // while the host drives
    // The descriptors the host actually accepted, so that forgetFds gives back exactly those.
    std::vector<int> registeredFds;
    clap::Id timerId = clap::invalidId;
    // Set while setSize runs, so that componentMovedOrResized can tell the host's own resize from
    // one the editor made.
    bool resizingFromHost = false;
};

//==============================================================================
class Instance : private juce::AudioProcessorListener
{
public:
    Instance (const clap::Host* hostToUse, ProcessorMaker makerToUse);
    ~Instance() override;

    const clap::Plugin* getPlugin() const { return &plugin; }
    juce::AudioProcessor* getProcessor() const { return processor.get(); }

    // The way back from the ABI's plain pointer to the object. fillPlugin stores the instance in
    // pluginData; a plug-in structure from elsewhere must not be passed, which is why processorOf
    // compares the descriptor first.
    static Instance& of (const clap::Plugin* p) { return *static_cast<Instance*> (p->pluginData); }

    //==============================================================================
    bool init();
    bool activate (double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    void reset() { processor->reset(); }
    std::int32_t process (const clap::Process& process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // audio ports
    std::uint32_t portCount (bool) const { return 1; }
    bool portInfo (std::uint32_t index, bool isInput, clap::AudioPortInfo& info) const;
    bool layoutInfo (std::uint32_t index, clap::AudioPortsConfig& config) const;
    bool selectLayout (clap::Id id);

    // parameters
    std::uint32_t parameterCount() const { return (std::uint32_t) parameters.size(); }
    bool parameterInfo (std::uint32_t index, clap::ParamInfo& info) const;
    bool parameterValue (clap::Id id, double& value) const;
    bool valueToText (clap::Id id, double value, char* buffer, std::uint32_t capacity) const;
    bool textToValue (clap::Id id, const char* text, double& value) const;
    void flush (const clap::InputEvents* in, const clap::OutputEvents* out);

    // state
    bool saveState (const clap::OutputStream& stream);
    bool loadState (const clap::InputStream& stream);

    std::uint32_t latency() const { return (std::uint32_t) juce::jmax (0, processor->getLatencySamples()); }
    std::uint32_t tail() const;
    bool setRenderMode (std::int32_t mode);

    // GUI
    bool guiSupported (const char* api, bool isFloating) const;
    bool createGui (const char* api, bool isFloating);
    void destroyGui();
    bool guiSize (std::uint32_t& width, std::uint32_t& height) const;
    bool guiCanResize() const;
    bool guiResizeHints (clap::GuiResizeHints& hints) const;
    bool adjustGuiSize (std::uint32_t& width, std::uint32_t& height) const;
    bool setGuiSize (std::uint32_t width, std::uint32_t height);
    bool setGuiParent (const clap::Window* window);
    bool showGui (bool shouldShow);
    void onFd (int fd)
    {
        if (editorHost != nullptr)
            editorHost->onFd (fd);
    }
    void onTimer (clap::Id)
    {
        if (editorHost != nullptr)
            editorHost->onTimer();
    }

    const clap::Host* const host;
    const clap::HostGui* hostGui = nullptr;
    const clap::HostTimerSupport* hostTimers = nullptr;
    const clap::HostPosixFdSupport* hostFds = nullptr;

    /** Whether the host's main thread can run JUCE's messages while the editor is open. */
    bool hostDrivesMessages() const { return hostTimers != nullptr || hostFds != nullptr; }

private:
    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        return static_cast<const Extension*> (host->getExtension (host, id));
    }

    const ParameterMapping* findParameter (clap::Id id) const;
    void applyEvent (const clap::EventHeader& event);
    void processSegment (int start, int length);
    void sendChanges (const clap::OutputEvents* out);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void changedByPlugin (OutgoingChanges::Kind kind, int index, float value);

    // Members are built in this order and destroyed in reverse. JUCE is therefore initialised
    // before the module's message thread can start, and shut down after this instance has let go
    // of that thread and of everything below.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<ModuleMessageThread> messageThread;

    // The structure the host holds a pointer to is part of the instance, so the pointer lives
    // exactly as long as the object and the instance must not be copied or moved.
    clap::Plugin plugin {};
    const clap::HostParams* hostParams = nullptr;
    const clap::HostState* hostState = nullptr;
    const clap::HostLatency* hostLatency = nullptr;

    ProcessorMaker makeProcessor;
    std::unique_ptr<juce::AudioProcessor> processor;
    // Entry i belongs to the processor's parameter i. The indices in byId and in the outgoing
    // changes rely on that, so the vector is filled once in init and not reordered.
    std::vector<ParameterMapping> parameters; // in the processor's order
    std::vector<std::pair<clap::Id, int>> byId; // sorted by ID

    const PortsLayout* layout = &portsLayouts[0];
    // True between a successful activate and deactivate. It gates process and selectLayout and
    // tells flush which thread it is on.
    bool active = false;
    double sampleRate = 44100.0;
    int maxFrames = 0;
    // The larger of the layout's input and output counts. JUCE processes in place, so one buffer
    // has to hold both sides: mono to stereo needs 2 channels.
    int channels = 2;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    TransportPlayHead playHead;

    OutgoingChanges outgoing;
    // Raised by audioProcessorChanged on whatever thread the processor reports from, and taken
    // down by onMainThread. Several changes before the host calls back collapse into one
    // notification.
    std::atomic<bool> stateDirty { false }, latencyChanged { false }, textsChanged { false };

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorHost> editorHost;
    friend class EditorHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Instance)
};

//==============================================================================
// The ABI's plain functions, each forwarding to the instance.
namespace calls
{
// The tables below are constant and shared by all instances. Each entry finds its object through
// the plug-in pointer and turns null output pointers into a refusal before the instance's methods
// take them as references. The functions are listed by position, so their order has to match the
// ABI structure's.
Instance& self (const clap::Plugin* p) { return Instance::of (p); }

const clap::PluginAudioPorts audioPorts {
    [] (const clap::Plugin* p, bool isInput)
    { return self (p).portCount (isInput); },
    [] (const clap::Plugin* p, std::uint32_t index, bool isInput, clap::AudioPortInfo* info)
    { return info != nullptr && self (p).portInfo (index, isInput, *info); },
};

const clap::PluginAudioPortsConfig audioPortsConfig {
    [] (const clap::Plugin*)
    { return (std::uint32_t) std::size (portsLayouts); },
    [] (const clap::Plugin* p, std::uint32_t index, clap::AudioPortsConfig* config)
    { return config != nullptr && self (p).layoutInfo (index, *config); },
    [] (const clap::Plugin* p, clap::Id id)
    { return self (p).selectLayout (id); },
};

const clap::PluginParams params {
    [] (const clap::Plugin* p)
    { return self (p).parameterCount(); },
    [] (const clap::Plugin* p, std::uint32_t index, clap::ParamInfo* info)
    { return info != nullptr && self (p).parameterInfo (index, *info); },
    [] (const clap::Plugin* p, clap::Id id, double* value)
    { return value != nullptr && self (p).parameterValue (id, *value); },
    [] (const clap::Plugin* p, clap::Id id, double value, char* buffer, std::uint32_t capacity)
    { return buffer != nullptr && self (p).valueToText (id, value, buffer, capacity); },
    [] (const clap::Plugin* p, clap::Id id, const char* text, double* value)
    { return text != nullptr && value != nullptr && self (p).textToValue (id, text, *value); },
    [] (const clap::Plugin* p, const clap::InputEvents* in, const clap::OutputEvents* out)
    { self (p).flush (in, out); },
};

const clap::PluginState state {
    [] (const clap::Plugin* p, const clap::OutputStream* stream)
    { return stream != nullptr && self (p).saveState (*stream); },
    [] (const clap::Plugin* p, const clap::InputStream* stream)
    { return stream != nullptr && self (p).loadState (*stream); },
};

const clap::PluginLatency latency { [] (const clap::Plugin* p)
                                    { return self (p).latency(); } };
const clap::PluginTail tail { [] (const clap::Plugin* p)
                              { return self (p).tail(); } };

const clap::PluginRender render {
    [] (const clap::Plugin*)
    { return false; },
    [] (const clap::Plugin* p, std::int32_t mode)
    { return self (p).setRenderMode (mode); },
};

// Most entries go through onMessageThread, because the editor may live on the module's thread.
// createGui and destroyGui are called directly: they first have to settle which thread is the
// message thread and then make the switch themselves. Capturing by reference works since
// onMessageThread waits for the answer.
const clap::PluginGui gui {
    [] (const clap::Plugin* p, const char* api, bool isFloating)
    { return self (p).guiSupported (api, isFloating); },
    [] (const clap::Plugin*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = clap::windowApiX11;
        *isFloating = false;
        return true;
    },
    [] (const clap::Plugin* p, const char* api, bool isFloating)
    { return self (p).createGui (api, isFloating); },
    [] (const clap::Plugin* p)
    { self (p).destroyGui(); },
    [] (const clap::Plugin*, double)
    { return false; }, // JUCE reads the display's scale itself
    [] (const clap::Plugin* p, std::uint32_t* width, std::uint32_t* height)
    { return width != nullptr && height != nullptr && onMessageThread ([&]
                                                                       { return self (p).guiSize (*width, *height); }); },
    [] (const clap::Plugin* p)
    { return onMessageThread ([&]
                              { return self (p).guiCanResize(); }); },
    [] (const clap::Plugin* p, clap::GuiResizeHints* hints)
    { return hints != nullptr && onMessageThread ([&]
                                                  { return self (p).guiResizeHints (*hints); }); },
    [] (const clap::Plugin* p, std::uint32_t* width, std::uint32_t* height)
    { return width != nullptr && height != nullptr && onMessageThread ([&]
                                                                       { return self (p).adjustGuiSize (*width, *height); }); },
    [] (const clap::Plugin* p, std::uint32_t width, std::uint32_t height)
    { return onMessageThread ([&]
                              { return self (p).setGuiSize (width, height); }); },
    [] (const clap::Plugin* p, const clap::Window* window)
    { return onMessageThread ([&]
                              { return self (p).setGuiParent (window); }); },
    [] (const clap::Plugin*, const clap::Window*)
    { return false; }, // floating windows are not offered
    [] (const clap::Plugin*, const char*) {},
    [] (const clap::Plugin* p)
    { return onMessageThread ([&]
                              { return self (p).showGui (true); }); },
    [] (const clap::Plugin* p)
    { return onMessageThread ([&]
                              { return self (p).showGui (false); }); },
};

const clap::PluginTimerSupport timers { [] (const clap::Plugin* p, clap::Id id)
                                        { self (p).onTimer (id); } };
const clap::PluginPosixFdSupport fds { [] (const clap::Plugin* p, int fd, std::uint32_t)
                                       { self (p).onFd (fd); } };

// Gives the ABI structure its functions. The instance's constructor calls this before a processor
// exists, so until init has succeeded most of these functions have nothing to work on; CLAP
// requires the host to call init first.
void fillPlugin (clap::Plugin& plugin, Instance& instance)
{
    plugin.desc = &pluginDescriptor();
    plugin.pluginData = &instance;
    plugin.init = [] (const clap::Plugin* p)
    { return self (p).init(); };
    // The structure behind p is a member of the deleted instance, so p is invalid as soon as this
    // returns.
    plugin.destroy = [] (const clap::Plugin* p)
    { delete &self (p); };
    plugin.activate = [] (const clap::Plugin* p, double rate, std::uint32_t, std::uint32_t maxFrames)
    { return self (p).activate (rate, maxFrames); };
    plugin.deactivate = [] (const clap::Plugin* p)
    { self (p).deactivate(); };
    plugin.startProcessing = [] (const clap::Plugin*)
    { return true; };
    plugin.stopProcessing = [] (const clap::Plugin*) {};
    plugin.reset = [] (const clap::Plugin* p)
    { self (p).reset(); };
    plugin.process = [] (const clap::Plugin* p, const clap::Process* process)
    { return process != nullptr ? self (p).process (*process) : (std::int32_t) clap::processError; };
    plugin.getExtension = [] (const clap::Plugin* p, const char* id)
    { return id != nullptr ? self (p).getExtension (id) : nullptr; };
    plugin.onMainThread = [] (const clap::Plugin* p)
    { self (p).onMainThread(); };
}
} // namespace calls

//==============================================================================
Instance::Instance (const clap::Host* hostToUse, ProcessorMaker makerToUse)
    : host (hostToUse)
    , makeProcessor (makerToUse)
{
    calls::fillPlugin (plugin, *this);
}

// Takes things down in the order they depend on each other. The editor goes first because it
// refers to the processor, then the listener so that the teardown no longer reports to this
// object, then the audio resources and finally the processor.
Instance::~Instance()
{
    destroyGui();

    if (processor != nullptr)
    {
        // The module's message thread may be in one of the processor's timers or async calls:
        // it waits while the processor goes.
        const juce::MessageManagerLock lock;

        processor->removeListener (this);

        // A host may destroy an instance it did not deactivate; the processor still gets the
        // release that matches its prepareToPlay.
        if (active)
            processor->releaseResources();

        processor->setPlayHead (nullptr);
        processor.reset();
    }
}

// Fetches the host's extensions, makes the processor and builds the parameter tables. CLAP allows
// a host's extensions to be queried from init on, so this cannot move into the constructor. When
// it returns false the host is expected to destroy the instance, and the destructor copes with a
// missing processor.
bool Instance::init()
{
    hostParams = hostExtension<clap::HostParams> (clap::extParams);
    hostState = hostExtension<clap::HostState> (clap::extState);
    hostLatency = hostExtension<clap::HostLatency> (clap::extLatency);
    hostGui = hostExtension<clap::HostGui> (clap::extGui);
    hostTimers = hostExtension<clap::HostTimerSupport> (clap::extTimerSupport);
    hostFds = hostExtension<clap::HostPosixFdSupport> (clap::extPosixFdSupport);

    processor = makeProcessor();

    if (processor == nullptr)
        return false;

    for (auto* parameter : processor->getParameters())
    {
        parameters.push_back (ParameterMapping::of (*parameter));
        byId.emplace_back (parameters.back().id, (int) parameters.size() - 1);
    }

    // Sorting by ID lets findParameter search by halves and puts equal IDs next to each other, so
    // comparing neighbours is enough to find a duplicate.
    std::sort (byId.begin(), byId.end());

    // Two IDs with the same hash would make a host confuse the parameters.
    for (size_t i = 1; i < byId.size(); ++i)
        if (byId[i].first == byId[i - 1].first)
            return false;

    // Done last: the listener starts to report once the tables are complete, so a change reported
    // by index finds its entry in parameters.
    processor->setPlayHead (&playHead);
    processor->addListener (this);
    return true;
}

bool Instance::activate (double rate, std::uint32_t frames)
{
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero and negative ones. A frame count of 0 would also keep the loop in process from
    // advancing, since it steps by maxFrames.
    if (active || ! (rate > 0.0) || frames == 0 || frames > (std::uint32_t) std::numeric_limits<int>::max() / 2)
        return false;

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout->inputs));
    buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout->outputs));

    // The processor may refuse the layout. Nothing of the instance has been changed at this point,
    // so it simply stays inactive and the host may choose another layout.
    if (! processor->setBusesLayout (buses))
        return false;

    sampleRate = rate;
    maxFrames = (int) frames;
    channels = juce::jmax (layout->inputs, layout->outputs);
    // Everything process needs is allocated here, on the main thread, at the largest size one
    // piece can have. The audio thread then works inside this buffer.
    scratch.setSize (channels, maxFrames);
    midi.ensureSize (256);

    // The details are set before prepareToPlay, so that the processor already reads the new rate
    // and block size from its own getters while it prepares. active turns true last, once process
    // can really run.
    processor->setRateAndBufferSizeDetails (rate, maxFrames);
    processor->prepareToPlay (rate, maxFrames);
    active = true;
    return true;
}

void Instance::deactivate()
{
    // A call without a matching activate returns here, so releaseResources runs once per
    // activation.
    if (! active)
        return;

    active = false;
    processor->releaseResources();
}

// The pointers returned are to static tables and stay valid for the life of the module. An unknown
// ID gives null, which is CLAP's way of saying "not supported". The three editor-related
// extensions need a processor, so they are not offered before init.
const void* Instance::getExtension (const char* id) const
{
    const auto is = [id] (const char* name)
    { return std::strcmp (id, name) == 0; };

    if (is (clap::extAudioPorts))
        return &calls::audioPorts;
    if (is (clap::extAudioPortsConfig))
        return &calls::audioPortsConfig;
    if (is (clap::extParams))
        return &calls::params;
    if (is (clap::extState))
        return &calls::state;
    if (is (clap::extLatency))
        return &calls::latency;
    if (is (clap::extTail))
        return &calls::tail;
    if (is (clap::extRender))
        return &calls::render;

    // A host that cannot run JUCE's messages on its main thread gets the editor too: it then
    // lives on the module's own message thread.
    const auto canShowEditor = processor != nullptr && processor->hasEditor();

    if (is (clap::extGui) && canShowEditor)
        return &calls::gui;
    if (is (clap::extTimerSupport) && canShowEditor)
        return &calls::timers;
    if (is (clap::extPosixFdSupport) && canShowEditor)
        return &calls::fds;

    return nullptr;
}

// Runs on the host's main thread some time after audioProcessorChanged asked for it. Each flag is
// cleared before the host is told, so a change that arrives during the notification raises it
// again and is not lost.
void Instance::onMainThread()
{
    if (stateDirty.exchange (false) && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (host);

    if (textsChanged.exchange (false) && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, clap::paramRescanText | clap::paramRescanValues);

    if (latencyChanged.exchange (false))
    {
        // A latency change takes effect through a restart when the plug-in is active.
        if (active)
            host->requestRestart (host);
        else if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }
}

//==============================================================================
bool Instance::portInfo (std::uint32_t index, bool isInput, clap::AudioPortInfo& info) const
{
    if (index != 0)
        return false;

    const auto count = isInput ? layout->inputs : layout->outputs;
    info = {};
    // The input port has ID 0 and the output port ID 1. With equal channel counts each names the
    // other as its in-place partner, so the host may pass one buffer for both. For mono to stereo
    // there is no partner. process copes with shared buffers because it copies the input to
    // scratch before it writes any output.
    info.id = isInput ? 0 : 1;
    copyText (info.name, sizeof (info.name), isInput ? "Input" : "Output");
    info.flags = clap::audioPortIsMain;
    info.channelCount = (std::uint32_t) count;
    info.portType = portTypeFor (count);
    info.inPlacePair = layout->inputs == layout->outputs ? (isInput ? 1 : 0) : clap::invalidId;
    return true;
}

bool Instance::layoutInfo (std::uint32_t index, clap::AudioPortsConfig& config) const
{
    if (index >= std::size (portsLayouts))
        return false;

    const auto& l = portsLayouts[index];
    config = {};
    config.id = l.id;
    copyText (config.name, sizeof (config.name), l.name);
    config.inputPortCount = 1;
    config.outputPortCount = 1;
    config.hasMainInput = true;
    config.mainInputChannelCount = (std::uint32_t) l.inputs;
    config.mainInputPortType = portTypeFor (l.inputs);
    config.hasMainOutput = true;
    config.mainOutputChannelCount = (std::uint32_t) l.outputs;
    config.mainOutputPortType = portTypeFor (l.outputs);
    return true;
}

// Records a layout for the next activation; activate is what applies it to the processor. It is
// refused while active because scratch and channels were sized for the current layout. The
// processor is asked here already, so the host hears at once about one it does not support, and
// the previous choice then stays.
bool Instance::selectLayout (clap::Id id)
{
    if (active)
        return false;

    for (const auto& l : portsLayouts)
    {
        if (l.id != id)
            continue;

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.inputs));
        buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.outputs));

        if (! processor->checkBusesLayoutSupported (buses))
            return false;

        layout = &l;
        return true;
    }

    return false;
}

//==============================================================================
const ParameterMapping* Instance::findParameter (clap::Id id) const
{
    // Entries are pairs of ID and index. Searching for the ID with the smallest possible index
    // lands on the first entry whose ID is not below it, and the check afterwards tells a match
    // from the next larger ID or the end. For IDs 5 and 9, a search for 7 stops at 9 and gives
    // null.
    const auto found = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, std::numeric_limits<int>::min()));
    return found != byId.end() && found->first == id ? &parameters[(size_t) found->second] : nullptr;
}

bool Instance::parameterInfo (std::uint32_t index, clap::ParamInfo& info) const
{
    if (index >= parameters.size())
        return false;

    const auto& m = parameters[index];
    info = {};
    info.id = m.id;
    // Starts from "automatable" and takes that away again below for a parameter that says it is
    // not. The stepped flag and the maximum both come from lastStep, so they cannot disagree:
    // lastStep 4 gives a stepped range of 0 to 4, otherwise the range is 0 to 1.
    info.flags = clap::paramIsAutomatable | (m.lastStep > 0 ? clap::paramIsStepped : 0u);

    if (! m.parameter->isAutomatable())
        info.flags &= ~(std::uint32_t) clap::paramIsAutomatable;

    copyText (info.name, sizeof (info.name), m.parameter->getName ((int) sizeof (info.name) - 1));
    info.minValue = 0.0;
    info.maxValue = m.lastStep > 0 ? (double) m.lastStep : 1.0;
    info.defaultValue = m.toClap (m.parameter->getDefaultValue());
    return true;
}

bool Instance::parameterValue (clap::Id id, double& value) const
{
    if (auto* m = findParameter (id))
    {
        value = m->toClap (m->parameter->getValue());
        return true;
    }

    return false;
}

bool Instance::valueToText (clap::Id id, double value, char* buffer, std::uint32_t capacity) const
{
    auto* m = findParameter (id);

    // The check for 0 comes before the capacity - 1 below, which would otherwise ask the parameter
    // for a text of negative length.
    if (m == nullptr || capacity == 0)
        return false;

    const auto normalised = m->toNormalised (value);

    if (! normalised)
        return false;

    copyText (buffer, capacity, m->parameter->getText (*normalised, (int) capacity - 1));
    return true;
}

bool Instance::textToValue (clap::Id id, const char* text, double& value) const
{
    if (auto* m = findParameter (id))
    {
        // The parameter's own parser may return something outside 0 to 1 or not a number at all.
        // The latter is refused, because clamping cannot repair it; the rest is limited to the
        // range before it is converted to the host's scale.
        const auto normalised = m->parameter->getValueForText (juce::String::fromUTF8 (text));

        if (! std::isfinite (normalised))
            return false;

        value = m->toClap (juce::jlimit (0.0f, 1.0f, normalised));
        return true;
    }

    return false;
}

// Handles parameter values of the core event space and passes over every other event. The size is
// compared before the header is read as the larger structure, so a short event is not read past
// its end.
void Instance::applyEvent (const clap::EventHeader& event)
{
    if (event.spaceId != clap::coreEventSpace || event.type != clap::eventParamValue || event.size < sizeof (clap::EventParamValue))
        return;

    const auto& change = reinterpret_cast<const clap::EventParamValue&> (event);

    if (auto* m = findParameter (change.paramId))
        if (const auto normalised = m->toNormalised (change.value))
            m->parameter->setValue (*normalised);
}

// Exchanges parameter changes with the host outside process: incoming values first, then whatever
// the plug-in has waiting. The host may call it with no input or no output list.
void Instance::flush (const clap::InputEvents* in, const clap::OutputEvents* out)
{
    // While active the host flushes on its audio thread.
    const auto onAudioThread = active;
    // While inactive this is the main thread, so the flag becomes false and changes made here may
    // still request a flush. The earlier value comes back on every way out.
    const juce::ScopedValueSetter<bool> audioCall (insideAudioCall, onAudioThread);

    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        // Also needed for the listener call below: it reaches this instance as
        // audioProcessorParameterChanged, and without the scope every value from the host would be
        // queued and sent straight back to it.
        const HostChangeScope scope;

        for (std::uint32_t i = 0, n = in->size (in); i < n; ++i)
        {
            if (auto* event = in->get (in, i))
            {
                applyEvent (*event);

                // Off the audio thread the editor's controls can follow at once.
                if (! onAudioThread && event->type == clap::eventParamValue && event->size >= sizeof (clap::EventParamValue))
                    if (auto* m = findParameter (reinterpret_cast<const clap::EventParamValue*> (event)->paramId))
                        m->parameter->sendValueChangedMessageToListeners (m->parameter->getValue());
            }
        }
    }

    sendChanges (out);
}

// Called at the end of process and of flush, so the FIFO has one reader at a time. All events
// carry time 0, since the changes come from outside the audio stream and have no sample position.
void Instance::sendChanges (const clap::OutputEvents* out)
{
    // Returning before the drain leaves the changes in the FIFO, so they go out with the next call
    // that has an output list.
    if (out == nullptr || out->tryPush == nullptr)
        return;

    const auto pushValue = [out, this] (int index, float value)
    {
        clap::EventParamValue event {};
        event.header = { (std::uint32_t) sizeof (event), 0, clap::coreEventSpace, clap::eventParamValue, 0 };
        event.paramId = parameters[(size_t) index].id;
        // In CLAP -1 is the wildcard for note, port, channel and key: the value applies to the
        // parameter as a whole, not to a single voice.
        event.noteId = -1;
        event.portIndex = -1;
        event.channel = -1;
        event.key = -1;
        event.value = parameters[(size_t) index].toClap (value);
        out->tryPush (out, &event.header);
    };

    const auto lost = outgoing.drain ([&] (const OutgoingChanges::Change& change)
                                      {
        // The index came from the processor, and it is used on two tables below, so it is checked
        // once for all kinds of change.
        if (change.index < 0 || change.index >= (int) parameters.size())
            return;

        if (change.kind == OutgoingChanges::Kind::value)
        {
            pushValue (change.index, change.value);
            return;
        }

        clap::EventParamGesture event {};
        const auto type = change.kind == OutgoingChanges::Kind::gestureBegin ? clap::eventParamGestureBegin : clap::eventParamGestureEnd;
        event.header = { (std::uint32_t) sizeof (event), 0, clap::coreEventSpace, type, 0 };
        event.paramId = parameters[(size_t) change.index].id;
        out->tryPush (out, &event.header); });

    // After an overflow it is not known which parameters were affected, so the host gets the
    // current value of each. These follow the drained changes, so the newest value is the last one
    // the host sees for a parameter.
    if (lost)
        for (int i = 0; i < (int) parameters.size(); ++i)
            pushValue (i, parameters[(size_t) i].parameter->getValue());
}

// The common end of the three parameter callbacks. A change the wrapper itself is making is
// dropped, so the host does not hear its own values back. Anything else is queued, and outside an
// audio call the host is asked to fetch it through flush, which matters while it is not
// processing.
void Instance::changedByPlugin (OutgoingChanges::Kind kind, int index, float value)
{
    if (applyingHostChange)
        return;

    outgoing.push (kind, index, value);

    // Inside process the changes go out at the end of the block anyway.
    if (! insideAudioCall && hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush (host);
}

void Instance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    changedByPlugin (OutgoingChanges::Kind::value, index, value);
}

void Instance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    changedByPlugin (OutgoingChanges::Kind::gestureBegin, index, 0.0f);
}

void Instance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    changedByPlugin (OutgoingChanges::Kind::gestureEnd, index, 0.0f);
}

// May be called on any thread, so it records what changed and leaves the telling to onMainThread.
// The flags are raised before the callback is requested; the other way round the host could call
// back before there was anything to find.
void Instance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (applyingHostChange)
        return;

    if (details.nonParameterStateChanged || details.programChanged)
        stateDirty = true;
    if (details.parameterInfoChanged)
        textsChanged = true;
    if (details.latencyChanged)
        latencyChanged = true;

    host->requestCallback (host);
}

//==============================================================================
std::int32_t Instance::process (const clap::Process& p)
{
    if (! active)
        return clap::processError;

    const juce::ScopedValueSetter<bool> audioCall (insideAudioCall, true);
    playHead.setTransport (p.transport, sampleRate);

    const auto* input = p.audioInputsCount > 0 && p.audioInputs != nullptr ? p.audioInputs : nullptr;
    const auto* output = p.audioOutputsCount > 0 && p.audioOutputs != nullptr ? p.audioOutputs : nullptr;
    // The number of channels that both the host and the layout have. It becomes 0 when there is no
    // port or no 32-bit data; the copy loops then skip the host's side, and the processor is fed
    // silence.
    const auto inputChannels = input != nullptr && input->data32 != nullptr ? juce::jmin ((int) input->channelCount, layout->inputs) : 0;
    const auto outputChannels = output != nullptr && output->data32 != nullptr ? juce::jmin ((int) output->channelCount, layout->outputs) : 0;
    const auto totalFrames = (int) juce::jmin (p.framesCount, (std::uint32_t) std::numeric_limits<int>::max());

    const auto* events = p.inEvents;
    const auto numEvents = events != nullptr && events->size != nullptr && events->get != nullptr ? events->size (events) : 0u;
    // Lives outside the piece loop: the events form one list for the whole block, and each piece
    // carries on where the last one stopped.
    std::uint32_t nextEvent = 0;

    // A block longer than the host said it would send goes through in pieces of that size.
    for (int chunkStart = 0; chunkStart < totalFrames; chunkStart += maxFrames)
    {
        // With maxFrames 512 and a block of 1200 frames the pieces are 512, 512 and 176.
        const auto frames = juce::jmin (maxFrames, totalFrames - chunkStart);

        for (int ch = 0; ch < channels; ++ch)
        {
            // Channels without input are cleared and not left alone, because scratch still holds
            // the output of the previous piece. That is the usual case for the second channel of
            // mono to stereo.
            if (ch < inputChannels && input->data32[ch] != nullptr)
                scratch.copyFrom (ch, 0, input->data32[ch] + chunkStart, frames);
            else
                scratch.clear (ch, 0, frames);
        }

        // Each parameter change lands on its own sample: the block is split at every event.
        int position = 0;

        {
            const HostChangeScope scope;

            for (; nextEvent < numEvents; ++nextEvent)
            {
                const auto* event = events->get (events, nextEvent);

                if (event == nullptr)
                    continue;

                // Event times count from the start of the block, so the piece's start is taken
                // off. An event at 600 with pieces of 512 gives 600 for the first, which is past
                // its end, so the loop stops there; for the second it gives 88. Frames 0 to 88 are
                // processed with the old value and 88 to 512 with the new one.
                const auto time = (std::int64_t) event->time - chunkStart;

                if (time >= frames && chunkStart + frames < totalFrames)
                    break; // belongs to a later piece

                // Keeps the split inside what is left of the piece. An event that comes earlier
                // than one already handled is applied at the current position, since finished
                // audio cannot be redone. One past the end of the whole block is applied at the
                // end of the last piece.
                const auto at = (int) juce::jlimit ((std::int64_t) position, (std::int64_t) frames, time);

                // Events at the same time as the previous one need no segment between them, so a
                // group of changes on one sample takes effect together.
                if (at > position)
                {
                    processSegment (position, at - position);
                    position = at;
                }

                applyEvent (*event);
            }
        }

        // The stretch after the last event, or the whole piece when there was none.
        if (frames > position)
            processSegment (position, frames - position);

        for (int ch = 0; ch < outputChannels; ++ch)
            if (output->data32[ch] != nullptr)
                juce::FloatVectorOperations::copy (output->data32[ch] + chunkStart, scratch.getReadPointer (ch), frames);
    }

    // No output channel is held constant over the block, whatever the host left in the mask.
    for (std::uint32_t b = 0; p.audioOutputs != nullptr && b < p.audioOutputsCount; ++b)
        p.audioOutputs[b].constantMask = 0;

    // Channels past the layout are silent.
    if (output != nullptr && output->data32 != nullptr)
        for (int ch = outputChannels; ch < (int) output->channelCount; ++ch)
            if (output->data32[ch] != nullptr)
                juce::FloatVectorOperations::clear (output->data32[ch], totalFrames);

    // Sent after the audio so that changes reported during the block are included.
    sendChanges (p.outEvents);
    playHead.setTransport (nullptr, sampleRate);
    return clap::processContinue;
}

void Instance::processSegment (int start, int length)
{
    // The buffer only points into the scratch channels: nothing is allocated.
    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), channels, start, length);

    // A suspended processor must not be called; clearing the block gives silence in place of the
    // dry input that scratch holds.
    if (processor->isSuspended())
        block.clear();
    else
        processor->processBlock (block, midi);

    // Whatever the processor wrote into the MIDI buffer is dropped, so it does not turn up as
    // input of the next segment.
    midi.clear();
}

//==============================================================================
bool Instance::saveState (const clap::OutputStream& stream)
{
    if (stream.write == nullptr)
        return false;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    auto* bytes = static_cast<const char*> (data.getData());
    size_t written = 0;

    // A stream may take fewer bytes than offered, so the rest is offered again: 10000 bytes to a
    // host that takes 4096 at a time go in steps of 4096, 4096 and 1808. Zero or a negative count
    // ends in failure, since retrying might never finish.
    while (written < data.getSize())
    {
        const auto n = stream.write (&stream, bytes + written, (std::uint64_t) (data.getSize() - written));

        if (n <= 0)
            return false;

        written += (size_t) n;
    }

    return true;
}

// Collects the whole stream before the processor sees any of it, so a stream that breaks off
// halfway leaves the current state untouched.
bool Instance::loadState (const clap::InputStream& stream)
{
    if (stream.read == nullptr)
        return false;

    // A host state is a few kilobytes; anything past this cap is not ours.
    constexpr size_t limit = 16 * 1024 * 1024;
    juce::MemoryOutputStream data;
    char chunk[4096];

    for (;;)
    {
        const auto n = stream.read (&stream, chunk, sizeof (chunk));

        // An error, or more bytes than there was room for, is a broken stream: nothing of it is
        // trusted, and the state stays as it was.
        if (n < 0 || n > (std::int64_t) sizeof (chunk) || data.getDataSize() + (size_t) n > limit)
            return false;

        if (n == 0)
            break;

        data.write (chunk, (size_t) n);
    }

    auto accepted = true;

    {
        // The host asks for the new values itself once the state is in.
        const HostChangeScope scope;

        // A processor that implements StateRestorer can say whether it took the data.
        // setStateInformation returns nothing, so that path counts as accepted.
        if (auto* restorer = dynamic_cast<StateRestorer*> (processor.get()))
            accepted = restorer->restoreState (data.getData(), data.getDataSize());
        else
            processor->setStateInformation (data.getData(), (int) data.getDataSize());
    }

    if (! accepted)
        return false;

    // Sent for an accepted state alone. The scope above kept the individual changes from the
    // queue, so this is how the host learns that its copies of the values are out of date.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, clap::paramRescanValues);

    return true;
}

std::uint32_t Instance::tail() const
{
    const auto seconds = processor->getTailLengthSeconds();

    // The negated comparison also catches a tail that is not a number.
    if (! (seconds > 0.0))
        return 0;

    const auto samples = seconds * sampleRate;
    // The comparison in double comes before the cast, since an infinite or very long tail would
    // not fit 32 bits. Rounding up keeps the last partial sample: 0.5 s at 48000 Hz gives 24000,
    // and 0.00001 s at 44100 Hz gives 1, not 0.
    return samples >= (double) clap::infiniteTail ? clap::infiniteTail : (std::uint32_t) std::ceil (samples);
}

bool Instance::setRenderMode (std::int32_t mode)
{
    if (mode != clap::renderRealtime && mode != clap::renderOffline)
        return false;

    processor->setNonRealtime (mode == clap::renderOffline);
    return true;
}

//==============================================================================
bool Instance::guiSupported (const char* api, bool isFloating) const
{
    return api != nullptr && std::strcmp (api, clap::windowApiX11) == 0 && ! isFloating;
}

bool Instance::createGui (const char* api, bool isFloating)
{
    if (editor != nullptr || ! guiSupported (api, isFloating) || ! processor->hasEditor())
        return false;

    // The editor is made and lives on JUCE's message thread: the host's from here on when it
    // can drive it, the module's own otherwise.
    std::unique_ptr<juce::SharedResourcePointer<HostDrivenMessages>> loop;

    // Makes the host's main thread the message thread before the editor is built, so the call
    // below runs directly. EditorHost takes its own share, which keeps the arrangement when this
    // one ends with the function. If no editor comes, this was the last share and the module's
    // thread starts again.
    if (hostDrivesMessages())
        loop = std::make_unique<juce::SharedResourcePointer<HostDrivenMessages>>();

    return onMessageThread ([this]
                            {
        editor.reset (processor->createEditorIfNeeded());

        if (editor == nullptr)
            return false;

        editorHost = std::make_unique<EditorHost> (*this, *editor);
        return true; });
}

// Also called by the destructor, and does nothing without an editor.
void Instance::destroyGui()
{
    if (editor == nullptr)
        return;

    // EditorHost's share ends in the middle of the teardown below. This one holds the arrangement
    // until the editor is gone too; without it the module's message thread could resume while the
    // editor is still being deleted on this one.
    std::unique_ptr<juce::SharedResourcePointer<HostDrivenMessages>> loop;

    if (hostDrivesMessages())
        loop = std::make_unique<juce::SharedResourcePointer<HostDrivenMessages>>();

    onMessageThread ([this]
                     {
        // The order matters. EditorHost refers to the editor and listens to it, so it goes first.
        // The processor then has to forget its active editor before that is deleted, as JUCE
        // requires.
        editorHost.reset();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        return true; });
}

bool Instance::guiSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    width = (std::uint32_t) editor->getWidth();
    height = (std::uint32_t) editor->getHeight();
    return true;
}

bool Instance::guiCanResize() const { return editor != nullptr && editor->isResizable(); }

bool Instance::guiResizeHints (clap::GuiResizeHints& hints) const
{
    if (! guiCanResize())
        return false;

    hints = {};
    hints.canResizeHorizontally = true;
    hints.canResizeVertically = true;

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto ratio = constrainer->getFixedAspectRatio();

        if (ratio > 0.0)
        {
            hints.preserveAspectRatio = true;
            // The ABI wants the ratio as two whole numbers, so it is scaled by 10000: a ratio of
            // 1.5 becomes 15000 to 10000. A constrainer without a fixed ratio returns 0, and the
            // hints then leave both sides free.
            hints.aspectRatioWidth = (std::uint32_t) juce::roundToInt (ratio * 10000.0);
            hints.aspectRatioHeight = 10000;
        }
    }

    return true;
}

// Turns a size the host proposes into the nearest one the editor's constrainer allows, without
// resizing anything. setGuiSize uses it as well, so the host gets the same answer from both.
bool Instance::adjustGuiSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (! guiCanResize())
        return false;

    // The cap of 32768 is applied while the numbers are still unsigned, so a very large request
    // does not turn negative in the cast to int.
    auto bounds = juce::Rectangle<int> ((int) juce::jmin (width, 1u << 15), (int) juce::jmin (height, 1u << 15));

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto current = editor->getBounds();
        // The last four arguments say which edges move: not the top or left, but the bottom and
        // right. With a fixed aspect ratio the constrainer uses the current bounds to judge which
        // side was dragged.
        constrainer->checkBounds (bounds, current, juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false, false, true, true);
    }

    width = (std::uint32_t) bounds.getWidth();
    height = (std::uint32_t) bounds.getHeight();
    return true;
}

bool Instance::setGuiSize (std::uint32_t width, std::uint32_t height)
{
    if (editorHost == nullptr)
        return false;

    auto w = width, h = height;

    if (guiCanResize())
        adjustGuiSize (w, h);

    editorHost->setSize ((int) w, (int) h);
    return true;
}

bool Instance::setGuiParent (const clap::Window* window)
{
    return editorHost != nullptr && window != nullptr && window->api != nullptr
           && std::strcmp (window->api, clap::windowApiX11) == 0 && editorHost->setParent (window->x11);
}

bool Instance::showGui (bool shouldShow)
{
    if (editor == nullptr)
        return false;

    editor->setVisible (shouldShow);
    return true;
}

//==============================================================================
EditorHost::EditorHost (Instance& ownerToUse, juce::AudioProcessorEditor& editorToShow)
    : editor (editorToShow)
    , owner (ownerToUse)
{
    editor.setOpaque (true);
    editor.addComponentListener (this);

    // Taken on the message thread, before any descriptor or timer is registered, so that the first
    // call from the host already finds something to dispatch to.
    if (owner.hostDrivesMessages())
        eventLoop = std::make_unique<juce::SharedResourcePointer<HostDrivenMessages>>();

    // Descriptors are preferred when both are offered, because the host then wakes up when there
    // is something to do. The listener is added before the first refresh, so a descriptor that
    // JUCE opens later is picked up as well.
    if (owner.hostFds != nullptr)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        refreshFds();
    }
    else if (owner.hostTimers != nullptr)
    {
        // Without file descriptors, JUCE's queue is emptied about sixty times a second.
        if (! owner.hostTimers->registerTimer (owner.host, 16, &timerId))
            timerId = clap::invalidId;
    }
}

// Cuts the connections before the window goes: first the size listener, then the descriptors or
// the timer. eventLoop is a member and is released after this body, so the host still owns the
// messages while the editor leaves the desktop.
EditorHost::~EditorHost()
{
    editor.removeComponentListener (this);

    if (owner.hostFds != nullptr)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        forgetFds();
    }

    // The ID is valid only after a successful registration, which also implies that hostTimers is
    // not null.
    if (timerId != clap::invalidId)
        owner.hostTimers->unregisterTimer (owner.host, timerId);

    if (editor.isOnDesktop())
        editor.removeFromDesktop();
}

// JUCE reports that its set of descriptors changed but not how, so all of them are given back and
// the current set is registered anew. A descriptor the host refuses is not recorded and so is not
// unregistered later.
void EditorHost::refreshFds()
{
    forgetFds();

    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (owner.hostFds->registerFd (owner.host, fd, clap::fdRead | clap::fdError))
            registeredFds.push_back (fd);
}

void EditorHost::forgetFds()
{
    for (const auto fd : registeredFds)
        owner.hostFds->unregisterFd (owner.host, fd);

    registeredFds.clear();
}

void EditorHost::onFd (int fd)
{
    if (eventLoop != nullptr)
        (*eventLoop)->dispatchFd (fd);
}

bool EditorHost::setParent (unsigned long window)
{
    if (window == 0)
        return false;

    // Hidden while it gets its native window inside the host's, so it first appears already
    // embedded. The style flags of 0 ask for a plain window without title bar or border.
    editor.setVisible (false);
    editor.addToDesktop (0, (void*) (juce::pointer_sized_uint) window);
    editor.setVisible (true);
    return editor.isOnDesktop();
}

void EditorHost::setSize (int width, int height)
{
    // setSize calls componentMovedOrResized before it returns. The flag keeps that from asking the
    // host for the size it has just set, which could set off an endless exchange of resizes.
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
    editor.setSize (juce::jmax (1, width), juce::jmax (1, height));
}

void EditorHost::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A size the editor chose itself (its resize corner, its zoom) goes to the host's window.
    if (wasResized && ! resizingFromHost && owner.hostGui != nullptr && owner.hostGui->requestResize != nullptr)
        owner.hostGui->requestResize (owner.host, (std::uint32_t) editor.getWidth(), (std::uint32_t) editor.getHeight());
}

//==============================================================================
const char* const features[] = { "audio-effect", "distortion", "equalizer", "reverb", "stereo", "mono", nullptr };

// Its fields are listed in the ABI's order. The address serves as an identity too: every instance
// points to this one object and processorOf compares against it.
const clap::PluginDescriptor descriptor {
    clap::abiVersion,
    "com.Nemrith.Quelvo",
    "Quelvo",
    "Nemrith",
    "",
    "",
    "",
    JucePlugin_VersionString,
    "Drive, tremolo and vibrato, noise and rattle voices and three convolution paths",
    features,
};

// There is one plug-in, so the count is 1 and just index 0 has a descriptor.
const clap::PluginFactory factory {
    [] (const clap::PluginFactory*)
    { return 1u; },
    [] (const clap::PluginFactory*, std::uint32_t index)
    { return index == 0 ? &descriptor : nullptr; },
    [] (const clap::PluginFactory*, const clap::Host* host, const char* pluginId)
    { return createPlugin (host, pluginId); },
};

// Balances the entry point's init and deinit calls, which a host may make more than once for the
// same module.
int initCount = 0;
} // namespace

const clap::PluginDescriptor& pluginDescriptor() { return descriptor; }

const clap::Plugin* createPlugin (const clap::Host* host, const char* pluginId)
{
    // A host may ask for any ID, so one that does not match gets null and no instance is made.
    if (pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0)
        return nullptr;

    return createPlugin (host, []
                         { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); });
}

// Makes an instance around any processor; the overload above uses it with the plug-in's own. The
// host functions checked here are the ones the wrapper later calls without a test, so a host that
// lacks one is refused at the start.
const clap::Plugin* createPlugin (const clap::Host* host, ProcessorMaker makeProcessor)
{
    if (host == nullptr || makeProcessor == nullptr || ! clap::isCompatible (host->clapVersion)
        || host->getExtension == nullptr || host->requestCallback == nullptr || host->requestRestart == nullptr)
        return nullptr;

    // The caller owns the result and gives it back through the structure's destroy function. The
    // processor is not made yet; that happens in init.
    return (new Instance (host, makeProcessor))->getPlugin();
}

juce::AudioProcessor* processorOf (const clap::Plugin* plugin)
{
    // The descriptor's address is checked before pluginData is interpreted, so a plug-in from
    // another module gives null. So does one of ours before init has made the processor.
    return plugin != nullptr && plugin->desc == &descriptor ? Instance::of (plugin).getProcessor() : nullptr;
}
} // namespace quelvo::clapformat

//==============================================================================
extern "C" __attribute__ ((visibility ("default"))) const clap::PluginEntry clap_entry {
    clap::abiVersion,
    [] (const char*)
    {
        using namespace quelvo::clapformat;

        // Looks for an existing message manager on the first init, before any instance can create
        // one. Later it would find the module's own and take it for the host's.
        if (initCount++ == 0)
            hostRunsJuceMessages() = juce::MessageManager::getInstanceWithoutCreating() != nullptr;

        return true;
    },
    []
    {
        using namespace quelvo::clapformat;
        // Stops at 0, so a surplus deinit does not keep the next init from counting as the first.
        initCount = juce::jmax (0, initCount - 1);
    },
    [] (const char* factoryId) -> const void*
    {
        using namespace quelvo::clapformat;
        return factoryId != nullptr && std::strcmp (factoryId, clap::pluginFactoryId) == 0 ? &factory : nullptr;
    },
};
