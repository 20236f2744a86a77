// The render command through the built VST3 module: it waits for the engines, takes a file and
// parameter settings, and says when its output clips.
#include <gtest/gtest.h>

#include "Render.h"

namespace
{
using namespace quelvo::host;

/** A scratch audio file that goes when the test ends. */
struct ScratchWav
{
    explicit ScratchWav (const juce::AudioBuffer<float>& audio, double rate)
    {
        EXPECT_TRUE (writeWav (file, audio, rate));
    }

    ~ScratchWav() { file.deleteFile(); }

    juce::File file { juce::File::createTempFile (".wav") };
};

RenderOptions optionsFor (const juce::File& input, std::initializer_list<std::pair<const char*, const char*>> settings)
{
    RenderOptions options;
    options.module = modulePaths().vst3;
    options.input = input;
    for (auto& [name, value] : settings)
        options.parameters.set (name, value);
    return options;
}
} // namespace

TEST (RenderCommand, AnImpulseComesBackWithItsTailFromTheFirstSample)
{
    // Before the engines have loaded, the paths pass their input or stay silent: either way the
    // wet-only output would hold no tail after the impulse.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> impulse (1, (int) rate);
    impulse.clear();
    impulse.setSample (0, 0, 0.5f);
    const ScratchWav input (impulse, rate);

    const auto result = renderWith (optionsFor (input.file, { { "Dry", "0" } }));
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.sampleRate, rate);
    ASSERT_EQ (result.audio.getNumSamples(), (int) rate);

    // The render fades each response in over its first hundredth: the tail sounds after it.
    const auto tail = result.audio.getRMSLevel (0, (int) (0.2 * rate), (int) (0.3 * rate));
    EXPECT_GT (tail, 1.0e-4f);
    EXPECT_EQ (result.clippedSamples, 0);
}

TEST (RenderCommand, ParametersAreSetByNameOrValueText)
{
    auto loaded = loadPlugin (modulePaths().vst3, ModuleFormat::vst3);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    struct Case
    {
        const char *name, *value;
        bool accepted;
        const char* shown; // the parameter's text afterwards, when accepted
    };
    const Case cases[] = {
        { "Pitch", "High", true, "High" },
        { "Dynamic", "hi", true, "Hi" },
        { "MonoEnable", "0", true, "off" },
        { "Trip Enable", "1", true, "on" },
        { "drive", "0", true, nullptr },
        { "Drive", "1.5", false, nullptr },
        { "Pitch", "Sideways", false, nullptr },
        { "Volume", "0.5", false, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + "=" + c.value);
        const auto error = applyParameter (*loaded.instance, c.name, c.value);
        EXPECT_EQ (error.isEmpty(), c.accepted) << error;

        if (c.shown == nullptr)
            continue;

        for (auto* p : loaded.instance->getParameters())
        {
            if (p->getName (1024).removeCharacters (" ").equalsIgnoreCase (juce::String (c.name).removeCharacters (" ")))
            {
                EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.shown));
            }
        }
    }
}

TEST (RenderCommand, OptionsAreReadAndBadOnesRefused)
{
    struct Case
    {
        juce::StringArray args;
        bool accepted;
    };
    const Case cases[] = {
        { { "render", "--param", "Pitch=High", "--param", "Wet=0.25", "--tail", "2" }, true },
        { { "render", "--param", "Pitch" }, false },
        { { "render", "--param", "=1" }, false },
        { { "render", "--param" }, false },
        { { "render", "--in", "/nonexistent/quelvo-input.wav" }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::String error;
        const auto options = parseRenderOptions (c.args, error);
        EXPECT_EQ (error.isEmpty(), c.accepted) << error;

        if (c.accepted)
        {
            EXPECT_EQ (options.parameters["Pitch"], "High");
            EXPECT_EQ (options.parameters["Wet"], "0.25");
            EXPECT_EQ (options.tailSeconds, 2.0);
        }
    }
}

TEST (RenderCommand, WarnsWhenTheOutputClips)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> loud (2, (int) (0.5 * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            loud.setSample (ch, i, 0.99f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));
    const ScratchWav input (loud, rate);

    struct Case
    {
        const char* wet;
        bool clips;
    };
    // A full-scale tone with the wet paths added goes over; with the wet paths off it does not.
    for (auto c : { Case { "0.5", true }, Case { "0", false } })
    {
        SCOPED_TRACE (c.wet);
        const auto result = renderWith (optionsFor (input.file, { { "Wet", c.wet } }));
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.clippedSamples > 0, c.clips);
        EXPECT_EQ (result.notes.joinIntoString ("\n").contains ("warning: the output clips"), c.clips) << result.notes.joinIntoString ("\n");
    }
}
