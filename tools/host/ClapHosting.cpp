/*
 * Loads a CLAP module, creates the first plug-in it lists and presents it as a JUCE
 * AudioPluginInstance. The shared state sits in Impl, which is also the host data the module hands
 * back in its callbacks. Parameter changes wait in atomics until a block, or a flush while the
 * plug-in is inactive, turns them into CLAP events; events sent back update the cached values and
 * go into a log. A 5 ms timer serves main-thread callbacks, timers and file descriptors.
 * prepareToPlay must activate the plug-in before blocks are processed, and teardown runs in the
 * reverse order of setup.
 */
#include "ClapHosting.h"

#include <dlfcn.h>
#include <poll.h>

#include <juce_gui_extra/juce_gui_extra.h>

namespace quelvo::host
{
//==============================================================================
/** One loaded module: opened and initialised once however many instances use it. */
class ClapModule
{
public:
    // Returns the module already loaded for this path, or loads and initialises it. On failure the
    // result is null, error holds the reason, and nothing stays open.
    static std::shared_ptr<ClapModule> open (const juce::File& file, juce::String& error)
    {
        // Weak pointers let the module unload when its last instance goes. An expired entry stays
        // in the map under its path and is overwritten by the next successful open.
        static std::map<juce::String, std::weak_ptr<ClapModule>> loaded;
        const auto path = file.getFullPathName();

        if (auto existing = loaded[path].lock())
            return existing;

        // RTLD_NOW resolves undefined functions here, so a missing dependency fails at this call
        // instead of in the middle of processing. RTLD_LOCAL keeps the module's symbols from
        // satisfying lookups by libraries loaded later.
        auto* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = "the module could not be loaded: " + juce::String (dlerror());
            return {};
        }

        const auto* entry = static_cast<const clap::PluginEntry*> (dlsym (handle, clap::entrySymbol));

        // The order matters: the version is checked before any function pointer is used, and init
        // runs last. A module that gets past this test has been initialised and therefore owes one
        // deinit.
        if (entry == nullptr || ! clap::isCompatible (entry->clapVersion) || entry->init == nullptr || ! entry->init (path.toRawUTF8()))
        {
            error = "the module has no usable " + juce::String (clap::entrySymbol) + ": " + path;
            // init either did not run or reported failure, so the handle is closed without a
            // deinit.
            dlclose (handle);
            return {};
        }

        // The constructor is private, which rules out std::make_shared; the shared pointer takes
        // over the raw object directly.
        std::shared_ptr<ClapModule> module (new ClapModule (handle, *entry));
        loaded[path] = module;
        return module;
    }

    ~ClapModule()
    {
        // deinit is code inside the library, so it has to run before dlclose unmaps it.
        entry.deinit();
        dlclose (handle);
    }

    const clap::PluginFactory* factory() const
    {
        return static_cast<const clap::PluginFactory*> (entry.getFactory (clap::pluginFactoryId));
    }

private:
    ClapModule (void* h, const clap::PluginEntry& e)
        : handle (h)
        , entry (e)
    {
    }

    void* handle;
    // Refers to the entry structure inside the loaded library, so it is valid just as long as the
    // handle stays open.
    const clap::PluginEntry& entry;
};

//==============================================================================
struct ClapPluginInstance::Impl
{
    // Keeps the library mapped while this object lives. The descriptor, the plug-in and the
    // extension tables below come from that library, so this reference must outlast their use.
    std::shared_ptr<ClapModule> module;
    juce::File file;
    const clap::PluginDescriptor* descriptor = nullptr;
    // The plug-in receives the address of this structure at creation and keeps calling through it.
    // Impl therefore has to stay at one address; moving the unique_ptr that owns it does not
    // change that.
    clap::Host host {};
    const clap::Plugin* plugin = nullptr;
    ClapPluginInstance* owner = nullptr;

    // Extension tables as queried in create(). params and ports are required there and can be used
    // without a check; the others may be null when the plug-in lacks the extension.
    const clap::PluginParams* params = nullptr;
    const clap::PluginState* state = nullptr;
    const clap::PluginLatency* latency = nullptr;
    const clap::PluginTail* tail = nullptr;
    const clap::PluginAudioPorts* ports = nullptr;
    const clap::PluginAudioPortsConfig* portsConfig = nullptr;
    const clap::PluginRender* render = nullptr;
    const clap::PluginGui* gui = nullptr;
    const clap::PluginTimerSupport* pluginTimers = nullptr;
    const clap::PluginPosixFdSupport* pluginFds = nullptr;

    // Index p means the same parameter in infos, values, pending and isPending, and in the JUCE
    // parameter list. The four must keep equal sizes.
    std::vector<clap::ParamInfo> infos;
    std::vector<std::atomic<float>> values; // normalised, as the host last saw them
    std::vector<std::atomic<float>> pending; // set by the host, sent with the next block
    std::vector<std::atomic<bool>> isPending;

    HostCalls calls;
    // Set by host callbacks and consumed by dispatchMainThread(), so the plug-in's request returns
    // at once and is served on a later timer tick.
    std::atomic<bool> callbackRequested { false }, flushRequested { false };
    // Set while an editor exists; empty otherwise, in which case resize requests are refused.
    std::function<void (int, int)> onResizeRequest;

    /** The host's event loop serves the plug-in's main-thread requests whenever it runs. */
    struct MainThreadPump : public juce::Timer
    {
        explicit MainThreadPump (ClapPluginInstance& o)
            : owner (o)
        {
        }
        void timerCallback() override { owner.dispatchMainThread(); }
        ClapPluginInstance& owner;
    };

