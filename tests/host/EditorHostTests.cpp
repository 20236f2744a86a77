// The editor of the built VST3, VST2 and CLAP modules in real windows, as a host opens it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EditorHosting.h"
#include "Hosting.h"
#include "support/TestHelpers.h"

namespace
{
using namespace quelvo::host;

juce::File homeFolder()
{
    return juce::File (juce::String (getenv ("HOME")));
}

/** Where the Bypass switch sits in the window (at scale 1), and the icon pictures it shows. */
const juce::Rectangle<int> bypassArea (597, 15, 20, 20);

juce::Image bypassIcon (bool on)
{
    return juce::ImageFileFormat::loadFrom (juce::File (QUELVO_RESOURCE_DIR).getChildFile (on ? "icon_bypass_on.png" : "icon_bypass_off.png"));
}

/** A 40 x 40 icon as the window should show it at 20 x 20: each 2 x 2 block averaged (colours
    weighted by their alpha), over the panel colour that each row shows beside the icon. */
juce::Image drawnAtHalfSize (const juce::Image& icon, const std::vector<juce::Colour>& panelByRow)
{
    juce::Image out (juce::Image::RGB, icon.getWidth() / 2, icon.getHeight() / 2, false);

    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
        {
            double alpha = 0.0, rgb[3] = {};

            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const auto c = icon.getPixelAt (2 * x + dx, 2 * y + dy);
                    const auto a = c.getFloatAlpha() / 4.0;
                    alpha += a;
                    rgb[0] += a * c.getRed();
                    rgb[1] += a * c.getGreen();
                    rgb[2] += a * c.getBlue();
                }

            const auto panel = panelByRow[(size_t) y];
            const auto over = [&] (double value, juce::uint8 below)
            { return (juce::uint8) juce::jlimit (0.0, 255.0, std::round (value + (1.0 - alpha) * below)); };
            out.setPixelAt (x, y, juce::Colour (over (rgb[0], panel.getRed()), over (rgb[1], panel.getGreen()), over (rgb[2], panel.getBlue())));
        }

    return out;
}

/** The mean difference of two pictures of one size, over every pixel and colour channel. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }

    return sum / (3.0 * a.getWidth() * a.getHeight());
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
        QUELVO_SKIP_WITHOUT_DISPLAY();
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

TEST_P (EditorHostTest, TheBypassSwitchShowsItsPowerIcon)
{
    const juce::Image icons[] = { bypassIcon (false), bypassIcon (true) };
    ASSERT_TRUE (icons[0].isValid() && icons[1].isValid());

    auto loaded = load();
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    juce::AudioProcessorParameter* bypass = nullptr;

    // The effect's own switch: the VST3 wrapper appends a host bypass of the same name.
    for (auto* parameter : plugin.getParameters())
        if (bypass == nullptr && parameter->getName (50) == "Bypass")
            bypass = parameter;

    ASSERT_NE (bypass, nullptr);
    auto audio = std::make_unique<AudioThread> (plugin); // VST3 and CLAP hand values over while processing
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    showAndRun (*editor, 0, 0, 100);

    // On is the effect running (the amber icon), off is bypassed (the grey one); each state is
    // checked against both icons, so a padlock over the switch or a wrong picture both fail.
    for (const bool on : { true, false, true })
    {
        bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        double toOwn = 0.0, toOther = 0.0;
        juce::Image shot;

        const auto shown = quelvo::test::runMessageLoopUntil ([&]
                                                              {
            const auto window = editor->getScreenBounds();
            shot = grabScreen (bypassArea.withX (bypassArea.getX() - 6).withWidth (bypassArea.getWidth() + 6) + window.getPosition());

            if (! shot.isValid())
                return false;

            std::vector<juce::Colour> panel;

            for (int y = 0; y < bypassArea.getHeight(); ++y)
                panel.push_back (shot.getPixelAt (2, y)); // the panel four units left of the switch

            const auto area = shot.getClippedImage ({ 6, 0, bypassArea.getWidth(), bypassArea.getHeight() });
            toOwn = meanDifference (area, drawnAtHalfSize (icons[on ? 1 : 0], panel));
            toOther = meanDifference (area, drawnAtHalfSize (icons[on ? 0 : 1], panel));
            return toOwn < 6.0 && toOther > 3.0 * toOwn; },
                                                              5000);

        const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (juce::String ("bypass-") + formatLabel (GetParam()) + (on ? "-on.png" : "-off.png"));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot.rescaled (shot.getWidth() * 8, shot.getHeight() * 8, juce::Graphics::lowResamplingQuality), out);

        EXPECT_TRUE (shown) << (on ? "on" : "off") << ": mean difference " << toOwn << " from its icon, " << toOther << " from the other";
    }

    closeEditor (editor);
    audio.reset();
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Modules, EditorHostTest, testing::Values (ModuleFormat::vst3, ModuleFormat::vst2, ModuleFormat::clap), formatName);
} // namespace
