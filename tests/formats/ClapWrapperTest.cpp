// The CLAP wrapper seen from a host in this process: what the plug-in tells the host of its own
// parameter changes and state, and its editor embedded in a window of the host's.
#include "formats/clap/ClapWrapper.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "support/BareProcessor.h"
#include "support/TestHelpers.h"

#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The module's entry point, reached here by linking; the fixture calls its init and deinit as a
// host would.
extern "C" const clap::PluginEntry clap_entry;

namespace
{
using namespace quelvo::clapformat;

/** A host that offers what a test asks for and records what the plug-in tells it. */
struct TestHost
{
    // The flags decide which main loop services getExtension admits to. The defaults offer timers
    // without descriptors.
    explicit TestHost (bool withTimers = true, bool withFds = false)
        : offerTimers (withTimers)
        , offerFds (withFds)
    {
        host.clapVersion = clap::abiVersion;
        // The callbacks find their way back through this pointer, and the output list below holds
        // the same one, so the object must stay where it was built for as long as a plug-in uses
        // it.
        host.hostData = this;
        host.name = host.vendor = host.url = host.version = "";
        // The callbacks are plain function pointers in a C interface, so the lambdas capture
        // nothing and fetch the host through of().
        host.getExtension = [] (const clap::Host* h, const char* id) -> const void*
        {
            auto& self = of (h);
            // Identifiers are compared by their characters, since the plug-in may pass a pointer
            // to its own copy of the string.
            const auto is = [id] (const char* name)
            { return std::strcmp (id, name) == 0; };

            if (is (clap::extParams))
                return &self.params;
            if (is (clap::extState))
                return &self.state;
            if (is (clap::extGui))
                return &self.gui;
            if (is (clap::extTimerSupport) && self.offerTimers)
                return &self.timerSupport;
            if (is (clap::extPosixFdSupport) && self.offerFds)
                return &self.fdSupport;

            // A null pointer is how a CLAP host says that it does not support an extension, and a
            // withheld timer or descriptor service ends here too.
            return nullptr;
        };
        host.requestRestart = host.requestProcess = [] (const clap::Host*) {};
        // The request is only counted. The test itself calls onMainThread later, so it can look at
        // the state in between.
        host.requestCallback = [] (const clap::Host* h)
        { ++of (h).callbacks; };
    }

    static TestHost& of (const clap::Host* h) { return *static_cast<TestHost*> (h->hostData); }

    struct Event
    {
        std::uint16_t type;
        clap::Id id;
        double value;

        // Values pass between float and double and through the parameter's range, so they are
        // compared with a tolerance, while type and id must match exactly.
        bool operator== (const Event& other) const { return type == other.type && id == other.id && std::abs (value - other.value) < 1.0e-6; }
    };

    bool offerTimers, offerFds;
    clap::Host host {};
    // These are atomic because a request can come from a thread other than the test's, as when the
    // window thread changes a parameter.
    std::atomic<int> callbacks { 0 }, flushRequests { 0 }, markDirty { 0 };
    int resizeRequests = 0;
    std::uint32_t requestedWidth = 0, requestedHeight = 0;
    std::vector<clap::Id> timers;
    std::vector<int> fds;
    std::vector<Event> events;

    // Only the last entry, the flush request, is recorded; the other two calls are accepted and
    // ignored.
    const clap::HostParams params {
        [] (const clap::Host*, std::uint32_t) {},
        [] (const clap::Host*, clap::Id, std::uint32_t) {},
        [] (const clap::Host* h)
        { ++of (h).flushRequests; },
    };
    const clap::HostState state { [] (const clap::Host* h)
                                  { ++of (h).markDirty; } };
    // A resize request is recorded and granted, but the host does not answer with setSize. The
    // tests can therefore count the requests that come from the editor alone.
    const clap::HostGui gui {
        [] (const clap::Host*) {},
        [] (const clap::Host* h, std::uint32_t w, std::uint32_t hh)
        {
            auto& self = of (h);
            ++self.resizeRequests;
            self.requestedWidth = w;
            self.requestedHeight = hh;
            return true;
        },
        [] (const clap::Host*)
        { return false; },
        [] (const clap::Host*)
        { return false; },
        [] (const clap::Host*, bool) {},
    };
    // The period is ignored, because no timer runs here: the tests call onTimer themselves with
    // the recorded id. The first timer registered gets id 100.
    const clap::HostTimerSupport timerSupport {
        [] (const clap::Host* h, std::uint32_t, clap::Id* id)
        {
            *id = (clap::Id) of (h).timers.size() + 100;
            of (h).timers.push_back (*id);
            return true;
        },
        [] (const clap::Host* h, clap::Id id)
        {
            auto& t = of (h).timers;
            t.erase (std::remove (t.begin(), t.end(), id), t.end());
            return true;
        },
    };
    // The event flags are ignored, and the tests report a descriptor as readable by calling onFd
    // directly. Removing one takes it off the list, so an empty list after destroy shows that the
    // plug-in cleaned up.
    const clap::HostPosixFdSupport fdSupport {
        [] (const clap::Host* h, int fd, std::uint32_t)
        {
            of (h).fds.push_back (fd);
            return true;
        },
        [] (const clap::Host*, int, std::uint32_t)
        { return true; },
        [] (const clap::Host* h, int fd)
        {
            auto& f = of (h).fds;
            f.erase (std::remove (f.begin(), f.end(), fd), f.end());
            return true;
        },
    };