    std::unique_ptr<MainThreadPump> pump;

    // These two flags record which stop and deactivate calls are still owed, so releaseResources()
    // can be called repeatedly.
    bool active = false, processingStarted = false;
    int inputChannels = 2, outputChannels = 2, maxFrames = 0;
    double sampleRate = 44100.0;

    struct Timer
    {
        clap::Id id;
        // Both in milliseconds; due is a reading of JUCE's 32-bit millisecond counter, which wraps
        // around, so it must be compared through a difference and not with a plain less-than.
        std::uint32_t period, due;
    };
    std::vector<Timer> timers;
    clap::Id nextTimerId = 1;
    // Maps a file descriptor to the CLAP read and write flags it was registered with.
    std::map<int, std::uint32_t> fds;

    // Audio-thread storage, sized before processing starts.
    std::vector<clap::EventParamValue> inputEvents;
    juce::AudioBuffer<float> outputScratch;
    // Two channels are the most this host passes in either direction; prepareToPlay() limits the
    // channel counts to match.
    std::array<float*, 2> inputPointers {}, outputPointers {};
    juce::SpinLock receivedLock;
    std::vector<ReceivedEvent> received;

    //==============================================================================
    static Impl& of (const clap::Host* h) { return *static_cast<Impl*> (h->hostData); }

    // Maps the host's 0 to 1 range linearly onto the plug-in's own range: with a minimum of 20 and
    // a maximum of 120, 0.25 becomes 20 + 0.25 * 100 = 45.
    double toClap (int index, float normalised) const
    {
        const auto& info = infos[(size_t) index];
        return info.minValue + (double) normalised * (info.maxValue - info.minValue);
    }

    // Inverse of toClap(), limited to 0 to 1: in a range of 20 to 120, 45 gives 0.25 and 150 gives
    // 1. An empty range gives 0, which avoids a division by zero.
    float toNormalised (int index, double value) const
    {
        const auto& info = infos[(size_t) index];
        const auto range = info.maxValue - info.minValue;
        return range > 0.0 ? (float) juce::jlimit (0.0, 1.0, (value - info.minValue) / range) : 0.0f;
    }

    // Linear search from the plug-in's parameter id to the host's index; -1 for an unknown id,
    // which callers must test before indexing.
    int indexOf (clap::Id id) const
    {
        for (size_t i = 0; i < infos.size(); ++i)
            if (infos[i].id == id)
                return (int) i;

        return -1;
    }

    // Refreshes the cached values from the plug-in. A parameter whose value cannot be read keeps
    // its previous one.
    void readValues()
    {
        for (size_t i = 0; i < infos.size(); ++i)
        {
            double value = 0.0;

            if (params->getValue (plugin, infos[i].id, &value))
                values[i] = toNormalised ((int) i, value);
        }
    }

    void addEvent (std::uint32_t time, int index, float value)
    {
        // Growing the vector would allocate during processing, so once the reserved room is used
        // up further events are dropped.
        if (inputEvents.size() == inputEvents.capacity())
            return;

        clap::EventParamValue e {};
        e.header = { (std::uint32_t) sizeof (e), time, clap::coreEventSpace, clap::eventParamValue, 0 };
        e.paramId = infos[(size_t) index].id;
        // The cookie goes back to the plug-in exactly as it supplied it in the parameter info,
        // which lets it find the parameter without a lookup.
        e.cookie = infos[(size_t) index].cookie;
        // In CLAP, -1 in these four fields is a wildcard: the value applies to the whole parameter
        // and not to one note, port, channel or key.
        e.noteId = -1;
        e.portIndex = -1;
        e.channel = -1;
        e.key = -1;
        e.value = toClap (index, value);
        inputEvents.push_back (e);
    }

    /** Queues the values set through the parameters as events at the start of the block. */
    int collectPendingEvents()
    {
        int count = 0;

        for (size_t p = 0; p < infos.size(); ++p)
        {
            // The flag is cleared before the value is read. A change arriving in between raises
            // the flag again, so at worst the newer value is sent twice and is not lost.
            if (isPending[p].exchange (false))
            {
                addEvent (0, (int) p, pending[p].load());
                ++count;
            }
        }

        return count;
    }

    /** The queued input events as the plug-in reads them. */
    clap::InputEvents inputList()
    {
        // The callbacks are plain function pointers and cannot capture, so they reach this object
        // through ctx. They read the live vector; it must not be changed while the plug-in is
        // reading the list.
        return { this,
                 [] (const clap::InputEvents* list)
                 { return (std::uint32_t) static_cast<Impl*> (list->ctx)->inputEvents.size(); },
                 [] (const clap::InputEvents* list, std::uint32_t index) -> const clap::EventHeader*
                 {
                     auto& storage = static_cast<Impl*> (list->ctx)->inputEvents;
                     return index < storage.size() ? &storage[index].header : nullptr;
                 } };
    }

    /** Where the plug-in's events go: into the log. */
    clap::OutputEvents outputList()
    {
        return { this, [] (const clap::OutputEvents* list, const clap::EventHeader* event)
                 { return static_cast<Impl*> (list->ctx)->receive (event); } };
    }

