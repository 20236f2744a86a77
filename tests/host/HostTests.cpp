// What a host sees of the built modules, through JUCE's own VST3 and VST2 hosting and the
// project's own CLAP host.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <thread>
#include <cerrno>
#include <iostream>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include "ClapHosting.h"
#include "Hosting.h"
#include "support/ExpectedParameters.h"
#include "support/HeapCounter.h"

// The VST3 factory as the module exports it: only the calls this test makes. It has external
// linkage, or the compiler could conclude that nothing implements it.
struct ClassInfo
{
    char cid[16];
    int cardinality;
    char category[32];
    char name[64];
};

struct PluginFactory
{
    virtual int queryInterface (const char*, void**) = 0;
    virtual unsigned int addRef() = 0;
    virtual unsigned int release() = 0;
    virtual int getFactoryInfo (void*) = 0;
    virtual int countClasses() = 0;
    virtual int getClassInfo (int index, ClassInfo* info) = 0;
};

namespace
{
using namespace quelvo::host;

class HostTest : public testing::TestWithParam<ModuleFormat>
{
protected:
    void SetUp() override
    {
        loaded = loadPlugin (moduleFor (GetParam()), GetParam());
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    LoadedPlugin loaded;
};

/** The VST 2.4 effect behind a loaded VST2 instance; null for other formats. */
AEffect* effectOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
        AEffect* effect = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.effect;
}

std::string formatName (const testing::TestParamInfo<ModuleFormat>& info) { return formatLabel (info.param); }

TEST_P (HostTest, ReportsItsIdentity)
{
    const auto& d = loaded.description;
    EXPECT_EQ (d.name, "Quelvo");
    EXPECT_EQ (d.manufacturerName, "Nemrith");
    // VST2 carries the version as a number, which JUCE's host shows with four fields.
    EXPECT_EQ (d.version, GetParam() == ModuleFormat::vst2 ? juce::String (QUELVO_VERSION) + ".0" : juce::String (QUELVO_VERSION));
    EXPECT_FALSE (d.isInstrument);

    if (GetParam() == ModuleFormat::vst2)
    {
        EXPECT_EQ (d.uniqueId, (int) juce::ByteOrder::bigEndianInt ("qVl0"));
    }

    EXPECT_EQ (plugin().getName(), "Quelvo");
    EXPECT_FALSE (plugin().acceptsMidi());
    EXPECT_FALSE (plugin().producesMidi());
    EXPECT_EQ (plugin().getLatencySamples(), 0);
    // JUCE's VST3 wrapper publishes a program list only for more than one program.
    EXPECT_EQ (plugin().getNumPrograms(), GetParam() == ModuleFormat::vst3 ? 0 : 1);
    EXPECT_TRUE (plugin().getProgramName (0).isEmpty());
}

TEST_P (HostTest, ReportsAnInfiniteTail)
{
    plugin().prepareToPlay (44100.0, 512);
    const auto tail = plugin().getTailLengthSeconds();
    // VST2 has no infinite tail, so its largest tail stands for one.
    EXPECT_TRUE (std::isinf (tail) || tail > 1.0e4) << tail;
}

TEST_P (HostTest, AcceptsOnlyItsLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        int vstIn, vstOut; // the same layouts as VST 2.4 speaker arrangements
        bool accepted;
    };

    const Case cases[] = {
        { Set::stereo(), Set::stereo(), kSpeakerArrStereo, kSpeakerArrStereo, true },
        { Set::mono(), Set::mono(), kSpeakerArrMono, kSpeakerArrMono, true },
        { Set::mono(), Set::stereo(), kSpeakerArrMono, kSpeakerArrStereo, true },
        { Set::stereo(), Set::mono(), kSpeakerArrStereo, kSpeakerArrMono, false },
        { Set::create5point1(), Set::create5point1(), kSpeakerArr51, kSpeakerArr51, false },
        { Set::disabled(), Set::stereo(), kSpeakerArrEmpty, kSpeakerArrStereo, false },
    };

