// What a built module shows the process that loads it, and what it leaves there: its dynamic
// symbol table read from the file, and the threads, descriptors and memory of a host that
// loads, uses and unloads it a hundred times.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <malloc.h>
#include <unistd.h>

#include <map>
#include <set>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "EditorHosting.h"
#include "Hosting.h"
#include "support/HeapInUse.h"
#include "support/TestHelpers.h"

namespace
{
using namespace quelvo::host;

/** The shared object inside a module: a VST3 bundle holds it, the other formats are one. */
juce::File sharedObjectOf (ModuleFormat format)
{
    const auto module = moduleFor (format);
    return format == ModuleFormat::vst3 ? module.getChildFile ("Contents/x86_64-linux/Quelvo.so") : module;
}

/** The names a shared object exports: the defined, non-local entries of its .dynsym section,
    read from the ELF file itself. Empty, with a note, when the file is not a 64-bit ELF
    object with one. */
std::set<std::string> exportedSymbols (const juce::File& file, std::string& note)
{
    // Mapped, not read: tens of megabytes on the heap would disturb the memory figures of
    // the tests that follow.
    const juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

    if (mapped.getData() == nullptr || mapped.getSize() < sizeof (Elf64_Ehdr))
    {
        note = "cannot read " + file.getFullPathName().toStdString();
        return {};
    }

    const auto* base = static_cast<const char*> (mapped.getData());
    const auto size = mapped.getSize();
    Elf64_Ehdr header;
    std::memcpy (&header, base, sizeof (header));

    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof (Elf64_Shdr) || header.e_shoff > size
        || (size - header.e_shoff) / sizeof (Elf64_Shdr) < header.e_shnum)
    {
        note = "not a 64-bit ELF object with section headers";
        return {};
    }

    const auto section = [&] (size_t index)
    {
        Elf64_Shdr s;
        std::memcpy (&s, base + header.e_shoff + index * sizeof (Elf64_Shdr), sizeof (s));
        return s;
    };

    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const auto symbols = section (i);

        if (symbols.sh_type != SHT_DYNSYM)
            continue;

        if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof (Elf64_Sym) || symbols.sh_offset > size
            || symbols.sh_size > size - symbols.sh_offset)
            break;

        const auto strings = section (symbols.sh_link);

        if (strings.sh_offset > size || strings.sh_size > size - strings.sh_offset)
            break;

        std::set<std::string> names;

        // Entry 0 is the null symbol.
        for (size_t n = 1; n < symbols.sh_size / sizeof (Elf64_Sym); ++n)
        {
            Elf64_Sym symbol;
            std::memcpy (&symbol, base + symbols.sh_offset + n * sizeof (Elf64_Sym), sizeof (symbol));

            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND (symbol.st_info) == STB_LOCAL || symbol.st_name >= strings.sh_size)
                continue;

            const auto* name = base + strings.sh_offset + symbol.st_name;
            names.insert (std::string (name, strnlen (name, strings.sh_size - symbol.st_name)));
        }

        return names;
    }

    note = "no usable .dynsym section";
    return {};
}