    // Parameter, type and value are copied out during the call, since an event belongs to the
    // plug-in and need not outlive it.
    const clap::OutputEvents out {
        this,
        [] (const clap::OutputEvents* list, const clap::EventHeader* e)
        {
            auto& self = *static_cast<TestHost*> (list->ctx);

            if (e->type == clap::eventParamValue)
            {
                const auto& v = *reinterpret_cast<const clap::EventParamValue*> (e);
                self.events.push_back ({ e->type, v.paramId, v.value });
            }
            else
            {
                // A gesture has no value, so 0 is stored, which is also what the expected lists
                // hold.
                self.events.push_back ({ e->type, reinterpret_cast<const clap::EventParamGesture*> (e)->paramId, 0.0 });
            }

            return true;
        },
    };

    // With a size of 0 there is no valid index, so the getter has nothing to return.
    const clap::InputEvents none {
        nullptr,
        [] (const clap::InputEvents*)
        { return 0u; },
        [] (const clap::InputEvents*, std::uint32_t) -> const clap::EventHeader*
        { return nullptr; },
    };
};

/** A process call on one main bus each way. */
clap::Process processCall (int frames, const clap::AudioBuffer& input, clap::AudioBuffer& output, const clap::InputEvents* in, const clap::OutputEvents& out)
{
    // The result only points at its arguments, so buffers and event lists must outlive it. Input
    // and output may be the same buffer for processing in place.
    clap::Process process {};
    process.framesCount = (std::uint32_t) frames;
    process.audioInputs = &input;
    process.audioOutputs = &output;
    process.audioInputsCount = process.audioOutputsCount = 1;
    process.inEvents = in;
    process.outEvents = &out;
    return process;
}

/** One plug-in instance, destroyed with the test. */
struct PluginFixture
{
    // Without a maker the plug-in is created by its identifier, as the real effect; with one,
    // around the processor the test supplies. The plug-in keeps using the host it is given, so a
    // test declares the host before the fixture and thereby destroys it afterwards.
    PluginFixture (TestHost& host, ProcessorMaker maker = nullptr)
    {
        // The entry has to be initialised before a plug-in is created.
        clap_entry.init ("");
        plugin = maker != nullptr ? createPlugin (&host.host, maker) : createPlugin (&host.host, "com.Nemrith.Quelvo");

        // After a failed init the plug-in still exists, so the pointer is kept and the destructor
        // destroys it.
        if (plugin != nullptr && ! plugin->init (plugin))
            ADD_FAILURE() << "init failed";
    }

    ~PluginFixture()
    {
        if (plugin != nullptr)
            plugin->destroy (plugin);

        // This comes after the plug-in is gone. Tests with several fixtures call init and deinit
        // several times, one pair per fixture, while other instances are still alive.
        clap_entry.deinit();
    }

    // The cast is unchecked, so Extension has to be the type that belongs to id. An extension the
    // plug-in does not offer comes back as null.
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->getExtension (plugin, id));
    }

    const clap::Plugin* plugin = nullptr;
};