    for (const auto& c : cases)
    {
        const auto description = c.in.getDescription() + " -> " + c.out.getDescription();

        if (GetParam() != ModuleFormat::vst2)
        {
            // A VST3 host switches a bus off by deactivating it, not through an arrangement.
            if (c.in.isDisabled())
                continue;

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (plugin().checkBusesLayoutSupported (layout), c.accepted) << description;
        }
        else
        {
            // JUCE's VST2 host only compares channel counts, so ask the plug-in itself.
            auto* effect = effectOf (plugin());
            ASSERT_NE (effect, nullptr);

            VstSpeakerArrangement in {}, out {};
            in.type = c.vstIn;
            in.numChannels = c.in.size();
            out.type = c.vstOut;
            out.numChannels = c.out.size();
            const auto answer = effect->dispatcher (effect, effSetSpeakerArrangement, 0, (t_fstPtrInt) &in, &out, 0.0f);
            EXPECT_EQ (answer != 0, c.accepted) << description;
        }
    }
}

TEST_P (HostTest, ProcessesAudio)
{
    plugin().setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin().prepareToPlay (44100.0, 512);

    auto audio = makeTestSignal (44100.0, 1.0);
    processInBlocks (plugin(), audio, 512);
    plugin().releaseResources();

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << ch << ":" << i;

    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
}

struct TailThread
{
    int policy, priority, nice;
};

/** The module's tail threads, as the kernel schedules them (their names are cut to 15 characters). */
std::vector<TailThread> tailThreads()
{
    std::vector<TailThread> found;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto dir = entry.getFile();
        if (! dir.getChildFile ("comm").loadFileAsString().startsWith ("ConvolutionBack"))
            continue;

        const auto tid = (pid_t) dir.getFileName().getIntValue();
        sched_param param {};
        const auto policy = sched_getscheduler (tid);
        sched_getparam (tid, &param);
        errno = 0;
        const auto nice = getpriority (PRIO_PROCESS, (id_t) tid);
        found.push_back ({ policy, param.sched_priority, nice });
    }
    return found;
}

/** Runs a second of the test signal through the instance on a thread of its own, real-time at
    the given priority when above 0 (false when the process may not have one). */
bool processOnAudioThread (juce::AudioPluginInstance& instance, int realTimePriority)
{
    bool started = false;
    std::thread audio ([&]
                       {
        if (realTimePriority > 0)
        {
            sched_param param {};
            param.sched_priority = realTimePriority;
            if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) != 0)
                return;
        }
        started = true;
        auto signal = makeTestSignal (44100.0, 1.0);
        processInBlocks (instance, signal, 512); });
    audio.join();
    return started;
}