TEST (ModuleExports, OnlyTheFormatsEntryPoints)
{
    struct Case
    {
        ModuleFormat format;
        std::set<std::string> entryPoints;
    };

    const Case cases[] = {
        { ModuleFormat::vst3, { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { ModuleFormat::vst2, { "VSTPluginMain", "main" } },
        { ModuleFormat::clap, { "clap_entry" } },
    };

    for (const auto& c : cases)
    {
        std::string note;
        const auto exported = exportedSymbols (sharedObjectOf (c.format), note);
        EXPECT_EQ (exported, c.entryPoints) << formatLabel (c.format) << " " << note;

        // The reader and the dynamic loader agree on each of them.
        if (auto* handle = dlopen (sharedObjectOf (c.format).getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL))
        {
            for (const auto& name : c.entryPoints)
                EXPECT_NE (dlsym (handle, name.c_str()), nullptr) << formatLabel (c.format) << " " << name;

            dlclose (handle);
        }
    }
}

//==============================================================================
double heapInUseMB()
{
    return quelvo::test::heapBytesInUse() / (1024.0 * 1024.0);
}

/** What the process holds: its threads, open descriptors, resident memory and heap. */
struct ProcessUsage
{
    int threads = 0, descriptors = 0;
    double residentMB = 0.0, heapMB = 0.0;

    static ProcessUsage now()
    {
        // Freed memory that the allocator still holds is not the module's.
        malloc_trim (0);
        ProcessUsage usage;
        usage.threads = juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
        usage.descriptors = juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);

        const auto statm = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);

        if (statm.size() > 1)
            usage.residentMB = statm[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);

        usage.heapMB = heapInUseMB();

        return usage;
    }

    /** Waits, running messages, until the threads and descriptors stop going away: the
        module's own threads and the host's end a moment after their owners. */
    static ProcessUsage settled()
    {
        auto usage = now();

        for (int quiet = 0, round = 0; quiet < 5 && round < 100; ++round)
        {
            runMessages (20);
            const auto next = now();
            quiet = next.threads == usage.threads && next.descriptors == usage.descriptors ? quiet + 1 : 0;
            usage = next;
        }

        return usage;
    }

    /** The threads' names and the descriptors' targets, for a failure message. */
    static std::string describe()
    {
        juce::StringArray threads, descriptors;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            threads.add (task.getChildFile ("comm").loadFileAsString().trim());

        for (const auto& fd : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
            descriptors.add (fd.getLinkedTarget().getFullPathName());

        return ("threads: " + threads.joinIntoString (", ") + "\ndescriptors: " + descriptors.joinIntoString (", ")).toStdString();
    }
};

TEST (ProcessUsage, TheHeapFigureSeesWhatIsHeld)
{
    // A thousand kilobyte blocks, as a leak of a kilobyte a cycle would hold after as many.
    const auto before = heapInUseMB();
    std::vector<std::unique_ptr<char[]>> held;

    for (int i = 0; i < 1000; ++i)
    {
        held.emplace_back (new char[1024]);
        held.back()[0] = (char) i;
    }

    EXPECT_NEAR (heapInUseMB() - before, 1000.0 / 1024.0, 0.1);
    held.clear();
    EXPECT_NEAR (heapInUseMB() - before, 0.0, 0.05);
}

//==============================================================================
using namespace Steinberg;

/** The host's side of a VST3 editor on Linux: the frame that sizes it and the run loop that
    serves its descriptors and timers from the host's own message loop. */
class Vst3Frame : public IPlugFrame
    , public Linux::IRunLoop
{
public:
    ~Vst3Frame()
    {
        for (const auto& entry : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (entry.first);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))
            *object = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop_iid))
            *object = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }

        return kResultOk;
    }

    // Owned by the test, which outlives every view it is given to.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        if (handlers.count (fd) == 0)
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
                                                      {
                                                          for (auto* h : std::vector<Linux::IEventHandler*> (handlers[ready]))
                                                              h->onFDIsSet (ready); });

        handlers[fd].push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            auto& list = it->second;
            list.erase (std::remove (list.begin(), list.end(), handler), list.end());

            if (list.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = handlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;

        timers.push_back (std::make_unique<HandlerTimer> (*handler));
        timers.back()->startTimer ((int) milliseconds);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t)
                                      { return &t->handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

private:
    struct HandlerTimer : public juce::Timer
    {
        explicit HandlerTimer (Linux::ITimerHandler& h)
            : handler (h)
        {
        }
        void timerCallback() override { handler.onTimer(); }
        Linux::ITimerHandler& handler;
    };

    std::map<int, std::vector<Linux::IEventHandler*>> handlers;
    std::vector<std::unique_ptr<HandlerTimer>> timers;
};

template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

/** One cycle of a host that opens the VST3 module itself, so that it is closed again at the
    end: JUCE's VST3 hosting keeps every module it opened until the process ends. */