TEST (ClapWrapper, SendsThePluginsOwnChangesWithTheirGestures)
{
    TestHost host;
    PluginFixture fixture (host);
    ASSERT_NE (fixture.plugin, nullptr);
    auto* processor = processorOf (fixture.plugin);
    ASSERT_NE (processor, nullptr);
    auto* params = fixture.extension<clap::PluginParams> (clap::extParams);
    auto& drive = *processor->getParameters()[0];
    const auto driveId = clapIdFor ("Drive");

    // A change made inside the plug-in while it is not active: the host is asked to flush.
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (0.3f);
    drive.endChangeGesture();
    // The begin, the value and the end may each ask for a flush, so only a minimum is required.
    EXPECT_GE (host.flushRequests.load(), 1);
    params->flush (fixture.plugin, &host.none, &host.out);

    const std::vector<TestHost::Event> gesture {
        { clap::eventParamGestureBegin, driveId, 0.0 },
        { clap::eventParamValue, driveId, (double) 0.3f },
        { clap::eventParamGestureEnd, driveId, 0.0 },
    };
    // The order counts as well: a host needs the begin before the value and the end after it to
    // record one gesture.
    EXPECT_EQ (host.events, gesture);

    // While active the next block carries it; a stepped parameter arrives in whole steps.
    ASSERT_TRUE (fixture.plugin->activate (fixture.plugin, 44100.0, 1, 256));
    host.events.clear();
    // The parameter is set to 1.0 on its normalised scale but must arrive as 2.0, the plain value
    // a host works with.
    auto& pitch = *processor->getParameters()[21];
    pitch.setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> audio (2, 256);
    audio.clear();
    float* channels[] = { audio.getWritePointer (0), audio.getWritePointer (1) };
    // The same buffer serves as input and output, so this block is processed in place.
    clap::AudioBuffer buffers { channels, nullptr, 2, 0, 0 };
    auto process = processCall (256, buffers, buffers, &host.none, host.out);
    EXPECT_EQ (fixture.plugin->process (fixture.plugin, &process), (std::int32_t) clap::processContinue);
    // No gesture was opened for this change, so the value event stands alone.
    EXPECT_EQ (host.events, (std::vector<TestHost::Event> { { clap::eventParamValue, clapIdFor ("Pitch"), 2.0 } }));

    // More changes than the queue holds: the host then gets every current value again.
    host.events.clear();

    // No block runs in between, so nothing is taken out of the queue. The last of the 3000 values
    // is 2999 % 100 / 100 = 0.99.
    for (int i = 0; i < 3000; ++i)
        drive.setValueNotifyingHost ((float) (i % 100) / 100.0f);

    fixture.plugin->process (fixture.plugin, &process);
    ASSERT_GE (host.events.size(), 22u);
    // The complete set of values ends the list, in parameter order, and events from before it may
    // precede it. Counting back from the end by the number of parameters finds the set's first
    // entry, Drive at 0.99, while the last entry is Pitch, still at 2.
    const auto params22 = (int) processor->getParameters().size();
    EXPECT_EQ (host.events.back(), (TestHost::Event { clap::eventParamValue, clapIdFor ("Pitch"), 2.0 }));
    EXPECT_EQ (host.events[host.events.size() - (size_t) params22], (TestHost::Event { clap::eventParamValue, driveId, (double) 0.99f }));
    fixture.plugin->deactivate (fixture.plugin);

    // A change of the plug-in's other state reaches the host on its main thread.
    host.callbacks = 0;
    // The counter was cleared just before, so earlier callback requests do not count. The host's
    // markDirty belongs on its main thread, so the change may at first only ask for a callback,
    // and onMainThread then passes it on.
    processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
    EXPECT_EQ (host.callbacks.load(), 1);
    EXPECT_EQ (host.markDirty.load(), 0);
    fixture.plugin->onMainThread (fixture.plugin);
    EXPECT_EQ (host.markDirty.load(), 1);
}

/** A host's input stream over some bytes, answering each read the way a case asks. */
struct ScriptedStream
{
    enum class Kind
    {
        whole, // as much as asked, up to the end
        byteByByte,
        overlong, // the bytes asked for, but it claims more than were asked for
        failsHalfway, // an error after half the bytes
        endless // never reaches an end
    };

    ScriptedStream (const juce::MemoryBlock& b, Kind k)
        : bytes (b)
        , kind (k)
    {
        stream.ctx = this;
        stream.read = [] (const clap::InputStream* s, void* buffer, std::uint64_t size) -> std::int64_t
        { return static_cast<ScriptedStream*> (s->ctx)->read (static_cast<char*> (buffer), (size_t) size); };
    }

    // Follows the CLAP convention: a positive result is the number of bytes delivered, 0 the end
    // and -1 an error.
    std::int64_t read (char* buffer, size_t size)
    {
        ++reads;

        // Handled first because it ignores the bytes and the position. A loader only gets out of
        // this stream through a limit of its own.
        if (kind == Kind::endless)
        {
            std::memset (buffer, 'x', size);
            return (std::int64_t) size;
        }

        // The check comes before the copy. With 100 bytes, a reader asking for 10 at a time gets
        // 50 and then the error, while one asking for all of them gets 100 and meets the error
        // where the end should be.
        if (kind == Kind::failsHalfway && position >= bytes.getSize() / 2)
            return -1;

        // The position only grows by what was left or less, so this subtraction cannot fall below
        // zero.
        const auto left = bytes.getSize() - position;
        const auto n = std::min (kind == Kind::byteByByte ? (size_t) 1 : size, left);
        if (n > 0) // an empty block has no data to copy from
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, n);
        position += n;
        // Only n bytes were written, so the buffer is not overrun; the false claim is in the
        // result alone. At the end this kind returns 0 like the others.
        return kind == Kind::overlong && n > 0 ? (std::int64_t) (size * 3) : (std::int64_t) n;
    }

    // Held by reference, so the block must outlive the stream.
    const juce::MemoryBlock& bytes;
    Kind kind;
    size_t position = 0;
    int reads = 0;
    clap::InputStream stream {};
};