// The tail threads follow the thread that waits for them: one real-time step below it where the
// process may schedule in real time, otherwise at the highest normal priority it may set.
TEST_P (HostTest, TailThreadsRunBelowARealTimeAudioThreadOrAtTheHighestNormalPriority)
{
    plugin().setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin().prepareToPlay (44100.0, 512);

    const auto describe = [] (const std::vector<TailThread>& threads)
    {
        std::string text;
        for (const auto& t : threads)
            text += (t.policy == SCHED_FIFO ? "SCHED_FIFO " + std::to_string (t.priority) : "SCHED_OTHER nice " + std::to_string (t.nice)) + "; ";
        return text;
    };

    // A normal audio thread: normal tail threads, as high as the process may set them. The
    // set loads beside the audio, and its pairs bring the tail threads.
    for (int i = 0; i < 100 && tailThreads().empty(); ++i)
        ASSERT_TRUE (processOnAudioThread (plugin(), 0));
    ASSERT_TRUE (processOnAudioThread (plugin(), 0));

    // A thread that has just started may not have looked yet: each looks at its start and then
    // on the way to each of its tasks.
    const auto allAlike = []
    {
        const auto found = tailThreads();
        for (const auto& t : found)
            if (t.policy != found.front().policy || t.nice != found.front().nice)
                return false;
        return true;
    };
    for (int i = 0; i < 40 && ! allAlike(); ++i)
        juce::Thread::sleep (50);

    auto threads = tailThreads();
    ASSERT_FALSE (threads.empty());
    const auto normalNice = threads.front().nice;
    for (const auto& t : threads)
    {
        EXPECT_EQ (t.policy, SCHED_OTHER);
        EXPECT_EQ (t.nice, normalNice);
    }
    EXPECT_LE (normalNice, 0);
    std::cout << "tail threads with a normal audio thread: " << describe (threads) << std::endl;
    RecordProperty ("tail_threads_normal_audio", describe (threads));

    // A real-time audio thread, where the process may have one: one step below it.
    constexpr int audioPriority = 20;
    if (! processOnAudioThread (plugin(), audioPriority) || ! processOnAudioThread (plugin(), audioPriority))
    {
        std::cout << "tail threads: real-time scheduling not permitted here (RLIMIT_RTPRIO), so they stay normal" << std::endl;
        RecordProperty ("tail_threads_real_time_audio", "not permitted");
        return;
    }

    // Each tail thread looks on the way to its next task; one that has had none since stays
    // where it was. Never above the audio thread.
    const auto allRealTime = []
    {
        for (const auto& t : tailThreads())
            if (t.policy != SCHED_FIFO)
                return false;
        return true;
    };
    for (int i = 0; i < 40 && ! allRealTime(); ++i)
        juce::Thread::sleep (50);

    threads = tailThreads();
    ASSERT_FALSE (threads.empty());
    for (const auto& t : threads)
    {
        if (t.policy != SCHED_OTHER)
        {
            EXPECT_EQ (t.priority, audioPriority - 1);
        }
    }

    std::cout << "tail threads with a real-time audio thread at " << audioPriority << ": " << describe (threads) << std::endl;
    RecordProperty ("tail_threads_real_time_audio", describe (threads));
    plugin().releaseResources();
}

TEST_P (HostTest, ProcessesBlocksOfAnySizeAlike)
{
    constexpr int maximumBlock = 4096;

    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto other = loadPlugin (moduleFor (GetParam()), GetParam(), rate, maximumBlock);
        ASSERT_NE (other.instance, nullptr) << other.error;

        for (auto* instance : { &plugin(), other.instance.get() })
        {
            instance->setPlayConfigDetails (2, 2, rate, maximumBlock);
            instance->prepareToPlay (rate, maximumBlock);
            ASSERT_TRUE (settle (*instance, maximumBlock)) << "the engines never settled";

            // The impulses' tails differ with how long each instance took to settle.
            instance->reset();
        }

        const auto input = makeTestSignal (rate, 1.5);
        auto whole = input, varying = input;
        processInBlocks (plugin(), whole, maximumBlock);
        processInBlocks (*other.instance, varying, varyingSchedule (maximumBlock, 71));

        for (const auto* output : { &whole, &varying })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output->getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (output->getSample (ch, i))) << ch << ":" << i;

        const auto peak = whole.getMagnitude (0, whole.getNumSamples());
        EXPECT_GT (peak, 0.05f);
        EXPECT_GT (largestDifference (whole, input), 0.1f * peak) << "the effect left the input as it was";
        // The same arithmetic in other groupings: no more apart than rounding.
        EXPECT_LE (largestDifference (whole, varying), 1.0e-5f * peak);

        // Every voice on, which brings noise and a pitch detector into the chain: still finite.
        for (auto* parameter : other.instance->getParameters())
            if (juce::StringArray { "Howl", "Chain 1", "Chain 2", "Trip Enable", "Soft Clip" }.contains (parameter->getName (1024)))
                parameter->setValueNotifyingHost (1.0f);

        auto voiced = input;
        processInBlocks (*other.instance, voiced, varyingSchedule (maximumBlock, 73));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < voiced.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (voiced.getSample (ch, i))) << "every voice on, " << ch << ":" << i;

        EXPECT_GT (largestDifference (voiced, varying), 0.01f * peak) << "the voices added nothing";

        plugin().releaseResources();
        other.instance->releaseResources();
    }
}