    /** Logs an event the plug-in sent and follows its parameter values. */
    bool receive (const clap::EventHeader* event)
    {
        // Event types are defined per event space, so a type number from another space could be
        // mistaken for a parameter event; such events are refused.
        if (event == nullptr || event->spaceId != clap::coreEventSpace)
            return false;

        // The log entry starts with index -1 and value 0, which is how events other than parameter
        // values and gestures are recorded.
        ReceivedEvent logged { event->type, -1, 0.0 };

        // The size is checked before the cast, because the header alone does not guarantee that
        // the rest of the structure is there.
        if (event->type == clap::eventParamValue && event->size >= sizeof (clap::EventParamValue))
        {
            const auto& e = *reinterpret_cast<const clap::EventParamValue*> (event);
            logged.parameterIndex = indexOf (e.paramId);
            // The log keeps the plug-in's own units, while the cached value below is normalised.
            logged.value = e.value;

            if (logged.parameterIndex >= 0)
                values[(size_t) logged.parameterIndex] = toNormalised (logged.parameterIndex, e.value);
        }
        else if ((event->type == clap::eventParamGestureBegin || event->type == clap::eventParamGestureEnd) && event->size >= sizeof (clap::EventParamGesture))
        {
            logged.parameterIndex = indexOf (reinterpret_cast<const clap::EventParamGesture*> (event)->paramId);
        }

        // Taken after the cached value has been updated, so the host still follows a parameter
        // when the log is full. The lock covers just the append, which does not allocate.
        const juce::SpinLock::ScopedLockType lock (receivedLock);

        // The log has room for every test; past it, events are counted as refused.
        if (received.size() == received.capacity())
            return false;

        received.push_back (logged);
        return true;
    }

    //==============================================================================
    // What the module sees of the host.
    static const void* hostExtension (const clap::Host*, const char* extensionId)
    {
        // These tables are static and serve all instances; a callback finds its own instance
        // through the host pointer it is given. The lambdas have no captures, as the function
        // pointers in the tables require.
        static const clap::HostParams hostParams {
            [] (const clap::Host* h, std::uint32_t flags)
            {
                auto& self = of (h);

                if ((flags & clap::paramRescanValues) != 0)
                {
                    ++self.calls.rescanValues;
                    // The plug-in has changed values without sending events, so the cache is read
                    // again; otherwise getValue() would go on reporting the old ones.
                    self.readValues();
                }
            },
            [] (const clap::Host*, clap::Id, std::uint32_t) {},
            [] (const clap::Host* h)
            {
                ++of (h).calls.requestFlush;
                of (h).flushRequested = true;
            },
        };
        static const clap::HostState hostState { [] (const clap::Host* h)
                                                 { ++of (h).calls.markDirty; } };
        static const clap::HostLatency hostLatency { [] (const clap::Host*) {} };
        static const clap::HostTail hostTail { [] (const clap::Host*) {} };
        static const clap::HostAudioPorts hostPorts {
            [] (const clap::Host*, std::uint32_t)
            { return false; },
            [] (const clap::Host*, std::uint32_t) {},
        };
        static const clap::HostAudioPortsConfig hostPortsConfig { [] (const clap::Host*) {} };
        // Of the GUI requests, resizing is the one that is acted on. Requests to show or hide the
        // editor are answered with false, and the remaining notifications do nothing.
        static const clap::HostGui hostGui {
            [] (const clap::Host*) {},
            [] (const clap::Host* h, std::uint32_t width, std::uint32_t height)
            {
                auto& self = of (h);
                ++self.calls.requestResize;

                // Without an editor there is nothing to resize. The bounds also keep the
                // conversion to int in range and rule out an empty window.
                if (self.onResizeRequest == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384)
                    return false;

                self.onResizeRequest ((int) width, (int) height);
                return true;
            },
            [] (const clap::Host*)
            { return false; },
            [] (const clap::Host*)
            { return false; },
            [] (const clap::Host*, bool) {},
        };
        static const clap::HostTimerSupport hostTimers {
            [] (const clap::Host* h, std::uint32_t period, clap::Id* id)
            {
                if (id == nullptr)
                    return false;

                auto& self = of (h);
                // A period of 0 becomes 1 ms. The pump ticks every 5 ms and fires a timer at most
                // once per tick, so a 1 ms period in practice runs at about the pump's rate.
                period = juce::jlimit (1u, 10000u, period);
                *id = self.nextTimerId++;
                // Ids count upwards and are not reused when a timer is removed, so an old id
                // cannot come to mean a newer timer.
                self.timers.push_back ({ *id, period, juce::Time::getMillisecondCounter() + period });
                ++self.calls.timersRegistered;
                return true;
            },
            [] (const clap::Host* h, clap::Id id)
            {
                auto& t = of (h).timers;
                const auto before = t.size();
                t.erase (std::remove_if (t.begin(), t.end(), [id] (const Timer& timer)
                                         { return timer.id == id; }),
                         t.end());
                // The size is unchanged when no timer had this id, and the plug-in is told so with
                // false.
                return t.size() != before;
            },
        };
        static const clap::HostPosixFdSupport hostFds {
            [] (const clap::Host* h, int fd, std::uint32_t flags)
            {
                auto& self = of (h);

                // A descriptor can be registered once; changing its flags goes through the modify
                // callback below, which in turn refuses unknown descriptors.
                if (fd < 0 || self.fds.count (fd) != 0)
                    return false;

                self.fds[fd] = flags;
                ++self.calls.fdsRegistered;
                return true;
            },
            [] (const clap::Host* h, int fd, std::uint32_t flags)
            {
                auto& fds = of (h).fds;
                const auto found = fds.find (fd);

                if (found == fds.end())
                    return false;

                found->second = flags;
                return true;
            },
            [] (const clap::Host* h, int fd)
            { return of (h).fds.erase (fd) != 0; },
        };

        const auto is = [extensionId] (const char* name)
        { return extensionId != nullptr && std::strcmp (extensionId, name) == 0; };

        if (is (clap::extParams))
            return &hostParams;
        if (is (clap::extState))
            return &hostState;
        if (is (clap::extLatency))
            return &hostLatency;
        if (is (clap::extTail))
            return &hostTail;
        if (is (clap::extAudioPorts))
            return &hostPorts;
        if (is (clap::extAudioPortsConfig))
            return &hostPortsConfig;
        if (is (clap::extGui))
            return &hostGui;
        if (is (clap::extTimerSupport))
            return &hostTimers;
        if (is (clap::extPosixFdSupport))
            return &hostFds;

        // A null result is how CLAP reports an extension the host does not have.
        return nullptr;
    }

