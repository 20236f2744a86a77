// What a CLAP host sees of the built module beyond what every format shares: the descriptor
// and factory, the layouts, parameter events inside blocks (without a heap call) and what the
// state tells the host.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "ClapHosting.h"
#include "Hosting.h"
#include "support/ExpectedParameters.h"
#include "support/HeapCounter.h"
#include "support/TestHelpers.h"

namespace
{
using namespace quelvo::host;

std::unique_ptr<ClapPluginInstance> loadClap()
{
    juce::String error;
    auto instance = ClapPluginInstance::create (modulePaths().clap, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

int parameterIndex (const char* name)
{
    const auto& expected = quelvo::test::expectedParameters();

    for (size_t i = 0; i < expected.size(); ++i)
        if (std::strcmp (expected[i].name, name) == 0)
            return (int) i;

    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

/** The module opened by hand, as a host that knows nothing of JUCE opens it. */
struct RawModule
{
    RawModule()
    {
        handle = dlopen (modulePaths().clap.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle != nullptr)
            entry = static_cast<const clap::PluginEntry*> (dlsym (handle, "clap_entry"));

        if (entry != nullptr && entry->init (modulePaths().clap.getFullPathName().toRawUTF8()))
            factory = static_cast<const clap::PluginFactory*> (entry->getFactory (clap::pluginFactoryId));
    }

    ~RawModule()
    {
        if (factory != nullptr)
            entry->deinit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    const clap::PluginEntry* entry = nullptr;
    const clap::PluginFactory* factory = nullptr;
};

TEST (ClapModule, DescribesItselfAndRefusesWhatIsNotIt)
{
    RawModule module;
    ASSERT_NE (module.entry, nullptr) << dlerror();
    ASSERT_NE (module.factory, nullptr);

    EXPECT_EQ (module.entry->clapVersion.major, 1u);
    EXPECT_EQ (module.entry->clapVersion.minor, 1u);
    EXPECT_EQ (module.entry->clapVersion.revision, 8u);
    EXPECT_EQ (module.entry->getFactory ("clap.preset-discovery-factory"), nullptr);

    ASSERT_EQ (module.factory->getPluginCount (module.factory), 1u);
    EXPECT_EQ (module.factory->getPluginDescriptor (module.factory, 1), nullptr);
    const auto* d = module.factory->getPluginDescriptor (module.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, "com.Nemrith.Quelvo");
    EXPECT_STREQ (d->name, "Quelvo");
    EXPECT_STREQ (d->vendor, "Nemrith");
    EXPECT_STREQ (d->version, QUELVO_VERSION);

    juce::StringArray features;

    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.add (*f);

    EXPECT_TRUE (features.contains ("audio-effect")) << features.joinIntoString (",");
    EXPECT_FALSE (features.contains ("instrument"));

    // No plug-in for another ID, for no host, or for a host of another ABI generation.
    auto instance = loadClap();
    ASSERT_NE (instance, nullptr);
    clap::Host host {};
    host.clapVersion = clap::abiVersion;
    host.getExtension = [] (const clap::Host*, const char*) -> const void*
    { return nullptr; };
    host.requestRestart = host.requestProcess = host.requestCallback = [] (const clap::Host*) {};
    EXPECT_EQ (module.factory->createPlugin (module.factory, &host, "com.Nemrith.Other"), nullptr);
    EXPECT_EQ (module.factory->createPlugin (module.factory, nullptr, d->id), nullptr);
    host.clapVersion = { 0, 9, 0 };
    EXPECT_EQ (module.factory->createPlugin (module.factory, &host, d->id), nullptr);
}

TEST (ClapModule, AnswersItsExtensions)
{
    auto instance = loadClap();
    ASSERT_NE (instance, nullptr);

    for (const auto* id : { clap::extAudioPorts, clap::extAudioPortsConfig, clap::extParams, clap::extState, clap::extLatency, clap::extTail, clap::extRender })
        EXPECT_NE (instance->getClapExtension (id), nullptr) << id;

    EXPECT_EQ (instance->getClapExtension ("clap.note-ports"), nullptr);
    EXPECT_EQ (instance->getClapExtension ("clap.audio-ports.draft"), nullptr);

    const auto& plugin = instance->getClapPlugin();
    auto* latency = static_cast<const clap::PluginLatency*> (instance->getClapExtension (clap::extLatency));
    EXPECT_EQ (latency->get (&plugin), 0u);

    instance->prepareToPlay (48000.0, 256);
    auto* tail = static_cast<const clap::PluginTail*> (instance->getClapExtension (clap::extTail));
    EXPECT_GE (tail->get (&plugin), clap::infiniteTail);

    auto* render = static_cast<const clap::PluginRender*> (instance->getClapExtension (clap::extRender));
    EXPECT_FALSE (render->hasHardRealtimeRequirement (&plugin));
    EXPECT_TRUE (render->set (&plugin, clap::renderOffline));
    EXPECT_TRUE (render->set (&plugin, clap::renderRealtime));
    EXPECT_FALSE (render->set (&plugin, 7));

    // Parameter info: stepped for switches and the choice, none the host's bypass.
    auto* params = static_cast<const clap::PluginParams*> (instance->getClapExtension (clap::extParams));
    const auto& expected = quelvo::test::expectedParameters();
    ASSERT_EQ (params->count (&plugin), (std::uint32_t) expected.size());

    for (std::uint32_t i = 0; i < params->count (&plugin); ++i)
    {
        clap::ParamInfo info {};
        ASSERT_TRUE (params->getInfo (&plugin, i, &info));
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_STREQ (info.name, e.name);
        EXPECT_EQ ((info.flags & clap::paramIsBypass), 0u);
        EXPECT_NE ((info.flags & clap::paramIsAutomatable), 0u);
        EXPECT_EQ ((info.flags & clap::paramIsStepped) != 0, e.kind != quelvo::test::ParameterKind::continuous);
        EXPECT_EQ (info.minValue, 0.0);
        EXPECT_EQ (info.maxValue, e.kind == quelvo::test::ParameterKind::choice ? 2.0 : 1.0);

        // Texts for values out of range or not numbers are refused or clamped, never garbage.
        char text[8] {};
        EXPECT_FALSE (params->valueToText (&plugin, info.id, std::nan (""), text, sizeof (text)));
        EXPECT_TRUE (params->valueToText (&plugin, info.id, 1.0e9, text, sizeof (text)));
        EXPECT_LT (std::strlen (text), sizeof (text));
    }

    clap::ParamInfo beyond {};
    EXPECT_FALSE (params->getInfo (&plugin, params->count (&plugin), &beyond));
    double value = 0.0;
    EXPECT_FALSE (params->getValue (&plugin, 12345u, &value));
}

TEST (ClapModule, OffersTheLayoutsAsConfigurations)
{
    auto instance = loadClap();
    ASSERT_NE (instance, nullptr);
    const auto& plugin = instance->getClapPlugin();
    auto* configs = static_cast<const clap::PluginAudioPortsConfig*> (instance->getClapExtension (clap::extAudioPortsConfig));
    auto* ports = static_cast<const clap::PluginAudioPorts*> (instance->getClapExtension (clap::extAudioPorts));

    struct Case
    {
        std::uint32_t in, out;
    };

    const Case cases[] = { { 2, 2 }, { 1, 1 }, { 1, 2 } };
    ASSERT_EQ (configs->count (&plugin), (std::uint32_t) std::size (cases));

    for (std::uint32_t c = 0; c < configs->count (&plugin); ++c)
    {
        clap::AudioPortsConfig config {};
        ASSERT_TRUE (configs->get (&plugin, c, &config));
        SCOPED_TRACE (config.name);
        EXPECT_EQ (config.mainInputChannelCount, cases[c].in);
        EXPECT_EQ (config.mainOutputChannelCount, cases[c].out);
        ASSERT_TRUE (configs->select (&plugin, config.id));

        clap::AudioPortInfo in {}, out {};
        ASSERT_EQ (ports->count (&plugin, true), 1u);
        ASSERT_TRUE (ports->get (&plugin, 0, true, &in));
        ASSERT_TRUE (ports->get (&plugin, 0, false, &out));
        EXPECT_FALSE (ports->get (&plugin, 1, false, &out));
        EXPECT_EQ (in.channelCount, cases[c].in);
        EXPECT_EQ (out.channelCount, cases[c].out);
        EXPECT_STREQ (in.portType, cases[c].in == 1 ? clap::portMono : clap::portStereo);
        EXPECT_NE (in.flags & clap::audioPortIsMain, 0u);
    }

    EXPECT_FALSE (configs->select (&plugin, 99));

    // A mono input reaches both outputs; no configuration changes while active.
    instance->setPlayConfigDetails (1, 2, 44100.0, 512);
    instance->prepareToPlay (44100.0, 512);
    EXPECT_FALSE (configs->select (&plugin, 0));

    auto audio = makeTestSignal (44100.0, 0.5);
    processInBlocks (*instance, audio, 512);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT (audio.getMagnitude (ch, 0, audio.getNumSamples()), 0.01f) << "output " << ch;

    instance->releaseResources();
}

/** Parameter changes at absolute sample positions of a signal. */
struct Change
{
    int position, parameter;
    float value;
};

std::vector<Change> randomChanges (int length, int seed)
{
    // Changes that act at once, without re-rendering on another thread (as the path levels do)
    // or bringing in the modulation, whose oscillators start at a random phase in each instance.
    const int indices[] = { parameterIndex ("Drive"), parameterIndex ("Wet"), parameterIndex ("Dry"),
                            parameterIndex ("Soft Clip"), parameterIndex ("Bypass") };
    juce::Random random (seed);
    std::vector<Change> changes;

    for (int i = 0; i < 80; ++i)
    {
        const auto index = indices[random.nextInt ((int) std::size (indices))];
        const auto isSwitch = index == indices[3] || index == indices[4];
        changes.push_back ({ random.nextInt (length), index, isSwitch ? (float) random.nextInt (2) : random.nextFloat() });
    }

    std::stable_sort (changes.begin(), changes.end(), [] (const Change& a, const Change& b)
                      { return a.position < b.position; });
    return changes;
}

TEST (ClapModule, ParameterEventsLandOnTheirSampleInBlocksOfAnySize)
{
    constexpr int maximumBlock = 4096;
    constexpr double rate = 44100.0;
    auto inBlock = loadClap(), split = loadClap();
    ASSERT_TRUE (inBlock != nullptr && split != nullptr);

    // The three convolution paths off: their engines render on threads of their own and may
    // take up a change at another time in each instance.
    for (auto* instance : { inBlock.get(), split.get() })
    {
        for (const auto* name : { "Mono Enable", "Stereo Enable", "Resonate Enable" })
            instance->getHostedParameter (parameterIndex (name))->setValue (0.0f);

        instance->dispatchMainThread();
        instance->setPlayConfigDetails (2, 2, rate, maximumBlock);
        instance->prepareToPlay (rate, maximumBlock);
    }

    const auto input = makeTestSignal (rate, 1.5);
    const auto changes = randomChanges (input.getNumSamples(), 5);
    auto withEvents = input, withSplits = input;

    // One instance gets each change as an event inside its block; the other has its blocks cut
    // at every change, which then comes at the start of the next piece.
    const auto schedule = varyingSchedule (maximumBlock, 83);
    size_t next = 0, nextSize = 0;
    juce::AudioBuffer<float> block (2, maximumBlock);

    // The thread that processes touches no heap, events inside the blocks or not; the parameter
    // changes may start the configuration thread, which the audio thread is allowed to do.
    quelvo::test::HeapUse heap;

    const auto runPiece = [&block, &heap] (ClapPluginInstance& instance, juce::AudioBuffer<float>& audio, int start, int length, const std::vector<ClapPluginInstance::ParameterEvent>& events)
    {
        block.setSize (2, length, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, start, length);

        {
            quelvo::test::CountedScope scope;
            instance.processBlockWithEvents (block, events);
            const auto seen = scope.stop();
            heap.allocations += seen.allocations;
            heap.releases += seen.releases;
        }

        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, length);
    };

    for (int start = 0; start < input.getNumSamples();)
    {
        const auto length = juce::jmin (schedule[nextSize], input.getNumSamples() - start);
        nextSize = (nextSize + 1) % schedule.size();

        std::vector<ClapPluginInstance::ParameterEvent> events;
        std::vector<Change> inside;

        for (; next < changes.size() && changes[next].position < start + length; ++next)
        {
            events.push_back ({ changes[next].position - start, changes[next].parameter, changes[next].value });
            inside.push_back (changes[next]);
        }

        runPiece (*inBlock, withEvents, start, length, events);

        for (int pieceStart = start; pieceStart < start + length;)
        {
            std::vector<ClapPluginInstance::ParameterEvent> atStart;

            for (const auto& c : inside)
                if (c.position == pieceStart)
                    atStart.push_back ({ 0, c.parameter, c.value });

            auto pieceEnd = start + length;

            for (const auto& c : inside)
                if (c.position > pieceStart)
                {
                    pieceEnd = c.position;
                    break;
                }

            runPiece (*split, withSplits, pieceStart, pieceEnd - pieceStart, atStart);
            pieceStart = pieceEnd;
        }

        start += length;
    }

    const auto peak = withEvents.getMagnitude (0, withEvents.getNumSamples());
    EXPECT_GT (peak, 0.05f);
    EXPECT_LE (largestDifference (withEvents, withSplits), 1.0e-5f * peak);
    EXPECT_EQ (heap.allocations, 0);
    EXPECT_EQ (heap.releases, 0);

    // Where a change lands: with the defaults back and a block to settle them, muted from
    // sample 2000 of a block, silent once the 10 ms glide is over and not a sample before.
    juce::AudioBuffer<float> muted (2, maximumBlock);
    std::vector<ClapPluginInstance::ParameterEvent> defaults;

    for (const auto index : { parameterIndex ("Drive"), parameterIndex ("Wet"), parameterIndex ("Dry"), parameterIndex ("Soft Clip"), parameterIndex ("Bypass") })
        defaults.push_back ({ 0, index, quelvo::test::expectedParameters()[(size_t) index].defaultValue });

    muted.clear();
    inBlock->processBlockWithEvents (muted, defaults);

    muted.makeCopyOf (makeTestSignal (rate, 0.1));
    muted.setSize (2, maximumBlock, true, true, false);
    inBlock->processBlockWithEvents (muted, { { 2000, parameterIndex ("Wet"), 0.0f }, { 2000, parameterIndex ("Dry"), 0.0f } });
    EXPECT_GT (muted.getMagnitude (0, 1900, 100), 1.0e-3f);
    EXPECT_LT (muted.getMagnitude (2000 + 441 + 2, maximumBlock - 2443), 1.0e-7f);

    inBlock->releaseResources();
    split->releaseResources();
}

TEST (ClapModule, HostAndStateChangesAreNotSentBack)
{
    auto first = loadClap(), second = loadClap();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    const auto drive = parameterIndex ("Drive");

    // Set while inactive: the host flushes it on its main thread.
    first->getHostedParameter (drive)->setValue (0.25f);
    first->dispatchMainThread();
    auto* params = static_cast<const clap::PluginParams*> (first->getClapExtension (clap::extParams));
    clap::ParamInfo info {};
    ASSERT_TRUE (params->getInfo (&first->getClapPlugin(), (std::uint32_t) drive, &info));
    double value = -1.0;
    ASSERT_TRUE (params->getValue (&first->getClapPlugin(), info.id, &value));
    EXPECT_NEAR (value, 0.25, 1.0e-6);

    // Set while processing: the next block carries it.
    first->prepareToPlay (44100.0, 512);
    first->getHostedParameter (drive)->setValue (0.75f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    first->processBlock (block, midi);
    ASSERT_TRUE (params->getValue (&first->getClapPlugin(), info.id, &value));
    EXPECT_NEAR (value, 0.75, 1.0e-6);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    const auto rescansBefore = second->getHostCalls().rescanValues.load();
    second->setStateInformation (state.getData(), (int) state.getSize());
    second->dispatchMainThread();

    EXPECT_EQ (second->getHostCalls().rescanValues.load(), rescansBefore + 1);
    EXPECT_NEAR (second->getHostedParameter (drive)->getValue(), 0.75f, 1.0e-6f);

    // Neither the host's own changes nor a loaded state come back as the plug-in's changes.
    first->processBlock (block, midi);
    first->dispatchMainThread();
    EXPECT_TRUE (first->takeReceivedEvents().empty());
    EXPECT_TRUE (second->takeReceivedEvents().empty());
    EXPECT_EQ (second->getHostCalls().requestFlush.load(), 0);
    first->releaseResources();

    // A state from elsewhere is refused whole when it is larger than any state of the plug-in.
    juce::MemoryBlock huge (20 * 1024 * 1024, true);
    second->setStateInformation (huge.getData(), (int) huge.getSize());
    EXPECT_NEAR (second->getHostedParameter (drive)->getValue(), 0.75f, 1.0e-6f);
}

TEST (ClapModule, SavesTheSameStateBytesAsTheVst2Module)
{
    auto clapPlugin = loadClap();
    auto vst2 = loadPlugin (modulePaths().vst2, ModuleFormat::vst2);
    ASSERT_TRUE (clapPlugin != nullptr && vst2.instance != nullptr) << vst2.error;

    // The same settings in both, made through each format's parameters.
    for (auto* instance : { static_cast<juce::AudioPluginInstance*> (clapPlugin.get()), vst2.instance.get() })
    {
        instance->getHostedParameter (parameterIndex ("Drive"))->setValue (0.3f);
        instance->getHostedParameter (parameterIndex ("Pitch"))->setValue (1.0f);
        instance->getHostedParameter (parameterIndex ("Howl"))->setValue (1.0f);
    }

    clapPlugin->dispatchMainThread();

    // JUCE's VST2 host wraps the plug-in's chunk in a bank file: compare the chunk itself.
    juce::MemoryBlock fromClap, fromVst2;
    clapPlugin->getStateInformation (fromClap);
    ASSERT_TRUE (juce::VSTPluginFormat::getChunkData (vst2.instance.get(), fromVst2, false));
    EXPECT_EQ (fromClap, fromVst2) << fromClap.getSize() << " vs " << fromVst2.getSize();

    // And the other way: the chunk loads into the CLAP module, which saves it unchanged.
    auto other = loadClap();
    ASSERT_NE (other, nullptr);
    juce::MemoryBlock untouched;
    other->getStateInformation (untouched);
    EXPECT_NE (untouched, fromVst2) << "the settings never reached the plug-ins";
    other->setStateInformation (fromVst2.getData(), (int) fromVst2.getSize());
    juce::MemoryBlock again;
    other->getStateInformation (again);
    EXPECT_EQ (again, fromVst2);
}
TEST (ClapModule, AHostThatRunsNoMessagesForItStillShowsTheEditor)
{
    QUELVO_SKIP_WITHOUT_DISPLAY();
    RawModule module;
    ASSERT_NE (module.factory, nullptr);

    // A host with no extensions at all: no timers, no descriptors, not even its own GUI calls.
    clap::Host host {};
    host.clapVersion = clap::abiVersion;
    host.name = host.vendor = host.url = host.version = "";
    host.getExtension = [] (const clap::Host*, const char*) -> const void*
    { return nullptr; };
    host.requestRestart = host.requestProcess = host.requestCallback = [] (const clap::Host*) {};
    const auto* plugin = module.factory->createPlugin (module.factory, &host, "com.Nemrith.Quelvo");
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->init (plugin));
    auto* gui = static_cast<const clap::PluginGui*> (plugin->getExtension (plugin, clap::extGui));
    ASSERT_NE (gui, nullptr) << "no editor for a host without timer or descriptor support";

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 633, 680, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    ASSERT_TRUE (gui->create (plugin, clap::windowApiX11, false));
    std::uint32_t width = 0, height = 0;
    EXPECT_TRUE (gui->getSize (plugin, &width, &height));
    EXPECT_EQ (width, 633u);
    EXPECT_EQ (height, 680u);
    clap::Window window {};
    window.api = clap::windowApiX11;
    window.x11 = parent;
    EXPECT_TRUE (gui->setParent (plugin, &window));
    EXPECT_TRUE (gui->show (plugin));

    // This thread runs no messages of the module's: its own message thread paints the editor
    // into the black window, or nothing does.
    const auto shown = [&]
    {
        XSync (display, False);
        auto* image = XGetImage (display, parent, 316, 340, 1, 1, AllPlanes, ZPixmap);

        if (image == nullptr)
            return false;

        const auto pixel = XGetPixel (image, 0, 0) & 0xffffffu;
        XDestroyImage (image);
        return pixel != 0;
    };

    auto painted = false;

    for (const auto end = juce::Time::getMillisecondCounter() + 10000; ! painted && juce::Time::getMillisecondCounter() < end;)
    {
        painted = shown();
        juce::Thread::sleep (10);
    }

    EXPECT_TRUE (painted) << "the editor never showed in the host's window";
    EXPECT_TRUE (gui->hide (plugin));
    gui->destroy (plugin);
    EXPECT_FALSE (gui->getSize (plugin, &width, &height));
    plugin->destroy (plugin);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
} // namespace