TEST (ClapWrapper, StateLoadsOnlyFromAWholeStreamOfItsOwnState)
{
    TestHost host;
    PluginFixture source (host), target (host);
    auto* targetState = target.extension<clap::PluginState> (clap::extState);
    ASSERT_NE (targetState, nullptr);

    // A state that differs from the target's own, so that a load shows.
    auto& sourceDrive = *processorOf (source.plugin)->getParameters()[0];
    auto& targetDrive = *processorOf (target.plugin)->getParameters()[0];
    sourceDrive.setValueNotifyingHost (0.8f);
    targetDrive.setValueNotifyingHost (0.2f);
    juce::MemoryBlock saved;
    // The state is taken straight from the processor, so the test depends on the wrapper's load
    // but not on its save.
    processorOf (source.plugin)->getStateInformation (saved);

    // The garbage has the size of a real state, so its length alone cannot give it away.
    juce::MemoryBlock garbage (saved.getSize());
    juce::Random random (99);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    juce::MemoryBlock anotherProducts;
    // This block has JUCE's own binary XML format but a foreign root tag, so it can be told apart
    // only by looking at its content.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER_SETTINGS"), anotherProducts);

    using Kind = ScriptedStream::Kind;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Kind kind;
        bool loads;
    };

    const Case cases[] = {
        { "whole", saved, Kind::whole, true },
        { "byte by byte", saved, Kind::byteByByte, true },
        { "claims more than asked", saved, Kind::overlong, false },
        { "fails halfway", saved, Kind::failsHalfway, false },
        { "endless", saved, Kind::endless, false },
        { "empty", {}, Kind::whole, false },
        { "cut in half", juce::MemoryBlock (saved.getData(), saved.getSize() / 2), Kind::whole, false },
        { "garbage", garbage, Kind::whole, false },
        { "another product's", anotherProducts, Kind::whole, false },
    };

    for (const auto& c : cases)
    {
        // Drive goes back to 0.2 for each case; otherwise the 0.8 from an earlier successful load
        // would hide a load that did nothing.
        targetDrive.setValueNotifyingHost (0.2f);
        juce::MemoryBlock before, after;
        processorOf (target.plugin)->getStateInformation (before);

        ScriptedStream stream (c.bytes, c.kind);
        EXPECT_EQ (targetState->load (target.plugin, &stream.stream), c.loads) << c.name;
        processorOf (target.plugin)->getStateInformation (after);

        if (c.loads)
        {
            EXPECT_FLOAT_EQ (targetDrive.getValue(), 0.8f) << c.name;
        }
        else
        {
            // The whole state is compared, not just Drive, so a rejected stream that was applied
            // in part shows up too.
            EXPECT_TRUE (after == before) << c.name << ": the state changed";
        }

        if (c.kind == Kind::byteByByte)
        {
            // A block of 10 bytes takes 11 reads, the last of which returns 0. The loader thus has
            // to go on after short reads and stop only at the end.
            EXPECT_EQ (stream.reads, (int) c.bytes.getSize() + 1) << "one read per byte and one for the end";
        }
    }
}