    // Must run before createPlugin(), since the plug-in may call the host back from its creation
    // or init.
    void fillHost()
    {
        host.clapVersion = clap::abiVersion;
        host.hostData = this;
        host.name = "QuelvoHost";
        host.vendor = "Nemrith";
        host.url = "";
        host.version = "1.0";
        host.getExtension = hostExtension;
        // Restart requests are counted but do not restart the plug-in; process requests below are
        // ignored.
        host.requestRestart = [] (const clap::Host* h)
        { ++of (h).calls.requestRestart; };
        host.requestProcess = [] (const clap::Host*) {};
        host.requestCallback = [] (const clap::Host* h)
        { of (h).callbackRequested = true; };
    }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->getExtension (plugin, id));
    }
};

//==============================================================================
namespace
{
/** A parameter of the plug-in as JUCE's host interface shows it, in normalised form. */
class ClapParameter : public juce::AudioPluginInstance::HostedParameter
{
public:
    ClapParameter (ClapPluginInstance::Impl& implToUse, int indexToUse)
        : impl (implToUse)
        , index (indexToUse)
    {
    }

    juce::String getParameterID() const override { return juce::String (info().id); }
    float getValue() const override { return impl.values[(size_t) index].load(); }

    // The new value is visible to getValue() at once, while the plug-in gets it with the next
    // block or inactive flush. Several changes before that merge into one event: 0.2 followed by
    // 0.7 sends just 0.7.
    void setValue (float newValue) override
    {
        newValue = juce::jlimit (0.0f, 1.0f, newValue);
        impl.values[(size_t) index] = newValue;
        impl.pending[(size_t) index] = newValue;
        // Raised last, because collectPendingEvents() takes the flag as proof that the pending
        // value is already stored.
        impl.isPending[(size_t) index] = true;
    }

    float getDefaultValue() const override { return impl.toNormalised (index, info().defaultValue); }
    juce::String getName (int maximumLength) const override { return juce::String::fromUTF8 (info().name).substring (0, maximumLength); }
    juce::String getLabel() const override { return {}; }

    juce::String getText (float normalised, int maximumLength) const override
    {
        char text[256] {};

        // Formatting is left to the plug-in, which expects its own units; if it declines, the text
        // is empty.
        if (! impl.params->valueToText (impl.plugin, info().id, impl.toClap (index, normalised), text, sizeof (text)))
            return {};

        return juce::String::fromUTF8 (text).substring (0, maximumLength);
    }

    float getValueForText (const juce::String& text) const override
    {
        double value = 0.0;
        // Text the plug-in cannot parse yields the current value, so a mistyped entry leaves the
        // parameter where it was.
        return impl.params->textToValue (impl.plugin, info().id, text.toRawUTF8(), &value) ? impl.toNormalised (index, value) : getValue();
    }

    bool isDiscrete() const override { return (info().flags & clap::paramIsStepped) != 0; }
    // A stepped parameter counts both ends of its range: 0 to 3 has 3 - 0 + 1 = 4 steps.
    int getNumSteps() const override { return isDiscrete() ? (int) (info().maxValue - info().minValue) + 1 : juce::AudioProcessor::getDefaultNumParameterSteps(); }
    bool isAutomatable() const override { return (info().flags & clap::paramIsAutomatable) != 0; }

private:
    const clap::ParamInfo& info() const { return impl.infos[(size_t) index]; }

    ClapPluginInstance::Impl& impl;
    // Position in Impl's parameter arrays, not the plug-in's parameter id.
    const int index;
};

/** The plug-in's editor in a window of this host, embedded through X11. */
class ClapEditor : public juce::AudioProcessorEditor
{
public:
    ClapEditor (ClapPluginInstance& owner, ClapPluginInstance::Impl& implToUse)
        : AudioProcessorEditor (owner)
        , impl (implToUse)
    {
        addAndMakeVisible (embedded);
        // Creates the GUI without a window; the false asks for an embedded one and not a floating
        // one. Attaching to a parent waits until this editor is on screen.
        created = impl.gui->create (impl.plugin, clap::windowApiX11, false);

        std::uint32_t width = 0, height = 0;

        // The 100 by 100 fallback gives the component a valid size when the GUI was not created or
        // reports no usable size.
        if (created && impl.gui->getSize (impl.plugin, &width, &height) && width > 0 && height > 0)
            setSize ((int) width, (int) height);
        else
            setSize (100, 100);

        setResizable (created && impl.gui->canResize (impl.plugin), false);

        impl.onResizeRequest = [safe = juce::Component::SafePointer<ClapEditor> (this)] (int w, int h)
        {
            // The resize is posted so that it does not run inside the plug-in's own call. The
            // editor may be deleted before the message arrives, hence the safe pointer.
            juce::MessageManager::callAsync ([safe, w, h]
                                             {
                if (safe != nullptr)
                {
                    // setSize() leads straight into resized(). The flag tells it that the plug-in
                    // chose this size, so the size is not sent back.
                    const juce::ScopedValueSetter<bool> fromPlugin (safe->resizingFromPlugin, true);
                    safe->setSize (w, h);
                } });
        };
    }