/** A host position that stays as the test sets it. */
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Hostile host positions, tempi and metres reach the module through its format's own transport
// calls; with "Trip" synced to them, every block returns and the output stays finite.
TEST_P (HostTest, HostilePositionsLeaveTheOutputFinite)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        double seconds, bpm;
        int numerator, denominator;
    };

    const Case cases[] = {
        { "time NaN", nan, 120.0, 4, 4 },
        { "time inf", inf, 120.0, 4, 4 },
        { "time -1e8 s", -1.0e8, 120.0, 4, 4 },
        { "time 1e12 s", 1.0e12, 120.0, 4, 4 },
        { "tempo 0", 1.0, 0.0, 4, 4 },
        { "tempo NaN", 1.0, nan, 4, 4 },
        { "tempo 1e6", 1.0, 1.0e6, 4, 4 },
        { "metre 0/0", 1.0, 120.0, 0, 0 },
    };

    plugin().setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin().prepareToPlay (44100.0, 512);

    for (auto* parameter : plugin().getParameters())
        if (juce::StringArray { "Trip Enable", "Trip Sync", "Howl", "Chain 1" }.contains (parameter->getName (1024)))
            parameter->setValueNotifyingHost (1.0f);

    FixedPlayHead playHead;
    plugin().setPlayHead (&playHead);

    for (const auto& c : cases)
    {
        playHead.info.setTimeInSeconds (c.seconds);
        playHead.info.setTimeInSamples ((juce::int64) (std::isfinite (c.seconds) ? juce::jlimit (-1.0e15, 1.0e15, c.seconds * 44100.0) : 0.0));
        playHead.info.setPpqPosition (std::isfinite (c.seconds) ? c.seconds * 2.0 : c.seconds);
        playHead.info.setBpm (c.bpm);
        playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
        playHead.info.setIsPlaying (true);

        auto audio = makeTestSignal (44100.0, 0.5);
        processInBlocks (plugin(), audio, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i))) << c.name << ", " << ch << ":" << i;
    }

    plugin().releaseResources();
    plugin().setPlayHead (nullptr);
}

TEST_P (HostTest, OpensAndClosesTheEditorWhileProcessing)
{
    if (! plugin().hasEditor())
        GTEST_SKIP() << "the module offers no editor";

    plugin().setPlayConfigDetails (2, 2, 44100.0, 256);
    plugin().prepareToPlay (44100.0, 256);
    std::atomic<bool> stop { false }, finite { true };

    // The host's audio thread runs on while the main thread opens, drives and closes the editor.
    std::thread audioThread ([&]
                             {
        auto audio = makeTestSignal (44100.0, 0.25);

        while (! stop)
        {
            processInBlocks (plugin(), audio, 256);

            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (audio.getMagnitude (ch, 0, audio.getNumSamples())))
                    finite = false;
        } });

    auto* clapInstance = dynamic_cast<ClapPluginInstance*> (&plugin());

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);

        for (const auto end = juce::Time::getMillisecondCounter() + 700; juce::Time::getMillisecondCounter() < end;)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            if (clapInstance != nullptr)
                clapInstance->dispatchMainThread();
        }

        EXPECT_TRUE (editor->isShowing());
        editor.reset();
    }

    stop = true;
    audioThread.join();
    EXPECT_TRUE (finite.load());
    plugin().releaseResources();
}