TEST (ClapWrapper, ChangesFromAnotherThreadWhileProcessingArriveInOrder)
{
    TestHost host;
    PluginFixture fixture (host);
    ASSERT_NE (fixture.plugin, nullptr);
    ASSERT_TRUE (fixture.plugin->activate (fixture.plugin, 44100.0, 1, 64));
    auto& drive = *processorOf (fixture.plugin)->getParameters()[0];

    // A window thread turns "Drive" up step by step while the audio thread processes and takes
    // the changes out; the host must see each value once, rising, and the last one.
    constexpr int steps = 1000;
    std::atomic<bool> done { false };
    std::thread window ([&]
                        {
        for (int i = 1; i <= steps; ++i)
        {
            drive.setValueNotifyingHost ((float) i / steps);

            // The pauses give the audio loop time to empty the queue. If it overflowed, the
            // plug-in would send its current values instead of the single changes, as the test
            // above shows, and the count below would be off.
            if (i % 50 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        done = true; });

    juce::AudioBuffer<float> audio (2, 64);
    float* channels[] = { audio.getWritePointer (0), audio.getWritePointer (1) };
    clap::AudioBuffer buffers { channels, nullptr, 2, 0, 0 };
    auto process = processCall (64, buffers, buffers, &host.none, host.out);

    // Processing is in place, so the buffer is cleared before each block and does not feed the
    // last output back in.
    const auto runBlock = [&]
    {
        audio.clear();
        fixture.plugin->process (fixture.plugin, &process);
    };

    while (! done)
        runBlock();

    window.join();
    // The window thread may have made changes after the last block in the loop, so one more block
    // after the join collects them.
    runBlock();

    std::vector<double> values;

    for (const auto& e : host.events)
        if (e.type == clap::eventParamValue && e.id == clapIdFor ("Drive"))
            values.push_back (e.value);

    // An exact count shows that no change was lost, merged with another or sent twice; the sort
    // check then shows the order.
    ASSERT_EQ (values.size(), (size_t) steps);
    EXPECT_TRUE (std::is_sorted (values.begin(), values.end()));
    EXPECT_NEAR (values.back(), 1.0, 1.0e-6);
    fixture.plugin->deactivate (fixture.plugin);
}

TEST (ClapWrapper, ProcessesABlockLongerThanItWasActivatedForInPieces)
{
    TestHost host;
    PluginFixture fixture (host);
    ASSERT_NE (fixture.plugin, nullptr);
    ASSERT_TRUE (fixture.plugin->activate (fixture.plugin, 44100.0, 1, 256));

    // 2000 samples against 256 activated, muted from sample 700 of them by two events.
    constexpr int length = 2000, muteAt = 700;
    juce::Random random (3);
    juce::AudioBuffer<float> input (2, length), output (2, length);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

    // The marker lies far outside the input's range of 0.3, so a sample the plug-in skipped stands
    // out.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (output.getWritePointer (ch), 123.0f, length);

    std::vector<clap::EventParamValue> mutes;

    for (const auto* id : { "Wet", "Dry" })
    {
        clap::EventParamValue e {};
        // The header is the event's first member. That lets the list below hand out header
        // pointers which the reader casts back to the full event by its type.
        e.header = { (std::uint32_t) sizeof (e), muteAt, clap::coreEventSpace, clap::eventParamValue, 0 };
        e.paramId = clapIdFor (id);
        e.value = 0.0;
        mutes.push_back (e);
    }

    // Both functions reach the vector through ctx, so mutes must not change or go away while the
    // plug-in processes.
    const clap::InputEvents in {
        &mutes,
        [] (const clap::InputEvents* list)
        { return (std::uint32_t) static_cast<std::vector<clap::EventParamValue>*> (list->ctx)->size(); },
        [] (const clap::InputEvents* list, std::uint32_t i) -> const clap::EventHeader*
        { return &(*static_cast<std::vector<clap::EventParamValue>*> (list->ctx))[i].header; },
    };

    float* inputs[] = { input.getWritePointer (0), input.getWritePointer (1) };
    float* outputs[] = { output.getWritePointer (0), output.getWritePointer (1) };
    // The output mask starts with all bits set, which claims that the channels are constant. The
    // plug-in has to clear it, since a host could otherwise take the first sample for the whole
    // block.
    clap::AudioBuffer inBuffer { inputs, nullptr, 2, 0, 0 }, outBuffer { outputs, nullptr, 2, 0, ~0ull };
    auto process = processCall (length, inBuffer, outBuffer, &in, host.out);
    EXPECT_EQ (fixture.plugin->process (fixture.plugin, &process), (std::int32_t) clap::processContinue);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_NE (output.getSample (ch, i), 123.0f) << "sample " << i << " never written";

    EXPECT_EQ (outBuffer.constantMask, 0u) << "the host's mask left standing";

    // Samples 600 to 699 must still be audible, so a mute applied at the start of the block or of
    // a piece would fail here.
    EXPECT_GT (output.getMagnitude (0, muteAt - 100, 100), 1.0e-3f);
    // The gain may take 441 samples, 10 ms at 44100 Hz, to reach zero, plus 2 to spare. The check
    // covers samples 1143 to 1999.
    EXPECT_LT (output.getMagnitude (muteAt + 441 + 2, length - muteAt - 443), 1.0e-7f);
    fixture.plugin->deactivate (fixture.plugin);
}

//==============================================================================
/** A processor with a resizable editor of fixed aspect ratio, standing in for the real one. */
class EditorProcessor : public quelvo::test::BareProcessor
{
public:
    EditorProcessor()
        : BareProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        addParameter (new juce::AudioParameterFloat ({ "Gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
    }

    struct Editor : public juce::AudioProcessorEditor
    {
        // The size limits and the fixed ratio of 2 are the source of the figures the embedding
        // test expects from getSize, the resize hints and adjustSize.
        explicit Editor (juce::AudioProcessor& p)
            : AudioProcessorEditor (p)
        {
            setResizable (true, false);
            setResizeLimits (200, 100, 800, 400);
            getConstrainer()->setFixedAspectRatio (2.0);
            setSize (400, 200);
            madeOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        }

        // This runs before the base class destructor, while the processor can still be asked which
        // editor it holds. The answer goes into a static, as the object is gone when a test reads
        // it.
        ~Editor() override { stillActiveWhenDeleted = processor.getActiveEditor() == this; }

        // One plain colour lets a test recognise the painted editor by a single pixel.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkred); }

        /** Whether the processor still took the last editor deleted for its active one. */
        static inline bool stillActiveWhenDeleted = false;
        /** Whether the last editor made was made on JUCE's message thread. */
        static inline bool madeOnMessageThread = false;
    };

    const juce::String getName() const override { return "Editor"; }
    bool hasEditor() const override { return true; }
    // The caller takes ownership of the new editor, as JUCE's interface demands.
    juce::AudioProcessorEditor* createEditor() override { return new Editor (*this); }

    // A static function, so that it can be passed wherever the fixture expects a ProcessorMaker.
    static std::unique_ptr<juce::AudioProcessor> make() { return std::make_unique<EditorProcessor>(); }
};

std::unique_ptr<juce::AudioProcessor> makeBareProcessor() { return std::make_unique<quelvo::test::BareProcessor>(); }

TEST (ClapWrapper, OffersItsEditorToEveryHost)
{
    // The first host offers neither timers nor descriptors and must be given the editor extension
    // all the same.
    TestHost neither (false, false), real (true, false);
    PluginFixture withoutLoop (neither, EditorProcessor::make), quelvo (real), bare (real, makeBareProcessor);
    EXPECT_NE (withoutLoop.plugin->getExtension (withoutLoop.plugin, clap::extGui), nullptr);
    EXPECT_NE (quelvo.plugin->getExtension (quelvo.plugin, clap::extGui), nullptr);
    EXPECT_EQ (bare.plugin->getExtension (bare.plugin, clap::extGui), nullptr) << "a processor without an editor";
}

/** The X11 parent window a host gives the editor. */
struct HostWindow
{
    // Opens a connection of its own to the X server, as a separate host would. Without a server
    // display stays null, which the tests check before using the window. At 900 x 500 the window
    // is larger than the test editor's limit of 800 x 400, so some of it stays uncovered.
    HostWindow()
    {
        display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 500, 0, 0, 0);
            XMapWindow (display, window);
            // Waits until the server has handled the requests, because the window's id is then
            // used over another connection.
            XSync (display, False);
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    /** The colour the X server shows at a point of the window, as 0xRRGGBB. */
    unsigned long pixelAt (int x, int y) const
    {
        XSync (display, False);
        auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);

        // The value has bits above the 24 of a colour, so a failed read cannot pass for red or
        // black.
        if (image == nullptr)
            return 0xffffffffu;

        // The mask drops whatever the server keeps above the 24 colour bits.
        const auto pixel = XGetPixel (image, 0, 0) & 0xffffffu;
        XDestroyImage (image);
        return pixel;
    }

    ::Window parentOf (::Window child) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XSync (display, False);

        if (XQueryTree (display, child, &root, &parent, &children, &count) == 0)
            return 0;

        // Xlib allocates the list of children even though only the parent is wanted, so it has to
        // be freed here.
        if (children != nullptr)
            XFree (children);

        return parent;
    }

    Display* display = nullptr;
    ::Window window = 0;
};

// The parameter selects the main loop service the host offers: false for a timer, true for file
// descriptors.
class ClapWrapperEditor : public testing::TestWithParam<bool>
{
};

TEST_P (ClapWrapperEditor, EmbedsAndResizesTheEditorInTheHostsWindow)
{
    const auto withFds = GetParam();
    // Exactly one of the two is offered, so each run shows that it is enough by itself.
    TestHost host (! withFds, withFds);
    PluginFixture fixture (host, EditorProcessor::make);
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr) << "no X display";

    auto* gui = fixture.extension<clap::PluginGui> (clap::extGui);
    ASSERT_NE (gui, nullptr);
    const auto* plugin = fixture.plugin;
    EXPECT_TRUE (gui->isApiSupported (plugin, clap::windowApiX11, false));
    EXPECT_FALSE (gui->isApiSupported (plugin, clap::windowApiX11, true));
    EXPECT_FALSE (gui->isApiSupported (plugin, "cocoa", false));
    // A refused create must leave nothing behind, or the valid one that follows would be turned
    // down as a second editor.
    EXPECT_FALSE (gui->create (plugin, "win32", false));

    ASSERT_TRUE (gui->create (plugin, clap::windowApiX11, false));
    EXPECT_FALSE (gui->create (plugin, clap::windowApiX11, false)) << "a second editor";

    // The host's main thread now runs JUCE's messages: through a timer or the descriptors.
    if (withFds)
        EXPECT_FALSE (host.fds.empty());
    else
        EXPECT_EQ (host.timers.size(), 1u);

    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->getSize (plugin, &width, &height));
    EXPECT_EQ (width, 400u);
    EXPECT_EQ (height, 200u);

    clap::GuiResizeHints hints {};
    ASSERT_TRUE (gui->canResize (plugin));
    ASSERT_TRUE (gui->getResizeHints (plugin, &hints));
    EXPECT_TRUE (hints.preserveAspectRatio);
    // The hints may state the ratio in any terms, such as 2 to 1 or 400 to 200, so only the
    // proportion is compared.
    EXPECT_EQ (hints.aspectRatioWidth, 2 * hints.aspectRatioHeight);

    struct Case
    {
        std::uint32_t w, h, adjustedW, adjustedH;
    };

    // The first size is above the limits, the second below them, and the third fits both limits
    // and ratio and must come back unchanged.
    for (const auto& c : { Case { 1000, 1000, 800, 400 }, Case { 10, 10, 200, 100 }, Case { 600, 300, 600, 300 } })
    {
        auto w = c.w, h = c.h;
        ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
        EXPECT_EQ (w, c.adjustedW) << c.w << " x " << c.h;
        EXPECT_EQ (h, c.adjustedH) << c.w << " x " << c.h;
    }

    clap::Window window {};
    window.api = clap::windowApiX11;
    window.x11 = parent.window;
    ASSERT_TRUE (gui->setParent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));

    auto* editor = processorOf (plugin)->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->isOnDesktop());
    // The editor's window has to be a direct child of the host's, so the parent is asked of the X
    // server and not of JUCE.
    EXPECT_EQ (parent.parentOf ((::Window) (juce::pointer_sized_uint) editor->getWindowHandle()), parent.window);

    // The host drives messages and window events until the editor has painted itself inside
    // the host's window, or gives up after a few seconds.
    const auto red = (unsigned long) (juce::Colours::darkred.getARGB() & 0xffffffu);

    // The loop ends as soon as the middle of the 400 x 200 editor is red. Running out of time is
    // not reported here but by the pixel check that follows.
    for (const auto end = juce::Time::getMillisecondCounter() + 5000; juce::Time::getMillisecondCounter() < end && parent.pixelAt (200, 100) != red;)
    {
        if (! host.timers.empty())
            fixture.extension<clap::PluginTimerSupport> (clap::extTimerSupport)->onTimer (plugin, host.timers.front());

        // Iterates over a copy, because handling a descriptor may register or remove others and so
        // change the host's list.
        for (const auto fd : std::vector<int> (host.fds))
            fixture.extension<clap::PluginPosixFdSupport> (clap::extPosixFdSupport)->onFd (plugin, fd, clap::fdRead);

        juce::Thread::sleep (5);
    }

    EXPECT_EQ (parent.pixelAt (200, 100), red);
    EXPECT_EQ (parent.pixelAt (850, 450), 0u) << "outside the editor the host's window stays black";

    // A size the editor chooses goes to the host; a size the host sets comes back to nobody.
    editor->setSize (600, 300);
    EXPECT_EQ (host.resizeRequests, 1);
    EXPECT_EQ (host.requestedWidth, 600u);
    EXPECT_EQ (host.requestedHeight, 300u);

    ASSERT_TRUE (gui->setSize (plugin, 500, 250));
    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 250);
    // The count stays at 1. If a size set by the host were requested back from it, the two could
    // go on resizing each other.
    EXPECT_EQ (host.resizeRequests, 1);

    EXPECT_TRUE (gui->hide (plugin));
    // Set to true beforehand, so that false afterwards proves the editor's destructor ran and
    // found itself no longer active.
    EditorProcessor::Editor::stillActiveWhenDeleted = true;
    gui->destroy (plugin);
    EXPECT_FALSE (EditorProcessor::Editor::stillActiveWhenDeleted) << "the processor was not told before its editor went";
    EXPECT_EQ (processorOf (plugin)->getActiveEditor(), nullptr);
    // A timer or descriptor left behind would have the host call in for an editor that no longer
    // exists.
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
    EXPECT_FALSE (gui->getSize (plugin, &width, &height));
}