void vst3Cycle (const juce::File& sharedObject)
{
    auto* library = dlopen (sharedObject.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (library, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (library));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    PClassInfo info {};

    for (int32 i = 0; i < factory->countClasses(); ++i)
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            break;

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    TUID controllerId {};
    ASSERT_EQ (factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    auto* componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    auto* controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
    ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    // Prepared and active as for playing, so the engines' own threads start.
    if (auto* processor = query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid))
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 44100.0 };
        processor->setupProcessing (setup);
        component->setActive (true);
        component->setActive (false);
        processor->release();
    }

    {
        Vst3Frame frame;
        auto* view = controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        view->setFrame (&frame);
        ViewRect size {};
        view->getSize (&size);

        juce::Component parent;
        parent.setSize (juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()));
        showAndRun (parent, 20, 20, 20);
        EXPECT_EQ (view->attached ((void*) parent.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        runMessages (60);
        view->removed();
        runMessages (50);
        view->setFrame (nullptr);
        view->release();
    }

    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
    moduleExit();
    dlclose (library);
}

/** One cycle through JUCE's VST2 hosting or the project's CLAP host, which both close the
    module when its last instance goes. */
void hostedCycle (ModuleFormat format)
{
    auto loaded = loadPlugin (moduleFor (format), format);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin.prepareToPlay (44100.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    showAndRun (*editor, 20, 20, 60);
    closeEditor (editor);
    plugin.releaseResources();
}

class ModuleCycles : public testing::TestWithParam<ModuleFormat>
{
protected:
    void SetUp() override
    {
        QUELVO_SKIP_WITHOUT_DISPLAY();
        writeScratchSettings (juce::File (juce::String (getenv ("HOME"))), false, 1.0);

        // Large blocks always come from their own mappings and go back when freed. Otherwise the
        // allocator raises its threshold as they are freed and keeps the next ones in its heap,
        // where the resident size then steps by megabytes with no memory lost.
        mallopt (M_MMAP_THRESHOLD, 64 * 1024);
    }

    void cycle()
    {
        if (GetParam() == ModuleFormat::vst3)
            vst3Cycle (sharedObjectOf (ModuleFormat::vst3));
        else
            hostedCycle (GetParam());
    }
};

TEST_P (ModuleCycles, AHundredLoadsLeaveNothingBehind)
{
    // The first cycles load what stays for the life of the process (the X connection of the
    // module's window system, fonts, the GL driver); they are not counted.
    for (int i = 0; i < 5; ++i)
    {
        cycle();
        ASSERT_FALSE (HasFatalFailure()) << "warm-up cycle " << i;
    }

    const auto before = ProcessUsage::settled();

    for (int i = 0; i < 100; ++i)
    {
        cycle();
        ASSERT_FALSE (HasFatalFailure()) << "cycle " << i;
    }

    const auto after = ProcessUsage::settled();
    std::cout << formatLabel (GetParam()) << ": threads " << before.threads << " -> " << after.threads << ", descriptors "
              << before.descriptors << " -> " << after.descriptors << ", resident " << juce::String (before.residentMB, 1)
              << " -> " << juce::String (after.residentMB, 1) << " MB, heap in use " << juce::String (before.heapMB, 3)
              << " -> " << juce::String (after.heapMB, 3) << " MB" << std::endl;

    EXPECT_LE (after.threads, before.threads) << ProcessUsage::describe();
    EXPECT_LE (after.descriptors, before.descriptors) << ProcessUsage::describe();
    // After the suite's other tests the resident size moves by up to 20 MB either way (the
    // pages the allocator keeps, the stacks of ended threads that the C library caches); a
    // module left behind at each unload costs megabytes a cycle. The heap in use is exact: a
    // leak of a few kilobytes a cycle shows there.
    EXPECT_LT (after.residentMB - before.residentMB, 64.0) << "640 kB or more a cycle";
    EXPECT_LT (after.heapMB - before.heapMB, 1.0) << "10 kB or more a cycle";

    // Kept resident on purpose: the module is still mapped after its last close.
    auto* resident = dlopen (sharedObjectOf (GetParam()).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (resident, nullptr);

    if (resident != nullptr)
        dlclose (resident);
}

std::string formatName (const testing::TestParamInfo<ModuleFormat>& info) { return formatLabel (info.param); }

INSTANTIATE_TEST_SUITE_P (Modules, ModuleCycles, testing::Values (ModuleFormat::vst3, ModuleFormat::vst2, ModuleFormat::clap), formatName);
} // namespace