TEST_P (HostTest, ProcessesWithoutTouchingTheHeap)
{
    using quelvo::test::CountedScope;
    using quelvo::test::HeapUse;
    constexpr int maximumBlock = 512;

    // This program's allocation functions count the calls of the thread that processes, the
    // module's and the format wrapper's included; the host's own buffers are made outside.
    for (const auto everyVoice : { false, true })
    {
        SCOPED_TRACE (everyVoice ? "every voice on" : "defaults");
        auto loadedHere = loadPlugin (moduleFor (GetParam()), GetParam(), 44100.0, maximumBlock);
        ASSERT_NE (loadedHere.instance, nullptr) << loadedHere.error;
        auto& instance = *loadedHere.instance;
        instance.setPlayConfigDetails (2, 2, 44100.0, maximumBlock);
        instance.prepareToPlay (44100.0, maximumBlock);
        ASSERT_TRUE (settle (instance, maximumBlock)) << "the engines never settled";

        // The voices' noise never lets the output settle, so they come on afterwards; the
        // parameter update they cause runs in the first blocks, which are not counted.
        const auto input = makeTestSignal (44100.0, 2.0);

        if (everyVoice)
        {
            for (auto* parameter : instance.getParameters())
                if (juce::StringArray { "Howl", "Chain 1", "Chain 2", "Trip Enable", "Soft Clip" }.contains (parameter->getName (1024)))
                    parameter->setValueNotifyingHost (1.0f);

            auto warmUp = input;
            processInBlocks (instance, warmUp, maximumBlock);
        }

        juce::AudioBuffer<float> block (2, maximumBlock);
        juce::MidiBuffer midi;
        HeapUse use;
        int start = 0, blocks = 0;

        for (const auto size : varyingSchedule (maximumBlock, 79))
        {
            const auto n = juce::jmin (size, input.getNumSamples() - start);

            if (n <= 0)
                break;

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);

            juce::AudioBuffer<float> section (block.getArrayOfWritePointers(), 2, 0, n);

            {
                CountedScope scope;
                instance.processBlock (section, midi);
                const auto seen = scope.stop();
                use.allocations += seen.allocations;
                use.releases += seen.releases;
                use.threadStarts += seen.threadStarts;
            }

            start += n;
            ++blocks;
        }

        EXPECT_GT (blocks, 300);
        EXPECT_EQ (use.allocations, 0) << "in " << blocks << " blocks";
        EXPECT_EQ (use.releases, 0) << "in " << blocks << " blocks";
        EXPECT_EQ (use.threadStarts, 0);
        EXPECT_GT (block.getMagnitude (0, maximumBlock), 0.0f);
        instance.releaseResources();
    }
}

TEST_P (HostTest, StateRestoresInAnotherInstance)
{
    juce::MemoryBlock first;
    plugin().getStateInformation (first);
    ASSERT_GT (first.getSize(), 0u);

    auto other = loadPlugin (moduleFor (GetParam()), GetParam());
    ASSERT_NE (other.instance, nullptr) << other.error;
    other.instance->setStateInformation (first.getData(), (int) first.getSize());

    juce::MemoryBlock second;
    other.instance->getStateInformation (second);
    EXPECT_EQ (first, second);
}

// JUCE's VST3 wrapper publishes each parameter under the hash of its ID text, kept positive.
juce::String vst3ParameterId (const char* id)
{
    return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
}