TEST (ClapWrapper, AHostWithoutTimersOrDescriptorsGetsAnEditorOnTheModulesThread)
{
    // The host's main thread here is a thread of its own; JUCE's message thread, the module's
    // own in a real host, is the test's.
    TestHost host (false, false);
    PluginFixture fixture (host, EditorProcessor::make);
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr) << "no X display";
    auto* gui = fixture.extension<clap::PluginGui> (clap::extGui);
    ASSERT_NE (gui, nullptr);
    const auto* plugin = fixture.plugin;
    const auto red = (unsigned long) (juce::Colours::darkred.getARGB() & 0xffffffu);

    // Collects what the host's thread sees, for the test's thread to check after the join.
    // sizeAfterDestroy starts as true, so it turns false only if the last getSize was reached and
    // refused.
    struct Seen
    {
        bool created = false, parented = false, shown = false, painted = false, resized = false, hidden = false;
        std::uint32_t width = 0, height = 0, resizedWidth = 0, resizedHeight = 0;
        bool sizeAfterDestroy = true;
    } seen;

    std::atomic<bool> done { false };
    // The editor calls are made here while the test's thread runs the message loop below. Both
    // have to go on together, since the editor is made and painted on the message thread.
    std::thread hostMain ([&]
                          {
        seen.created = gui->create (plugin, clap::windowApiX11, false);
        gui->getSize (plugin, &seen.width, &seen.height);
        clap::Window window {};
        window.api = clap::windowApiX11;
        window.x11 = parent.window;
        seen.parented = gui->setParent (plugin, &window);
        seen.shown = gui->show (plugin);

        // Nothing of the host's drives the messages: the editor paints all the same.
        for (const auto end = juce::Time::getMillisecondCounter() + 5000; ! seen.painted && juce::Time::getMillisecondCounter() < end;)
        {
            seen.painted = parent.pixelAt (200, 100) == red;
            juce::Thread::sleep (5);
        }

        seen.resized = gui->setSize (plugin, 600, 300);
        gui->getSize (plugin, &seen.resizedWidth, &seen.resizedHeight);
        seen.hidden = gui->hide (plugin);
        EditorProcessor::Editor::stillActiveWhenDeleted = true;
        gui->destroy (plugin);
        std::uint32_t w = 0, h = 0;
        seen.sizeAfterDestroy = gui->getSize (plugin, &w, &h);
        // Set last, because it ends the message loop that the calls above may still need.
        done = true; });

    // The host's thread gives up on the editor within seconds; the messages run until it is done.
    quelvo::test::runMessageLoopUntil ([&]
                                       { return done.load(); },
                                       30000);
    // The join comes before the checks, so the plain fields of seen can be read without further
    // locking.
    hostMain.join();
    EXPECT_TRUE (seen.created);
    // The create call came from the host's thread, so this shows that the work was handed over to
    // JUCE's thread.
    EXPECT_TRUE (EditorProcessor::Editor::madeOnMessageThread);
    EXPECT_EQ (seen.width, 400u);
    EXPECT_EQ (seen.height, 200u);
    EXPECT_TRUE (seen.parented);
    EXPECT_TRUE (seen.shown);
    EXPECT_TRUE (seen.painted) << "the editor never showed in the host's window";
    EXPECT_TRUE (seen.resized);
    EXPECT_EQ (seen.resizedWidth, 600u);
    EXPECT_EQ (seen.resizedHeight, 300u);
    EXPECT_TRUE (seen.hidden);
    EXPECT_FALSE (seen.sizeAfterDestroy);
    EXPECT_FALSE (EditorProcessor::Editor::stillActiveWhenDeleted);
    EXPECT_EQ (processorOf (plugin)->getActiveEditor(), nullptr);
    // This host offered no such services, so nothing may have been registered with it.
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

