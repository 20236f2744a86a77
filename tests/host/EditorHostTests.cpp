// The editor of the built VST3, VST2 and CLAP modules in real windows, as a host opens it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EditorHosting.h"
#include "Hosting.h"

namespace
{
using namespace quelvo::host;

juce::File homeFolder()
{
    return juce::File (juce::String (getenv ("HOME")));
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Feeds the instance audio on a thread of its own, as a host's audio thread does. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p)
        : plugin (p)
    {
        worker = std::thread ([this]
                              {
                                  juce::AudioBuffer<float> audio (2, 256);
                                  juce::MidiBuffer midi;
                                  juce::Random random (7);
                                  while (! stop.load())
                                  {
                                      for (int ch = 0; ch < 2; ++ch)
                                          for (int i = 0; i < 256; ++i)
                                              audio.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
                                      plugin.processBlock (audio, midi);
                                      ++blocks;
                                      std::this_thread::sleep_for (std::chrono::milliseconds (2));
                                  } });
    }

    ~AudioThread()
    {
        stop.store (true);
        worker.join();
    }

    std::atomic<int> blocks { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread worker;
};

class EditorHostTest : public testing::TestWithParam<ModuleFormat>
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display (run under xvfb)";
        writeScratchSettings (homeFolder(), false, 1.0);
    }

    void TearDown() override { writeScratchSettings (homeFolder(), false, 1.0); }

    LoadedPlugin load()
    {
        auto loaded = loadPlugin (moduleFor (GetParam()), GetParam());
        if (loaded.instance != nullptr)
        {
            loaded.instance->enableAllBuses();
            loaded.instance->setPlayConfigDetails (2, 2, 44100.0, 256);
            loaded.instance->prepareToPlay (44100.0, 256);
        }
        return loaded;
    }
};

std::string formatName (const testing::TestParamInfo<ModuleFormat>& info) { return formatLabel (info.param); }

TEST_P (EditorHostTest, OpensResizesAndClosesWhileAudioRuns)
{
    auto loaded = load();
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    EXPECT_TRUE (plugin.hasEditor());

    auto audio = std::make_unique<AudioThread> (plugin);
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        showAndRun (*editor, 10, 10, 60);
        EXPECT_GE (editor->getWidth(), 316);

        const int width = round % 2 == 0 ? 950 : 474;
        editor->setSize (width, (int) std::lround (width * 680.0 / 633.0));
        runMessages (40);
        closeEditor (editor);
    }
    EXPECT_GT (audio->blocks.load(), 20);
    audio.reset(); // the audio thread stops before the host releases the plug-in
    plugin.releaseResources();
}

TEST_P (EditorHostTest, TwoInstancesWithEditorsAtOnce)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first.instance, nullptr) << first.error;
    ASSERT_NE (second.instance, nullptr) << second.error;

    auto audioA = std::make_unique<AudioThread> (*first.instance);
    auto audioB = std::make_unique<AudioThread> (*second.instance);
    std::unique_ptr<juce::AudioProcessorEditor> a (first.instance->createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> b (second.instance->createEditorIfNeeded());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    showAndRun (*a, 0, 0, 100);
    showAndRun (*b, 640, 0, 300);

    // Both show the window: the top bar's dark panels are at the same place in each.
    const auto shotA = grabScreen (a->getScreenBounds());
    const auto shotB = grabScreen (b->getScreenBounds());
    ASSERT_TRUE (shotA.isValid() && shotB.isValid());
    EXPECT_LT (shotA.getPixelAt (350, 25).getBrightness(), 0.3f);
    EXPECT_LT (shotB.getPixelAt (350, 25).getBrightness(), 0.3f);

    closeEditor (a); // closing one leaves the other working
    runMessages (100);
    closeEditor (b);
    audioA.reset();
    audioB.reset();
    first.instance->releaseResources();
    second.instance->releaseResources();
}

TEST_P (EditorHostTest, OpenGLOnAndOff)
{
    for (bool openGL : { true, false })
    {
        writeScratchSettings (homeFolder(), openGL, 1.0);
        auto loaded = load();
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        auto audio = std::make_unique<AudioThread> (*loaded.instance);

        std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        showAndRun (*editor, 0, 0, 600);

        // What the X server shows, OpenGL output included: the picture is there.
        const auto shot = grabScreen (editor->getScreenBounds());
        ASSERT_TRUE (shot.isValid());
        EXPECT_EQ (shot.getWidth(), 633);
        const auto wood = shot.getPixelAt (200, 260);
        EXPECT_GT (wood.getRed(), wood.getBlue()) << (openGL ? "OpenGL " : "software ") << wood.toString();

        closeEditor (editor);
        audio.reset();
        loaded.instance->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, EditorHostTest, testing::Values (ModuleFormat::vst3, ModuleFormat::vst2, ModuleFormat::clap), formatName);
} // namespace