    ~ClapEditor() override
    {
        // Cleared first, so a resize request made while the GUI is being torn down is refused.
        impl.onResizeRequest = nullptr;
        processor.editorBeingDeleted (this);

        // destroy must match a successful create; when creation failed there is nothing to give
        // back.
        if (created)
        {
            impl.gui->hide (impl.plugin);
            impl.gui->destroy (impl.plugin);
        }
    }

    bool isCreated() const { return created; }
    bool isAttached() const { return attached; }

    void parentHierarchyChanged() override { attachIfShown(); }
    void visibilityChanged() override { attachIfShown(); }

    void resized() override
    {
        embedded.setBounds (getLocalBounds());

        // Until the GUI is attached, and while the plug-in itself drives the change, only the
        // embedding component is laid out. The constructor's setSize() also ends here.
        if (! attached || resizingFromPlugin || ! impl.gui->canResize (impl.plugin))
            return;

        auto width = (std::uint32_t) getWidth(), height = (std::uint32_t) getHeight();

        // adjustSize may alter width and height to a size the plug-in accepts, and that result is
        // what gets set. The editor itself keeps the size it was given.
        if (impl.gui->adjustSize (impl.plugin, &width, &height))
            impl.gui->setSize (impl.plugin, width, height);
    }

private:
    // Called on each hierarchy or visibility change, as either may be the one that puts the editor
    // on screen. Once attached it does nothing; after a failed attempt the next change tries
    // again.
    void attachIfShown()
    {
        if (attached || ! created || getPeer() == nullptr || ! isShowing())
            return;

        clap::Window window {};
        window.api = clap::windowApiX11;
        // The plug-in becomes a child of the window owned by the embedding component. An id of 0
        // means there is no such window yet.
        window.x11 = embedded.getHostWindowID();
        attached = window.x11 != 0 && impl.gui->setParent (impl.plugin, &window);

        if (attached)
            impl.gui->show (impl.plugin);
    }

    ClapPluginInstance::Impl& impl;
    // Accepts keyboard focus, but does not let the embedded window resize the component; size
    // changes go through the CLAP GUI calls instead.
    juce::XEmbedComponent embedded { true, false };
    bool created = false, attached = false, resizingFromPlugin = false;
};
} // namespace

//==============================================================================
std::unique_ptr<ClapPluginInstance> ClapPluginInstance::create (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no module at " + file.getFullPathName();
        return {};
    }

    // Impl does not destroy the plug-in itself, so until the instance takes it over, each failure
    // after creation has to call destroy explicitly.
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->module = ClapModule::open (file, error);

    if (impl->module == nullptr)
        return {};

    const auto* factory = impl->module->factory();

    // The descriptor is fetched inside the condition, after the factory and count checks it
    // depends on. Index 0 is used, so further plug-ins in the module are not reachable here.
    if (factory == nullptr || factory->getPluginCount (factory) == 0 || (impl->descriptor = factory->getPluginDescriptor (factory, 0)) == nullptr)
    {
        error = "the module holds no plug-in: " + file.getFullPathName();
        return {};
    }

    impl->fillHost();
    impl->plugin = factory->createPlugin (factory, &impl->host, impl->descriptor->id);

    if (impl->plugin == nullptr || ! impl->plugin->init (impl->plugin))
    {
        // CLAP requires destroy even when init fails, so a plug-in that was created but not
        // initialised is still released.
        if (impl->plugin != nullptr)
            impl->plugin->destroy (impl->plugin);

        error = "the plug-in could not be created";
        return {};
    }

    // Extensions may be queried once init has succeeded, which is why this follows the check
    // above.
    auto& i = *impl;
    i.params = i.extension<clap::PluginParams> (clap::extParams);
    i.state = i.extension<clap::PluginState> (clap::extState);
    i.latency = i.extension<clap::PluginLatency> (clap::extLatency);
    i.tail = i.extension<clap::PluginTail> (clap::extTail);
    i.ports = i.extension<clap::PluginAudioPorts> (clap::extAudioPorts);
    i.portsConfig = i.extension<clap::PluginAudioPortsConfig> (clap::extAudioPortsConfig);
    i.render = i.extension<clap::PluginRender> (clap::extRender);
    i.gui = i.extension<clap::PluginGui> (clap::extGui);
    i.pluginTimers = i.extension<clap::PluginTimerSupport> (clap::extTimerSupport);
    i.pluginFds = i.extension<clap::PluginPosixFdSupport> (clap::extPosixFdSupport);

    if (i.params == nullptr || i.ports == nullptr)
    {
        i.plugin->destroy (i.plugin);
        error = "the plug-in offers no parameters or audio ports";
        return {};
    }

    const auto count = i.params->count (i.plugin);
    i.infos.resize (count);
    // Atomics can be neither copied nor moved, so the vectors are built at their final size and
    // assigned whole; resize() would not compile.
    i.values = std::vector<std::atomic<float>> (count);
    i.pending = std::vector<std::atomic<float>> (count);
    i.isPending = std::vector<std::atomic<bool>> (count);

    for (std::uint32_t p = 0; p < count; ++p)
        i.params->getInfo (i.plugin, p, &i.infos[p]);

    i.readValues();
    // These reservations set the limits at which addEvent() drops events and receive() refuses
    // them: at least 4096 input events per block and 65536 logged ones.
    i.inputEvents.reserve (4096);
    i.received.reserve (1 << 16);

    // From here the instance owns the plug-in, and its destructor does the cleanup, also when the
    // layout check below fails.
    std::unique_ptr<ClapPluginInstance> instance (new ClapPluginInstance (std::move (impl)));

    if (! instance->isBusesLayoutSupported (instance->getBusesLayout()))
    {
        error = "the plug-in refuses a stereo layout";
        return {};
    }

    return instance;
}