TEST_P (HostTest, ListsTheTwentyTwoParameters)
{
    using quelvo::test::ParameterKind;

    const auto isVst3 = GetParam() == ModuleFormat::vst3;
    // Both formats keep a parameter under the hash of its ID text and report every text.
    const auto hasTexts = GetParam() != ModuleFormat::vst2;
    const auto& params = plugin().getParameters();
    const auto& expected = quelvo::test::expectedParameters();

    // The VST3 wrapper appends its own host bypass after the plug-in's parameters.
    ASSERT_EQ (params.size(), isVst3 ? 23 : 22);

    for (int i = 0; i < 22; ++i)
    {
        const auto& e = expected[(size_t) i];
        auto* p = plugin().getHostedParameter (i);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.name);

        EXPECT_EQ (p->getName (1024), juce::String (e.name));
        EXPECT_EQ (p->getParameterID(), hasTexts ? vst3ParameterId (e.id) : juce::String (i));
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_NEAR (p->getValue(), e.defaultValue, 1.0e-6f);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (e.defaultText));

        if (hasTexts)
        {
            // VST2 carries no defaults, nor texts for values other than the current one.
            EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 1.0e-6f);
            EXPECT_EQ (p->isDiscrete(), e.kind != ParameterKind::continuous);

            for (const auto& t : e.texts)
                EXPECT_EQ (p->getText (t.value, 1024), juce::String (t.text)) << "at " << t.value;

            for (const auto& t : e.parses)
                EXPECT_NEAR (p->getValueForText (t.text), t.value, 1.0e-5f) << "text " << t.text;
        }
        else
        {
            for (const auto& t : e.texts)
            {
                p->setValue (t.value);
                EXPECT_EQ (p->getCurrentValueAsText(), juce::String (t.text)) << "at " << t.value;
            }

            p->setValue (e.defaultValue);
        }
    }

    // The plug-in's own "Bypass" is on while it processes, so it must never be the host's.
    auto* hostBypass = plugin().getBypassParameter();
    EXPECT_NE (hostBypass, params[20]);

    if (isVst3)
    {
        EXPECT_EQ (hostBypass, params[22]);
        EXPECT_NE (plugin().getHostedParameter (22)->getParameterID(), vst3ParameterId ("Bypass"));
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, HostTest, testing::Values (ModuleFormat::vst3, ModuleFormat::vst2, ModuleFormat::clap), formatName);

// The factory object is the module's, not of a type this program knows: calls through it are
// outside what the sanitizer's type check can follow.
__attribute__ ((no_sanitize ("vptr"))) std::vector<ClassInfo> readClasses (PluginFactory& factory)
{
    std::vector<ClassInfo> classes;

    for (int i = 0; i < factory.countClasses(); ++i)
    {
        ClassInfo info {};

        if (factory.getClassInfo (i, &info) == 0)
            classes.push_back (info);
    }

    return classes;
}

__attribute__ ((no_sanitize ("vptr"))) void releaseFactory (PluginFactory& factory) { factory.release(); }

TEST (HostTestVst3, ClassIdFollowsTheVst2MigrationRule)
{
    const auto binary = modulePaths().vst3.getChildFile ("Contents/x86_64-linux/Quelvo.so");
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = PluginFactory* (*) ();
    auto moduleEntry = (EntryFunction) dlsym (handle, "ModuleEntry");
    auto getFactory = (FactoryFunction) dlsym (handle, "GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);

    if (moduleEntry != nullptr)
        moduleEntry (handle);

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // The VST2 replacement ID: "VST", the four-character plug-in code, then the lower-case name.
    const unsigned char expected[16] = { 'V', 'S', 'T', 'q', 'V', 'l', '0', 'q', 'u', 'e', 'l', 'v', 'o', 0, 0, 0 };
    bool foundAudioModule = false;

    for (const auto& info : readClasses (*factory))
    {
        if (juce::String (info.category) == "Audio Module Class")
        {
            foundAudioModule = true;
            EXPECT_EQ (juce::String (info.name), "Quelvo");
            EXPECT_EQ (std::memcmp (info.cid, expected, 16), 0)
                << juce::String::toHexString (info.cid, 16);
        }
    }

    EXPECT_TRUE (foundAudioModule);
    releaseFactory (*factory);

    if (auto moduleExit = (bool (*)()) dlsym (handle, "ModuleExit"))
        moduleExit();

    dlclose (handle);
}
} // namespace
