// The editor's cost: the first editor of the process (time to its first paint and the memory it
// adds), the time from construction to first paint of later editors, and the message thread's
// CPU while it is open, idle and while audio plays at the defaults; at scales 1 and 2, drawn in
// software and through OpenGL. Needs an X server (xvfb-run serves).
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "BenchSupport.h"
#include "editor/QuelvoPluginWindow.h"
#include "editor/QuelvoProcessorEditor.h"
#include "engine/QuelvoAudioProcessor.h"
#include "support/TestHelpers.h"

#include <X11/Xlib.h> // after JUCE: its macros would clash with JUCE's names

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

bool displayAvailable()
{
    static const bool available = []
    {
        XInitThreads();
        XSetErrorHandler (ignoreXErrors);
        return quelvo::test::hasDisplay();
    }();
    return available;
}

void pump()
{
    quelvo::test::runMessageLoopUntil (quelvo::test::pendingDelivered);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** A see-through child on top of everything: its first paint ends the editor's first paint. */
struct PaintProbe : juce::Component
{
    PaintProbe()
    {
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }
    void paint (juce::Graphics&) override { painted.store (true); }
    std::atomic<bool> painted { false };
};

struct Setting
{
    double scale;
    bool openGL;
};

std::unique_ptr<QuelvoProcessorEditor> openEditor (QuelvoAudioProcessor& processor, const Setting& s, PaintProbe& probe)
{
    processor.guiScale = s.scale;
    auto editor = std::make_unique<QuelvoProcessorEditor> (processor);
    if (s.openGL)
        editor->getWindow()->setOpenGLEnabled (true);
    editor->addAndMakeVisible (probe);
    probe.setBounds (editor->getWidth() - 2, editor->getHeight() - 2, 1, 1);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    return editor;
}

bool waitForPaint (PaintProbe& probe, double limitSeconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + limitSeconds * 1000.0;
    while (! probe.painted.load() && juce::Time::getMillisecondCounterHiRes() < end)
    {
        pump();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return probe.painted.load();
}

struct Opening
{
    double seconds = -1.0; // negative when the editor never painted
    double addedMegabytes = 0.0;
};

/** Opens an editor, waits for its first paint and closes it again: how long the paint took to
    come and the resident memory the open editor added. */
Opening openOnce (QuelvoAudioProcessor& processor, const Setting& s)
{
    Opening opening;
    PaintProbe probe;
    const auto residentBefore = quelvo::bench::residentBytes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto editor = openEditor (processor, s, probe);
    if (waitForPaint (probe, 10.0))
    {
        opening.seconds = (juce::Time::getMillisecondCounterHiRes() - start) * 1.0e-3;
        opening.addedMegabytes = (quelvo::bench::residentBytes() - residentBefore) / 1.0e6;
    }
    editor.reset();
    pump();
    return opening;
}

/** The first editor a process opens, when nothing of the window has been made yet, reported on
    its own with the resident memory it adds (registered ahead of the other editor benchmarks,
    so it runs first when they run together); or the editors opened after one has been, each
    timed from construction to first paint. As in a host, the processor has loaded its responses
    before a window opens, so their memory is not taken for the window's. */
void editorOpen (benchmark::State& state, Setting s, bool firstOfProcess)
{
    if (! displayAvailable())
    {
        state.SkipWithError ("no X display (run under xvfb)");
        return;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    QuelvoAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    if (! quelvo::bench::settle (processor, 256))
    {
        state.SkipWithError ("the engines did not settle");
        return;
    }

    if (! firstOfProcess)
        openOnce (processor, s);

    for (auto _ : state)
    {
        const auto opening = openOnce (processor, s);
        if (opening.seconds < 0.0)
        {
            state.SkipWithError ("the editor never painted");
            break;
        }
        state.SetIterationTime (opening.seconds);
        if (firstOfProcess)
            state.counters["added_resident_MB"] = opening.addedMegabytes;
    }
}

/** Keeps the processor busy in real time, as a host's audio thread does at 44.1 kHz. */
struct RealTimeAudio
{
    explicit RealTimeAudio (QuelvoAudioProcessor& p)
        : processor (p)
    {
        worker = std::thread ([this]
                              {
                                  juce::AudioBuffer<float> audio (2, 256);
                                  juce::MidiBuffer midi;
                                  juce::Random random (3);
                                  auto next = std::chrono::steady_clock::now();
                                  while (! stop.load())
                                  {
                                      for (int ch = 0; ch < 2; ++ch)
                                          for (int i = 0; i < 256; ++i)
                                              audio.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
                                      processor.processBlock (audio, midi);
                                      next += std::chrono::microseconds (5805); // 256 samples
                                      std::this_thread::sleep_until (next);
                                  } });
    }
    ~RealTimeAudio()
    {
        stop.store (true);
        worker.join();
    }

    QuelvoAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread worker;
};

void messageThreadLoad (benchmark::State& state, Setting s, bool playing)
{
    if (! displayAvailable())
    {
        state.SkipWithError ("no X display (run under xvfb)");
        return;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    QuelvoAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    PaintProbe probe;
    auto editor = openEditor (processor, s, probe);
    waitForPaint (probe, 10.0);
    std::unique_ptr<RealTimeAudio> audio;
    if (playing)
        audio = std::make_unique<RealTimeAudio> (processor);

    // Settle past the opening save and the lock marks, then measure.
    const auto settleEnd = juce::Time::getMillisecondCounterHiRes() + 1700.0;
    while (juce::Time::getMillisecondCounterHiRes() < settleEnd)
    {
        pump();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        // As a host's message loop runs: sleeping until the next event, then handling it.
        while (juce::Time::getMillisecondCounterHiRes() - wallStart < 2000.0)
            juce::dispatchNextMessageOnSystemQueue (false);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3;
        cpu += threadCpuSeconds() - cpuStart;
        wall += elapsed;
        state.SetIterationTime (elapsed);
    }
    state.counters["message_thread_cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;

    audio.reset();
    editor.reset();
    pump();
}

const Setting settings[] = { { 1.0, false }, { 2.0, false }, { 1.0, true }, { 2.0, true } };

std::string nameOf (const Setting& s)
{
    return std::string (s.scale == 1.0 ? "Scale1" : "Scale2") + (s.openGL ? "/OpenGL" : "/Software");
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("EditorFirstOpen/Scale1/Software", editorOpen, Setting { 1.0, false }, true)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
    for (auto& s : settings)
    {
        benchmark::RegisterBenchmark (("EditorOpen/" + nameOf (s)).c_str(), editorOpen, s, false)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
        benchmark::RegisterBenchmark (("EditorIdle/" + nameOf (s)).c_str(), messageThreadLoad, s, false)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
        benchmark::RegisterBenchmark (("EditorPlaying/" + nameOf (s)).c_str(), messageThreadLoad, s, true)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
    }
    return true;
}();
} // namespace