ClapPluginInstance::ClapPluginInstance (std::unique_ptr<Impl> implToUse)
    : AudioPluginInstance (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
    , impl (std::move (implToUse))
{
    impl->owner = this;

    // Added in index order so that JUCE's parameter index equals the index into Impl's arrays,
    // which processBlockWithEvents() and the event log rely on.
    for (int p = 0; p < (int) impl->infos.size(); ++p)
        addHostedParameter (std::make_unique<ClapParameter> (*impl, p));

    // Started last, because its ticks call into the plug-in through this instance.
    impl->pump = std::make_unique<Impl::MainThreadPump> (*this);
    impl->pump->startTimer (5);
}

ClapPluginInstance::~ClapPluginInstance()
{
    // Stops the timer first, so no tick can reach the plug-in while it is being taken down.
    impl->pump = nullptr;

    // The editor holds the plug-in's GUI, which goes before the plug-in.
    if (auto* editor = getActiveEditor())
        delete editor;

    // CLAP requires a plug-in to be deactivated before it is destroyed.
    releaseResources();
    impl->plugin->destroy (impl->plugin);
}

const juce::String ClapPluginInstance::getName() const { return juce::String::fromUTF8 (impl->descriptor->name); }

void ClapPluginInstance::fillInPluginDescription (juce::PluginDescription& d) const
{
    const auto* desc = impl->descriptor;
    d.name = juce::String::fromUTF8 (desc->name);
    d.descriptiveName = juce::String::fromUTF8 (desc->description);
    d.pluginFormatName = "CLAP";
    d.manufacturerName = juce::String::fromUTF8 (desc->vendor);
    d.version = juce::String::fromUTF8 (desc->version);
    d.fileOrIdentifier = impl->file.getFullPathName();
    // The plug-in's id is text, while JUCE wants an integer, so a hash of the id stands for it.
    // The same id gives the same number.
    d.uniqueId = d.deprecatedUid = juce::String (desc->id).hashCode();
    d.isInstrument = false;

    // The feature list ends with a null pointer, and the list itself may be null. The names are
    // joined with a bar, for instance "instrument|stereo".
    for (auto* feature = desc->features; feature != nullptr && *feature != nullptr; ++feature)
    {
        if (std::strcmp (*feature, "instrument") == 0)
            d.isInstrument = true;

        d.category << (d.category.isEmpty() ? "" : "|") << *feature;
    }

    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    d.hasSharedContainer = false;
}

// Accepts one input and one output bus whose channel counts match a configuration the plug-in
// lists. Without the configuration extension, stereo in and out is the one layout accepted.
bool ClapPluginInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
        return false;

    const auto in = (std::uint32_t) layout.getMainInputChannels(), out = (std::uint32_t) layout.getMainOutputChannels();

    if (impl->portsConfig == nullptr)
        return in == 2 && out == 2;

    for (std::uint32_t c = 0; c < impl->portsConfig->count (impl->plugin); ++c)
    {
        clap::AudioPortsConfig config {};

        if (impl->portsConfig->get (impl->plugin, c, &config) && config.hasMainInput && config.hasMainOutput
            && config.mainInputChannelCount == in && config.mainOutputChannelCount == out)
            return true;
    }

    return false;
}

void ClapPluginInstance::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Deactivates first, since CLAP allows a port configuration to be selected only while the
    // plug-in is inactive, and activate must not be called twice in a row.
    releaseResources();
    auto& i = *impl;
    i.inputChannels = juce::jmin (2, getMainBusNumInputChannels());
    i.outputChannels = juce::jmin (2, getMainBusNumOutputChannels());

    if (i.portsConfig != nullptr)
    {
        for (std::uint32_t c = 0; c < i.portsConfig->count (i.plugin); ++c)
        {
            clap::AudioPortsConfig config {};

            if (i.portsConfig->get (i.plugin, c, &config) && config.mainInputChannelCount == (std::uint32_t) i.inputChannels
                && config.mainOutputChannelCount == (std::uint32_t) i.outputChannels)
            {
                i.portsConfig->select (i.plugin, config.id);
                break;
            }
        }
    }

    i.sampleRate = sampleRate;
    // At least one frame, so the scratch buffer and the range given to activate stay valid even
    // for a block size of 0.
    i.maxFrames = juce::jmax (1, maximumBlockSize);
    i.outputScratch.setSize (2, i.maxFrames);
    setRateAndBufferSizeDetails (sampleRate, i.maxFrames);
    // Tells the plug-in to expect blocks of 1 to maxFrames frames. If it refuses, active stays
    // false and processing yields silence.
    i.active = i.plugin->activate (i.plugin, sampleRate, 1, (std::uint32_t) i.maxFrames);
}