TEST (ClapWrapper, TheEffectsOwnEditorSizesItselfThroughTheHost)
{
    TestHost host;
    PluginFixture fixture (host);
    HostWindow parent;
    ASSERT_NE (parent.display, nullptr) << "no X display";
    auto* gui = fixture.extension<clap::PluginGui> (clap::extGui);
    ASSERT_NE (gui, nullptr) << "the effect offers no editor";
    const auto* plugin = fixture.plugin;
    ASSERT_TRUE (gui->create (plugin, clap::windowApiX11, false));

    // 633 x 680 at scale 1, from half to double size at that aspect ratio.
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->getSize (plugin, &width, &height));
    EXPECT_EQ (width, 633u);
    EXPECT_EQ (height, 680u);
    clap::GuiResizeHints hints {};
    ASSERT_TRUE (gui->getResizeHints (plugin, &hints));
    EXPECT_TRUE (hints.preserveAspectRatio);
    EXPECT_NEAR ((double) hints.aspectRatioWidth / hints.aspectRatioHeight, 633.0 / 680.0, 1.0e-3);

    auto w = 5000u, h = 5000u;
    // 5000 is beyond double size, 1266 x 1360, and 10 is below half, 316.5 x 340. A tolerance of
    // one pixel allows for rounding.
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    EXPECT_NEAR (w, 1266u, 1u);
    EXPECT_NEAR (h, 1360u, 1u);
    w = h = 10u;
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    EXPECT_NEAR (w, 317u, 1u);
    EXPECT_NEAR (h, 340u, 1u);

    clap::Window window {};
    window.api = clap::windowApiX11;
    window.x11 = parent.window;
    ASSERT_TRUE (gui->setParent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));

    // About 200 ms of messages, passed on through the host's timer, let the shown editor settle
    // before it is resized.
    for (int round = 0; round < 40; ++round)
    {
        fixture.extension<clap::PluginTimerSupport> (clap::extTimerSupport)->onTimer (plugin, host.timers.front());
        juce::Thread::sleep (5);
    }

    // A size the editor takes itself, as its corner or its size menu does, reaches the host.
    auto* editor = processorOf (plugin)->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    editor->setSize (950, 1021);
    EXPECT_GE (host.resizeRequests, 1);
    // The request is compared with the size the editor really has, as it may adjust 950 x 1021 to
    // its exact ratio. The check against 633 then makes sure that it did grow.
    EXPECT_EQ (host.requestedWidth, (std::uint32_t) editor->getWidth());
    EXPECT_EQ (host.requestedHeight, (std::uint32_t) editor->getHeight());
    EXPECT_GT (editor->getWidth(), 633);

    gui->destroy (plugin);
    EXPECT_TRUE (host.timers.empty());
}

// Names the two runs by their loop instead of by an index; GoogleTest allows only letters, digits
// and underscores here.
std::string loopName (const testing::TestParamInfo<bool>& loop) { return loop.param ? "FileDescriptors" : "Timer"; }

INSTANTIATE_TEST_SUITE_P (Loops, ClapWrapperEditor, testing::Values (false, true), loopName);
} // namespace
