// Several threads drive one engine while the audio thread plays; meant to run under
// ThreadSanitizer as well as in the normal build.
#include "engine/convolution/ConvolverEngine.h"

#include "support/ImpulseFixtures.h"

#include <thread>

using quelvo::test::decayingNoise;
using quelvo::test::renderSettings;
using quelvo::test::wavOf;
using wexel::ConvolverEngine;

namespace
{
struct StressMode
{
    const char* name;
    bool realTime;
};

class ConvolverEngineStress : public testing::TestWithParam<StressMode>
{
};

std::string modeName (const testing::TestParamInfo<StressMode>& mode) { return mode.param.name; }

void PrintTo (const StressMode& mode, std::ostream* out) { *out << mode.name; }
} // namespace

// Played live the audio step bounds its waits by the host block that each load announces;
// rendered offline it waits for its renders. Both while loads replace the response.
TEST_P (ConvolverEngineStress, AudioKeepsPlayingWhileOtherThreadsLoadRenderAndReset)
{
    const auto monoWav = wavOf (decayingNoise (1, 4800, 21, 800.0f), 48000.0);
    const auto stereoWav = wavOf (decayingNoise (2, 3000, 22, 600.0f), 44100.0);

    ConvolverEngine engine;
    engine.setRealTime (GetParam().realTime);
    engine.loadImpulseResponse (stereoWav.getData(), stereoWav.getSize(), 44100.0, 256.0, -1.0f);

    const auto configure = [&engine] (juce::Random& random, bool force)
    {
        const float pitches[] = { 0.25f, 0.5f, 1.0f };
        const auto pillow = random.nextBool();
        engine.setParameters (renderSettings (pitches[random.nextInt (3)], pillow ? 0.3f : 1.0f, 0.01f, pillow ? 0.0f : 1.0f, pillow ? 0.05f : 1.0f), force);
    };

    std::atomic<bool> running { true };

    std::thread parameters ([&]
                            {
        juce::Random random (31);
        while (running.load())
        {
            // Changes come in bursts and pauses, so that renders both start and get interrupted.
            configure (random, random.nextInt (4) == 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (8) == 0 ? 60 : 2));
        } });

    std::thread loader ([&]
                        {
        juce::Random random (32);
        for (int i = 0; running.load(); ++i)
        {
            const auto& wav = (i % 2) == 0 ? monoWav : stereoWav;
            engine.loadImpulseResponse (wav.getData(), wav.getSize(), 44100.0, 256.0, -1.0f);
            configure (random, true);
            std::this_thread::sleep_for (std::chrono::milliseconds (40));
        } });

    std::thread settings ([&]
                          {
        const int sizes[] = { 0, -1, 32, 512, 8192, 1 << 20 };
        for (int i = 0; running.load(); ++i)
        {
            engine.setTailBlockSize (sizes[i % 6]);
            if (i % 3 == 0)
                engine.resetConvolvers();
            std::this_thread::sleep_for (std::chrono::milliseconds (45));
        } });

    // The audio thread: plays noise faster than real time for a few seconds.
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (33);
    bool finite = true;
    int blocks = 0;
    bool rendered = false;

    for (const auto start = juce::Time::getMillisecondCounterHiRes(); juce::Time::getMillisecondCounterHiRes() - start < 3000.0; ++blocks)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        engine.process (block, 256);
        // Offline a render may start and end within one block: the fade-in that follows shows it.
        const auto state = engine.state.load();
        rendered = rendered || state == wexel::ConvolverEngine::rendering || state == wexel::ConvolverEngine::fadingIn;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (block.getSample (ch, i));

        if (blocks % 8 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    running = false;
    parameters.join();
    loader.join();
    settings.join();

    EXPECT_TRUE (finite);
    EXPECT_GT (blocks, 100);
    EXPECT_TRUE (rendered);

    // One last render with the current settings, and the engine comes to rest loaded.
    juce::Random last (34);
    configure (last, true);
    ASSERT_TRUE (quelvo::test::playUntilSettled (engine, 256));
    EXPECT_TRUE (engine.isLoaded());
    EXPECT_FALSE (engine.busy.load());
    EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
    EXPECT_EQ (engine.getProgress(), 10.0);
}

INSTANTIATE_TEST_SUITE_P (LiveAndOffline, ConvolverEngineStress, testing::Values (StressMode { "Live", true }, StressMode { "Offline", false }), modeName);