void ClapPluginInstance::releaseResources()
{
    auto& i = *impl;

    // Processing has to stop before deactivation. The flags are cleared after the calls, so a
    // second call has no effect.
    if (i.processingStarted)
        i.plugin->stopProcessing (i.plugin);

    i.processingStarted = false;

    if (i.active)
        i.plugin->deactivate (i.plugin);

    i.active = false;
}

void ClapPluginInstance::reset()
{
    if (impl->active)
        impl->plugin->reset (impl->plugin);
}

void ClapPluginInstance::setNonRealtime (bool isNonRealtime) noexcept
{
    AudioPluginInstance::setNonRealtime (isNonRealtime);

    if (impl->render != nullptr)
        impl->render->set (impl->plugin, isNonRealtime ? clap::renderOffline : clap::renderRealtime);
}

double ClapPluginInstance::getTailLengthSeconds() const
{
    if (impl->tail == nullptr)
        return 0.0;

    const auto samples = impl->tail->get (impl->plugin);
    // Sample counts from the infinite marker upwards become infinity; others are divided by the
    // rate, so 22050 samples at 44100 Hz give 0.5 seconds.
    return samples >= clap::infiniteTail ? std::numeric_limits<double>::infinity() : (double) samples / impl->sampleRate;
}

void ClapPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // MIDI is not passed to the plug-in; the buffer is emptied so that the input does not reappear
    // as output.
    midi.clear();
    processBlockWithEvents (buffer, {});
}

// Runs one block with events at given sample offsets. Event values are normalised, and the list is
// passed on in the order given, so the caller must supply it by ascending offset, as CLAP expects.
void ClapPluginInstance::processBlockWithEvents (juce::AudioBuffer<float>& buffer, const std::vector<ParameterEvent>& events)
{
    auto& i = *impl;
    // The plug-in was activated for at most maxFrames, and the scratch buffer holds no more than
    // that.
    const auto frames = juce::jmin (buffer.getNumSamples(), i.maxFrames);

    if (! i.active || frames <= 0)
    {
        buffer.clear();
        return;
    }

    // Started with the first block after activation and not in prepareToPlay(), because CLAP wants
    // this call on the audio thread.
    if (! i.processingStarted)
        i.processingStarted = i.plugin->startProcessing (i.plugin);

    // Changes made through the parameters go first, then those placed inside the block.
    i.inputEvents.clear();
    i.collectPendingEvents();

    for (const auto& e : events)
    {
        if (e.parameterIndex < 0 || e.parameterIndex >= (int) i.infos.size())
            continue;

        // Offsets outside the block move to its nearest edge: with 64 frames, 100 becomes 63 and
        // -5 becomes 0.
        i.addEvent ((std::uint32_t) juce::jlimit (0, frames - 1, e.sampleOffset), e.parameterIndex, e.value);
        i.values[(size_t) e.parameterIndex] = e.value;
    }

    const auto in = i.inputList();
    const auto out = i.outputList();

    for (int ch = 0; ch < 2; ++ch)
    {
        // A mono buffer supplies both pointers from channel 0. Output goes to separate storage, so
        // the plug-in does not overwrite input it has yet to read.
        i.inputPointers[(size_t) ch] = buffer.getWritePointer (juce::jmin (ch, buffer.getNumChannels() - 1));
        i.outputPointers[(size_t) ch] = i.outputScratch.getWritePointer (ch);
    }

    clap::AudioBuffer input { i.inputPointers.data(), nullptr, (std::uint32_t) i.inputChannels, 0, 0 };
    clap::AudioBuffer output { i.outputPointers.data(), nullptr, (std::uint32_t) i.outputChannels, 0, 0 };

    clap::EventTransport transport {};
    transport.header = { (std::uint32_t) sizeof (transport), 0, clap::coreEventSpace, clap::eventTransport, 0 };
    // A fixed tempo of 120 in 4/4 is reported. No playing flag is set, so the plug-in sees a
    // stopped transport.
    transport.flags = clap::transportHasTempo | clap::transportHasTimeSignature;
    transport.tempo = 120.0;
    transport.timeSignatureNumerator = 4;
    transport.timeSignatureDenominator = 4;

    clap::Process process {};
    // In CLAP, -1 says that no steady sample counter is available.
    process.steadyTime = -1;
    process.framesCount = (std::uint32_t) frames;
    process.transport = &transport;
    process.audioInputs = &input;
    process.audioOutputs = &output;
    process.audioInputsCount = 1;
    process.audioOutputsCount = 1;
    process.inEvents = &in;
    process.outEvents = &out;

    // After an error the scratch content has no defined meaning, so the block becomes silent.
    if (i.plugin->process (i.plugin, &process) == clap::processError)
    {
        buffer.clear();
        return;
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Channels beyond the plug-in's outputs still hold input samples and are silenced.
        if (ch < i.outputChannels)
            buffer.copyFrom (ch, 0, i.outputScratch, ch, 0, frames);
        else
            buffer.clear (ch, 0, frames);
    }
}

// Empties the log by swapping in a vector with the same room. The allocation happens before the
// lock is taken, so receive(), which may be on the audio thread, waits for no more than the swap.
std::vector<ClapPluginInstance::ReceivedEvent> ClapPluginInstance::takeReceivedEvents()
{
    std::vector<ReceivedEvent> taken;
    taken.reserve (impl->received.capacity());
    const juce::SpinLock::ScopedLockType lock (impl->receivedLock);
    std::swap (taken, impl->received);
    return taken;
}

void ClapPluginInstance::dispatchMainThread()
{
    auto& i = *impl;

    // The request is cleared before the call, so one made from inside onMainThread() survives
    // until the next tick.
    if (i.callbackRequested.exchange (false))
        i.plugin->onMainThread (i.plugin);

    // While the plug-in is not active, its own changes and the host's go through a flush here.
    if (! i.active)
        i.inputEvents.clear();

    // The single bar is deliberate: both sides must run, so that pending values are collected and
    // the flush request is cleared together. With || a pending value would leave the request set
    // for another flush.
    if (! i.active && (i.collectPendingEvents() > 0) | i.flushRequested.exchange (false))
    {
        const auto in = i.inputList();
        const auto out = i.outputList();
        i.params->flush (i.plugin, &in, &out);
        // Emptied so that these events are not delivered a second time.
        i.inputEvents.clear();
    }

    // Timers and descriptors may register or drop others while they run: walk copies.
    const auto now = juce::Time::getMillisecondCounter();

    for (const auto timer : std::vector<Impl::Timer> (i.timers))
    {
        // The signed difference stays right when the counter wraps: with due at 4294967294 and now
        // at 5, it is 7, so the timer is due.
        if ((int) (now - timer.due) < 0 || i.pluginTimers == nullptr)
            continue;

        // The due time is moved in the live list, since the loop walks a copy, and before the
        // callback, so it no longer depends on what the callback does to the list. Counting from
        // now means missed periods are not caught up.
        for (auto& t : i.timers)
            if (t.id == timer.id)
                t.due = now + t.period;

        i.pluginTimers->onTimer (i.plugin, timer.id);
    }

    if (i.pluginFds == nullptr || i.fds.empty())
        return;

    std::vector<pollfd> polled;

    for (const auto& [fd, flags] : i.fds)
        polled.push_back ({ fd, (short) (((flags & clap::fdRead) != 0 ? POLLIN : 0) | ((flags & clap::fdWrite) != 0 ? POLLOUT : 0)), 0 });

    // A timeout of 0 makes this a check without waiting, so the message thread is not held up.
    if (poll (polled.data(), (nfds_t) polled.size(), 0) <= 0)
        return;

    for (const auto& p : polled)
    {
        std::uint32_t flags = 0;

        if ((p.revents & POLLIN) != 0)
            flags |= clap::fdRead;
        if ((p.revents & POLLOUT) != 0)
            flags |= clap::fdWrite;
        // poll reports errors and hang-ups even though they were not asked for; both reach the
        // plug-in as an error.
        if ((p.revents & (POLLERR | POLLHUP)) != 0)
            flags |= clap::fdError;

        // An earlier callback in this loop may have unregistered the descriptor, so it is looked
        // up again before the plug-in is told.
        if (flags != 0 && i.fds.count (p.fd) != 0)
            i.pluginFds->onFd (i.plugin, p.fd, flags);
    }
}

const clap::Plugin& ClapPluginInstance::getClapPlugin() const { return *impl->plugin; }

const void* ClapPluginInstance::getClapExtension (const char* id) const { return impl->plugin->getExtension (impl->plugin, id); }

ClapPluginInstance::HostCalls& ClapPluginInstance::getHostCalls() { return impl->calls; }

bool ClapPluginInstance::hasEditor() const { return impl->gui != nullptr && impl->gui->isApiSupported (impl->plugin, clap::windowApiX11, false); }

juce::AudioProcessorEditor* ClapPluginInstance::createEditor()
{
    if (! hasEditor())
        return nullptr;

    auto editor = std::make_unique<ClapEditor> (*this, *impl);
    // If the plug-in could not create its GUI, the editor is deleted here and the caller gets
    // null.
    return editor->isCreated() ? editor.release() : nullptr;
}

//==============================================================================
void ClapPluginInstance::getStateInformation (juce::MemoryBlock& data)
{
    data.reset();

    if (impl->state == nullptr)
        return;

    const clap::OutputStream stream {
        &data,
        [] (const clap::OutputStream* s, const void* buffer, std::uint64_t size) -> std::int64_t
        {
            static_cast<juce::MemoryBlock*> (s->ctx)->append (buffer, (size_t) size);
            return (std::int64_t) size;
        },
    };

    // A failed save may have written part of the data; clearing it leaves an empty block instead
    // of a truncated state.
    if (! impl->state->save (impl->plugin, &stream))
        data.reset();
}

void ClapPluginInstance::setStateInformation (const void* data, int size)
{
    if (impl->state == nullptr || data == nullptr || size < 0)
        return;

    // Read in small pieces, as a host reading from a file would hand it over.
    struct Reader
    {
        const char* data;
        size_t size, position;
    } reader { static_cast<const char*> (data), (size_t) size, 0 };

    const clap::InputStream stream {
        &reader,
        [] (const clap::InputStream* s, void* buffer, std::uint64_t wanted) -> std::int64_t
        {
            auto& r = *static_cast<Reader*> (s->ctx);
            // Returns the smallest of the wanted size, the remainder and 1000. A state of 2500
            // bytes arrives as 1000, 1000 and 500, and then 0, which marks the end of the stream.
            const auto n = juce::jmin ((size_t) wanted, r.size - r.position, (size_t) 1000);
            std::memcpy (buffer, r.data + r.position, n);
            r.position += n;
            return (std::int64_t) n;
        },
    };

    // Loading changes parameters inside the plug-in without the host's involvement, so the cached
    // values are read back. After a failed load they stay as they were.
    if (impl->state->load (impl->plugin, &stream))
        impl->readValues();
}
} // namespace quelvo::host
