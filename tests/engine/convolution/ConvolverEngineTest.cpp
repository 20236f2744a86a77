/*
 * Drives a ConvolverEngine the way a host does, by loading WAV bytes, setting parameters and
 * calling process block by block, then compares the sound and the engine's public atomics with
 * values worked out here. A parameter change sets restartCountdown, process counts it down, and
 * the state moves through restartRequested, fadingOut, rendering and fadingIn back to steady. Many
 * tests therefore keep playing blocks, since the state advances only as audio runs. The reference
 * output comes from directConvolution, and the helpers below keep loading, playing and counting
 * change messages alike across the tests.
 */
#include "engine/convolution/ConvolverEngine.h"

#include "support/ImpulseFixtures.h"

#include <thread>
#include <utility>

using quelvo::test::channelOf;
using quelvo::test::decayingNoise;
using quelvo::test::directConvolution;
using quelvo::test::playUntilSettled;
using quelvo::test::renderSettings;
using quelvo::test::smoothResponse;
using quelvo::test::wavOf;
using wexel::ConvolverEngine;

namespace
{
/** The render parameters the effect gives for one "Pitch" and "Pillow" setting. */
struct Render
{
    // Sets the stretch of the response: 0.5 keeps its length, 1.0 halves it and 0.25 makes it 4.5
    // times as long, as the stretch test below checks.
    float pitch = 0.5f;
    // The fraction of the response that is kept; 0.3 keeps 1200 of 4001 samples, the product being
    // cut to a whole number.
    float end = 1.0f;
    // A fraction of the kept length, not a time. Any value above 0 pulls the very first sample to
    // 0, which matters for a response that is a single click.
    float fadeInLength = 0.01f;
    // Where the fade-out begins, as a fraction of the kept length: 1.0 leaves the response without
    // one, 0.0 spreads it over the whole kept part.
    float fadeOutStart = 1.0f;
    float fadeOutCurve = 1.0f;

    // Forced by default, so that values equal to the stored ones can still start a render. Even a
    // forced call arms nothing when the engine has already rendered exactly these values.
    void applyTo (ConvolverEngine& engine, bool force = true) const
    {
        engine.setParameters (renderSettings (pitch, end, fadeInLength, fadeOutStart, fadeOutCurve), force);
    }
};

// Goes through encoded WAV bytes, so the engine's own decoding is part of what the tests check. A
// gain of 0 or less asks the engine to work out the normalisation itself; a positive one is used
// as it is.
void load (ConvolverEngine& engine, const juce::AudioBuffer<float>& ir, double irRate, double hostRate, double blockSize, float gain = -1.0f)
{
    const auto wav = wavOf (ir, irRate);
    engine.loadImpulseResponse (wav.getData(), wav.getSize(), hostRate, blockSize, gain);
}

juce::AudioBuffer<float> unitImpulse (int numChannels, int length)
{
    // A new juce::AudioBuffer holds undefined samples, so the clear is needed before the single
    // 1.0 is placed in each channel.
    juce::AudioBuffer<float> ir (numChannels, length);
    ir.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        ir.setSample (ch, 0, 1.0f);
    return ir;
}

/** Plays the input through the engine in blocks and returns what comes out. */
juce::AudioBuffer<float> play (ConvolverEngine& engine, const juce::AudioBuffer<float>& input, int blockSize)
{
    // Starts as a copy of the input, which must have at least two channels. Each block is read
    // from here, processed in place in the small buffer and written back over the same range.
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 256 end with one of 232. The
        // rest of the block buffer then still holds older samples, which is why process is given
        // n.
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, output, ch, start, n);

        engine.process (block, n);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    return output;
}

float peakDifference (const juce::AudioBuffer<float>& a, int channelA, const std::vector<double>& b)
{
    // Runs over the length of a, so b must be at least as long. The difference is taken in double,
    // to keep the comparison itself from adding float rounding.
    double worst = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs ((double) a.getSample (channelA, i) - b[(size_t) i]));
    return (float) worst;
}

// Counts change messages. Its owner has to take it off the broadcaster again before it is
// destroyed, as the broadcaster keeps a plain pointer to it.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int take (juce::ChangeBroadcaster& broadcaster)
    {
        // Change messages are normally delivered later by the message loop, which does not run
        // here. This delivers a pending one at once, and several sends before it count as a single
        // message.
        broadcaster.dispatchPendingMessages();
        // Hands out the count and sets it back to 0, so each call reports only the messages since
        // the call before.
        return std::exchange (count, 0);
    }

    int count = 0;
};
} // namespace

//==============================================================================
TEST (ConvolverEngine, LeavesTheBufferUntouchedBeforeALoad)
{
    ConvolverEngine engine;
    EXPECT_EQ (engine.getThreadName(), "ConvolverEngineParameters");
    EXPECT_FALSE (engine.isThreadRunning());

    // No impulse response: setParameters is ignored and arms nothing.
    Render().applyTo (engine);
    // If a countdown were armed here, it would later start a render with no response to work on.
    EXPECT_EQ (engine.restartCountdown.load(), ConvolverEngine::noRestart);

    const auto input = decayingNoise (2, 1000, 1);
    const auto output = play (engine, input, 256);

    // Compared bit for bit: without a response the samples must not even pass through a gain of 1
    // that could round them.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i));

    EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
}

TEST (ConvolverEngine, DataNoFormatReadsLeavesItUnloaded)
{
    ConvolverEngine engine;
    const char garbage[] = "certainly not audio data of any kind";
    // sizeof counts the closing zero byte as well, which makes no difference to data that cannot
    // be decoded. The null pointer with size 0 after it covers the empty case.
    engine.loadImpulseResponse (garbage, sizeof (garbage), 44100.0, 256.0, -1.0f);
    engine.loadImpulseResponse (nullptr, 0, 44100.0, 256.0, -1.0f);

    EXPECT_FALSE (engine.isLoaded());
    // A failed load has to give busy back too, or later loads and renders would find the engine
    // held.
    EXPECT_FALSE (engine.busy.load());

    const auto input = decayingNoise (2, 300, 2);
    const auto output = play (engine, input, 300);
    EXPECT_EQ (output.getSample (0, 17), input.getSample (0, 17));
}

//==============================================================================
struct LoadCase
{
    int channels;
    double irRate;
    double hostRate;
};

// Empty because the whole setup is in the parameter; the type exists only to give TEST_P a suite
// to attach the cases to.
class ConvolverEngineLoad : public testing::TestWithParam<LoadCase>
{
};

TEST_P (ConvolverEngineLoad, ConvolvesAtOnceWithTheResponseAtTheHostRate)
{
    const auto c = GetParam();
    const auto source = smoothResponse (c.channels, 3000);

    ConvolverEngine engine;
    // No parameters are set and no block is played before the checks, so whatever is ready
    // afterwards was made within the load call itself.
    load (engine, source, c.irRate, c.hostRate, 256.0);

    ASSERT_TRUE (engine.isLoaded());
    EXPECT_TRUE (engine.isRenderDone());
    EXPECT_FALSE (engine.busy.load());
    EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
    EXPECT_EQ (engine.getImpulseChannels(), c.channels);
    EXPECT_EQ (engine.getImpulseLength(), 3000);
    EXPECT_DOUBLE_EQ (engine.getImpulseSampleRate(), c.irRate);

    // Normalised by the louder channel, computed here from the source.
    double smallest = 1.0e9;
    for (int ch = 0; ch < c.channels; ++ch)
    {
        double energy = 0.0;
        for (int i = 0; i < 3000; ++i)
            energy += (double) (source.getSample (ch, i) * source.getSample (ch, i));
        // The lowest gain belongs to the channel with the most energy. Using one gain for both
        // channels keeps their balance.
        smallest = juce::jmin (smallest, 1.0 / std::sqrt (energy));
    }
    EXPECT_NEAR (engine.getNormalisationGain(), smallest, 1.0e-9);

    const auto& rendered = engine.getRenderedImpulse();
    // Source samples per host sample. From 48000 to 44100 it is about 1.088, and 3000 samples
    // become 2756.25, rounded up to 2757; from 44100 to 96000 they become 6531.
    const auto ratio = c.irRate / c.hostRate;

    if (c.irRate == c.hostRate)
    {
        ASSERT_EQ (rendered.getNumSamples(), 3000);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 3000; i += 7)
                ASSERT_FLOAT_EQ (rendered.getSample (ch, i), source.getSample (ch, i) * (float) smallest);
    }
    else
    {
        EXPECT_EQ (rendered.getNumSamples(), (int) std::ceil (3000.0 / ratio));

        // Scaled by the ratio so that the convolution keeps its level: the area stays.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (quelvo::test::sumOf (rendered, ch), quelvo::test::sumOf (source, ch) * smallest, 0.01 * std::abs (quelvo::test::sumOf (source, ch) * smallest));
    }

    // A click in each channel brings back that channel's response (channel 0's for a mono one).
    auto input = unitImpulse (2, 4000);
    // The output is as long as the input, 4000 samples. That holds the whole response except at
    // 96000 Hz, where only the first 4000 of its 6531 samples are compared.
    const auto output = play (engine, input, 256);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Both outputs of a mono response must follow its only channel; asking for channel 1 of it
        // would read past the buffer.
        const auto irChannel = c.channels == 1 ? 0 : ch;
        const auto expected = directConvolution (channelOf (input, ch), channelOf (rendered, irChannel));
        EXPECT_LT (peakDifference (output, ch, expected), 1.0e-5f) << "channel " << ch;
    }
}

// Covers equal rates, a response that gets shorter and one that gets longer. Equal rates take the
// exact branch above, the others the one that compares lengths and areas.
INSTANTIATE_TEST_SUITE_P (MonoAndStereoAtTwoRates,
                          ConvolverEngineLoad,
                          testing::Values (LoadCase { 1, 44100.0, 44100.0 },
                                           LoadCase { 2, 44100.0, 44100.0 },
                                           LoadCase { 1, 48000.0, 44100.0 },
                                           LoadCase { 2, 48000.0, 44100.0 },
                                           LoadCase { 2, 44100.0, 96000.0 }));

TEST (ConvolverEngine, NormalisationGainIsClampedAndAFixedGainIsKept)
{
    struct Case
    {
        const char* name;
        float left, right; // amplitude of a single sample in each channel (right < 0: mono)
        float gain;
        double expected;
    };

    // A lone sample of amplitude A has energy A * A, so its gain is 1 / A. With 0.5 and 2.0 the
    // channels give 2 and 0.5, and the lower wins. An amplitude of 400 gives 0.0025, raised to
    // 0.005. The fixed gain case would get 2 if it were normalised, so 0.5 shows that the given
    // gain was used.
    const Case cases[] = {
        { "unit click", 1.0f, -1.0f, -1.0f, 1.0 },
        { "louder right channel decides", 0.5f, 2.0f, -1.0f, 0.5 },
        { "silent gets the highest gain", 0.0f, 0.0f, -1.0f, 2.0 },
        { "very quiet is limited to 2", 0.001f, -1.0f, -1.0f, 2.0 },
        { "very loud is limited to 0.005", 400.0f, -1.0f, 0.0f, 0.005 },
        { "fixed gain", 0.5f, 0.25f, 0.5f, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A right amplitude of exactly 0 still means stereo; only a negative one makes the
        // response mono.
        const auto channels = c.right < 0.0f ? 1 : 2;
        juce::AudioBuffer<float> ir (channels, 64);
        ir.clear();
        ir.setSample (0, 3, c.left);
        if (channels == 2)
            ir.setSample (1, 5, c.right);

        ConvolverEngine engine;
        load (engine, ir, 44100.0, 44100.0, 64.0, c.gain);

        ASSERT_TRUE (engine.isLoaded());
        EXPECT_DOUBLE_EQ (engine.getNormalisationGain(), c.expected);
        // The source the engine keeps already has the gain in it, so using that buffer for another
        // load needs a gain of 1.
        EXPECT_FLOAT_EQ (engine.getSourceImpulse().getSample (0, 3), c.left * (float) c.expected);
    }
}

TEST (ConvolverEngine, HeadAndTailSizesFollowTheBlockSizeAndTheSetting)
{
    struct Case
    {
        double blockSize;
        int setting;
        int head, tail, storedSetting;
    };

    // The head is the block size rounded up to a power of two, so 300 gives 512. The tail is the
    // stored setting, but at least twice the head: block 8192 gives 16384, and block 256 with
    // setting 5 gives 512, although 32 is what is stored. Zero, negative and huge settings are
    // stored as 8192.
    const Case cases[] = {
        { 512.0, 8192, 512, 8192, 8192 },
        { 8192.0, 8192, 8192, 16384, 8192 },
        { 1.0, 8192, 1, 8192, 8192 },
        { 0.0, 8192, 1, 8192, 8192 },
        { -4.0, 8192, 128, 8192, 8192 },
        { 300.0, 5000, 512, 5000, 5000 },
        { 256.0, 0, 256, 8192, 8192 },
        { 256.0, -3, 256, 8192, 8192 },
        { 256.0, 1 << 24, 256, 8192, 8192 }, // a settings file's value is limited
        { 256.0, 5, 256, 512, 32 },
        { 1.0, 5, 1, 32, 32 },
    };

    const auto ir = decayingNoise (1, 500, 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.blockSize << ", setting " << c.setting);
        ConvolverEngine engine;
        // Set before the load, because the load builds the convolvers and reads the setting then.
        engine.setTailBlockSize (c.setting);
        load (engine, ir, 44100.0, 44100.0, c.blockSize);

        EXPECT_EQ (engine.getTailBlockSizeSetting(), c.storedSetting);
        EXPECT_EQ (engine.getHeadBlockSize(), c.head);
        EXPECT_EQ (engine.getTailBlockSize(), c.tail);
    }
}

TEST (ConvolverEngine, ANewTailSizeTakesEffectAtTheNextRender)
{
    ConvolverEngine engine;
    load (engine, decayingNoise (2, 2000, 4), 44100.0, 44100.0, 256.0);
    ASSERT_EQ (engine.getTailBlockSize(), 8192);

    // Only the setting changes here. The convolvers in use keep their size until a render replaces
    // them, which is why the getter still reports 8192.
    engine.setTailBlockSize (1024);
    EXPECT_EQ (engine.getTailBlockSize(), 8192);

    Render().applyTo (engine);
    ASSERT_TRUE (playUntilSettled (engine, 256));
    EXPECT_EQ (engine.getTailBlockSize(), 1024);
}

//==============================================================================
TEST (ConvolverEngine, ForcedParametersArmTheCountdownAndUnchangedOnesDoNot)
{
    struct Case
    {
        float pitch;
        int countdown;
    };

    // At 44100 Hz, 441 samples are 10 ms and 705 are 16 ms cut to a whole sample. The low pitch,
    // which makes the longest response, gets the longer wait.
    for (const auto c : { Case { 0.5f, 441 }, Case { 1.0f, 441 }, Case { 0.25f, 705 } })
    {
        ConvolverEngine engine;
        ChangeCounter changes;
        engine.addChangeListener (&changes);

        load (engine, unitImpulse (1, 64), 44100.0, 44100.0, 512.0, 1.0f);
        // Taking the load's own message here keeps it from being counted with those of the
        // parameter calls.
        EXPECT_EQ (changes.take (engine), 1); // the load's

        Render render;
        render.pitch = c.pitch;
        render.applyTo (engine, true);
        EXPECT_EQ (engine.restartCountdown.load(), c.countdown);
        // The message is held back while the values are still changing. The next call that brings
        // no change sends it, and the one after that sends none.
        EXPECT_EQ (changes.take (engine), 0);

        // The same values again, unforced: no render; the owed change message once.
        engine.restartCountdown = ConvolverEngine::noRestart;
        render.applyTo (engine, false);
        EXPECT_EQ (engine.restartCountdown.load(), ConvolverEngine::noRestart);
        EXPECT_EQ (changes.take (engine), 1);

        render.applyTo (engine, false);
        EXPECT_EQ (changes.take (engine), 0);

        // A changed value arms it again.
        render.end = 0.3f;
        render.applyTo (engine, false);
        EXPECT_EQ (engine.restartCountdown.load(), c.countdown);

        // The counter is declared after the engine and so is destroyed before it; the engine must
        // not be left with a pointer to it.
        engine.removeChangeListener (&changes);
    }
}

TEST (ConvolverEngine, ReRenderFollowsTheCountdownAndFadeTimeline)
{
    // Live, the output stays silent while the render runs; offline, the audio step waits for the
    // render where the fade-out ends and fades in at once.
    for (const auto realTime : { true, false })
    {
        SCOPED_TRACE (realTime ? "live" : "offline");

        // A click response with no render fade: the output is the input, scaled by the fades.
        ConvolverEngine engine;
        engine.setRealTime (realTime);
        load (engine, unitImpulse (1, 64), 44100.0, 44100.0, 512.0, 1.0f);

        Render render;
        // The default fade-in would set the first sample of the response to 0. Here that sample is
        // the whole click, so the output would be silent after the render.
        render.fadeInLength = 0.0f;
        render.applyTo (engine);
        ASSERT_EQ (engine.restartCountdown.load(), 441);

        // The change of gain per frame for a fade of 25 ms: 1 / 1102.5 at this rate.
        const auto step = 1.0f / (0.025f * 44100.0f);
        juce::AudioBuffer<float> block (2, 512);
        int fadedFrames = 0;

        // Feeds constant ones through a click of height 1, so each output sample is the fade gain
        // itself. The buffer is refilled every time because process overwrites it.
        const auto playOnes = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 512);
            engine.process (block, 512);
        };

        // 1: steady; the countdown falls below zero but only subtracts.
        playOnes();
        EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
        // The countdown moves by whole blocks and is examined at the start of the next one: 441 -
        // 512 leaves -71, and block 2 acts on it.
        EXPECT_EQ (engine.restartCountdown.load(), 441 - 512);
        EXPECT_FLOAT_EQ (block.getSample (0, 100), 1.0f);

        // 2: the countdown expires and requests the restart.
        playOnes();
        EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::restartRequested);
        EXPECT_EQ (engine.restartCountdown.load(), ConvolverEngine::noRestart);
        EXPECT_FLOAT_EQ (block.getSample (1, 511), 1.0f);

        // 3 and on: the 25 ms fade-out, frame by frame, down to silence.
        playOnes();
        ASSERT_EQ (engine.state.load(), wexel::ConvolverEngine::fadingOut);

        if (realTime)
        {
            // Each pass checks the block already played and then plays the next. The block that
            // leaves the state ends the loop unchecked and is examined by the code after it. The
            // limit of 10 keeps a stuck state from hanging the test.
            for (int blocks = 0; engine.state.load() == wexel::ConvolverEngine::fadingOut && blocks < 10; ++blocks)
            {
                for (int i = 0; i < 512; ++i, ++fadedFrames)
                    ASSERT_NEAR (block.getSample (0, i), juce::jmax (0.0f, 1.0f - (float) fadedFrames * step), 1.0e-4f) << fadedFrames;
                playOnes();
            }

            // The count grows by 512, so this needs three blocks, 1536 frames, seen in the
            // fade-out: the state moves on with the block after the one in which the gain reaches
            // 0.
            EXPECT_GE (fadedFrames, 1102);
            ASSERT_EQ (engine.state.load(), wexel::ConvolverEngine::rendering);

            // Silent while the render runs.
            for (int blocks = 0; engine.state.load() == wexel::ConvolverEngine::rendering && blocks < 20000; ++blocks)
            {
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (block.getSample (0, i), 0.0f);
                // Gives the render thread time to work. With the limit of 20000 blocks, the test
                // waits about 20 seconds at least before it fails.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                playOnes();
            }

            // The 25 ms fade-in from silence, then the steady state again.
            ASSERT_EQ (engine.state.load(), wexel::ConvolverEngine::fadingIn);
            fadedFrames = 0;
            for (int blocks = 0; engine.state.load() == wexel::ConvolverEngine::fadingIn && blocks < 10; ++blocks)
            {
                for (int i = 0; i < 512; ++i, ++fadedFrames)
                    ASSERT_NEAR (block.getSample (1, i), juce::jmin (1.0f, (float) fadedFrames * step), 1.0e-4f) << fadedFrames;
                playOnes();
            }
        }
        else
        {
            // The render runs where the fade-out ends, within its block, and the fade-in starts at
            // the next frame: 1103 frames above 0, then 25 ms rising from 0.
            constexpr int fadeOutFrames = 1103;
            for (int blocks = 0; engine.state.load() != wexel::ConvolverEngine::steady && blocks < 10; ++blocks)
            {
                for (int i = 0; i < 512; ++i, ++fadedFrames)
                {
                    // Frame 1102 has a gain of 1 - 1102 / 1102.5, still just above 0, so frames 0
                    // to 1102 make up the 1103 of the fade-out. Frame 1103 is the first of the
                    // fade-in and has a gain of 0.
                    const auto expected = fadedFrames < fadeOutFrames ? 1.0f - (float) fadedFrames * step
                                                                      : juce::jmin (1.0f, (float) (fadedFrames - fadeOutFrames) * step);
                    ASSERT_NEAR (block.getSample (1, i), expected, 1.0e-4f) << fadedFrames;
                }
                playOnes();
            }

            // Offline the render runs within process itself, so no thread may have been left
            // behind.
            EXPECT_FALSE (engine.isThreadRunning());
        }

        EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
        EXPECT_FALSE (engine.busy.load());
        EXPECT_FLOAT_EQ (block.getSample (0, 300), 1.0f);
        EXPECT_GE (engine.getLastRenderMs(), 0.0);
        EXPECT_EQ (engine.getProgress(), 10.0);
    }
}

//==============================================================================
TEST (ConvolverEngine, RenderStretchesTrimsAndFadesTheResponse)
{
    struct Case
    {
        const char* name;
        Render render;
        int expectedLength;
        float peakRatio;
    };

    constexpr int length = 4000;
    // High turns 4000 samples into 2000 and doubles the peak; Low makes about 18000 and divides
    // the peak by 4.5. Fades are off in these cases, so that length and level depend on the
    // stretch alone.
    const Case cases[] = {
        { "Normal", { 0.5f, 1.0f, 0.0f, 1.0f, 1.0f }, length, 1.0f },
        { "High", { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f }, (int) std::ceil (length / 2.0), 2.0f },
        { "Low", { 0.25f, 1.0f, 0.0f, 1.0f, 1.0f }, (int) std::ceil (length / (1.0 / 4.5)), 1.0f / 4.5f },
    };

    const auto source = smoothResponse (2, length);
    const auto sourcePeak = source.getMagnitude (0, 0, length);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConvolverEngine engine;
        // The fixed gain of 1 leaves the source level as it is; a computed one would shift the
        // peak ratios.
        load (engine, source, 44100.0, 44100.0, 256.0, 1.0f);
        c.render.applyTo (engine);
        ASSERT_TRUE (playUntilSettled (engine, 256));

        const auto& rendered = engine.getRenderedImpulse();
        EXPECT_EQ (rendered.getNumSamples(), c.expectedLength);
        EXPECT_EQ (engine.getRenderedLength(), c.expectedLength);
        EXPECT_NEAR (rendered.getMagnitude (0, 0, rendered.getNumSamples()) / sourcePeak, c.peakRatio, 0.01f * c.peakRatio);

        // Longer and quieter by the same factor: the area stays.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (quelvo::test::sumOf (rendered, ch), quelvo::test::sumOf (source, ch), 0.01 * std::abs (quelvo::test::sumOf (source, ch)));

        // With pitch 0.5, equal rates, gain 1 and no fades, nothing may touch the samples, so they
        // are compared exactly. Any resampling, even at ratio 1, could show up here.
        if (c.render.pitch == 0.5f)
        {
            for (int i = 0; i < length; i += 13)
                ASSERT_EQ (rendered.getSample (1, i), source.getSample (1, i));
        }
    }
}

// Parameters given before a load are rendered by the load: the same response a render after a
// plain load makes, with no render left to run, and a forced call with them arms nothing.
TEST (ConvolverEngine, ALoadRendersTheParametersGivenBeforeIt)
{
    // The defaults, both other pitches and the trimmed setting with its steep fade-out. Where only
    // the pitch is given, the default 1 % fade-in still applies.
    const Render renders[] = { {}, { 0.25f }, { 1.0f }, { 0.5f, 0.3f, 0.01f, 0.0f, 0.05f } };
    const auto source = decayingNoise (2, 3000, 9);

    for (const auto& render : renders)
    {
        ConvolverEngine rendered;
        load (rendered, source, 48000.0, 44100.0, 256.0);
        render.applyTo (rendered);
        ASSERT_TRUE (playUntilSettled (rendered, 256));

        ConvolverEngine loaded;
        render.applyTo (loaded);
        // With no response yet, the values are only stored; the load that follows picks them up.
        EXPECT_EQ (loaded.restartCountdown.load(), ConvolverEngine::noRestart);
        load (loaded, source, 48000.0, 44100.0, 256.0);
        EXPECT_EQ (loaded.restartCountdown.load(), ConvolverEngine::noRestart);

        const auto& a = rendered.getRenderedImpulse();
        const auto& b = loaded.getRenderedImpulse();
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples()) << render.pitch;
        // Exact equality: both ways must go through the same steps in the same order, as a
        // different order of scaling and resampling would already differ in the last bits.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << render.pitch << ", " << ch << ", " << i;

        render.applyTo (loaded, true);
        EXPECT_EQ (loaded.restartCountdown.load(), ConvolverEngine::noRestart);

        // The rendered engine too: its forced call with what it rendered is needless.
        render.applyTo (rendered, true);
        EXPECT_EQ (rendered.restartCountdown.load(), ConvolverEngine::noRestart);

        // A change still renders, and so does a new tail size.
        auto changed = render;
        changed.fadeInLength = 0.02f;
        changed.applyTo (loaded, false);
        EXPECT_NE (loaded.restartCountdown.load(), ConvolverEngine::noRestart);

        // The values are the ones already rendered, but the convolvers were built with the old
        // tail size, so a forced call is no longer needless.
        rendered.setTailBlockSize (1024);
        render.applyTo (rendered, true);
        EXPECT_NE (rendered.restartCountdown.load(), ConvolverEngine::noRestart);
    }
}

// Engines loading the same data share one decoded and one rendered copy (with its spectra) for as
// long as any of them holds it; other settings or rates get their own, and the output is the same.
TEST (ConvolverEngine, EnginesLoadingTheSameDataShareWhatTheyRenderAlike)
{
    const auto source = decayingNoise (2, 20000, 17);
    const auto wav = wavOf (source, 48000.0);
    // The parameters go in first so that the load itself renders them. The bytes are captured by
    // reference, so each engine gets the same data.
    const auto loadInto = [&wav] (ConvolverEngine& engine, double rate, const Render& render)
    {
        render.applyTo (engine);
        engine.loadImpulseResponse (wav.getData(), wav.getSize(), rate, 64.0, -1.0f);
    };

    // Held by pointer so that it can be destroyed halfway through the test, while the second
    // engine still uses the shared data.
    auto first = std::make_unique<ConvolverEngine>();
    ConvolverEngine second, otherRate, otherSettings;
    loadInto (*first, 44100.0, {});
    loadInto (second, 44100.0, {});
    loadInto (otherRate, 48000.0, {});
    loadInto (otherSettings, 44100.0, { 1.0f });

    // Addresses are compared, not contents: equal samples in two buffers would not show sharing.
    // The decoded source does not depend on the host rate, so the engine at 48000 Hz shares it
    // too, but not the rendered copy.
    EXPECT_EQ (&first->getSourceImpulse(), &second.getSourceImpulse());
    EXPECT_EQ (&first->getSourceImpulse(), &otherRate.getSourceImpulse());
    EXPECT_EQ (&first->getRenderedImpulse(), &second.getRenderedImpulse());
    EXPECT_NE (&first->getRenderedImpulse(), &otherRate.getRenderedImpulse());
    EXPECT_NE (&first->getRenderedImpulse(), &otherSettings.getRenderedImpulse());

    // The shared copy outlives the engine that made it, and sounds as an engine's own would.
    ConvolverEngine own;
    Render().applyTo (own);
    // Builds a copy of its own from the decoded source. That buffer is already normalised, hence
    // the gain of 1, and it is read through the first engine, so this has to come before the
    // reset.
    own.prepareImpulseResponse (first->getSourceImpulse(), 48000.0, 44100.0, 64.0, 1.0f);
    EXPECT_NE (&own.getRenderedImpulse(), &second.getRenderedImpulse());
    first.reset();

    // Longer than the rendered response, 20000 * 44100 / 48000 = 18375 samples, so its last
    // samples take part in the comparison too.
    const auto input = decayingNoise (2, 30000, 18, 1.0e9f);
    const auto expected = play (own, input, 64);
    const auto output = play (second, input, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;
}

TEST (ConvolverEngine, PillowKeepsTheFirst30PercentWithASteepFadeOut)
{
    constexpr int length = 4001;
    const auto source = smoothResponse (1, length);

    ConvolverEngine engine;
    load (engine, source, 44100.0, 44100.0, 256.0, 1.0f);
    Render { 0.5f, 0.3f, 0.01f, 0.0f, 0.05f }.applyTo (engine);
    ASSERT_TRUE (playUntilSettled (engine, 256));

    const auto& rendered = engine.getRenderedImpulse();
    // 4001 * 0.3 is 1200.3, cut to 1200 samples.
    const auto kept = (int) ((float) length * 0.3f);
    ASSERT_EQ (rendered.getNumSamples(), kept);

    // Fade-in over the first 1 %, fade-out over the whole trimmed part: -72.6 dB half-way.
    EXPECT_EQ (rendered.getSample (0, 0), 0.0f);
    EXPECT_EQ (rendered.getSample (0, kept - 1), 0.0f);

    const auto midpoint = std::pow (10.0, -72.6 / 20.0);
    // Index 599 of 1200, mirrored from the end. It lies far beyond the 12 samples of the fade-in,
    // so only the fade-out acts on it.
    const auto middle = kept - 1 - kept / 2;
    // Pitch 0.5 keeps each sample at its place, so the quotient is the fade gain alone. Half-way
    // it is about 0.000234, hence a tolerance relative to that value.
    EXPECT_NEAR (rendered.getSample (0, middle) / source.getSample (0, middle), midpoint, 0.05 * midpoint);
}

// A silent response convolves to nothing, yet the engine must not mute the track: it counts as
// loaded and the input comes out bit for bit.
TEST (ConvolverEngine, ASilentResponsePassesTheInputThrough)
{
    juce::AudioBuffer<float> silence (2, 2000);
    silence.clear();

    ConvolverEngine engine;
    load (engine, silence, 48000.0, 44100.0, 256.0);
    ASSERT_TRUE (engine.isLoaded());
    EXPECT_DOUBLE_EQ (engine.getNormalisationGain(), 2.0);

    const auto input = decayingNoise (2, 1024, 5);
    auto output = play (engine, input, 256);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (output.getSample (1, i), input.getSample (1, i));

    // Also after a render of it.
    Render().applyTo (engine);
    ASSERT_TRUE (playUntilSettled (engine, 256));
    output = play (engine, input, 256);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));
}

TEST (ConvolverEngine, ABlockLongerThanTheWorkBufferIsConvolvedWhole)
{
    const auto ir = decayingNoise (2, 3000, 6, 600.0f);

    ConvolverEngine engine;
    load (engine, ir, 44100.0, 44100.0, 256.0, 1.0f);

    // A single call longer than three work buffers, with 123 samples over, so the engine has to
    // split it and also handle a short last piece.
    constexpr int length = 3 * ConvolverEngine::initialWorkBufferSize + 123;
    const auto input = decayingNoise (2, length, 7, 1.0e9f);
    auto output = input;
    engine.process (output, length);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Rates are equal and the gain is 1, so the response given to the load can serve as the
        // reference without change.
        const auto expected = directConvolution (channelOf (input, ch), channelOf (ir, ch));
        EXPECT_LT (peakDifference (output, ch, expected), 2.0e-4f) << ch;
    }
}

TEST (ConvolverEngine, AResetFromAnotherThreadClearsTheHistoryAtTheNextBlock)
{
    ConvolverEngine engine;
    load (engine, decayingNoise (2, 20000, 8, 5000.0f), 44100.0, 44100.0, 256.0);

    const auto noise = decayingNoise (2, 256, 9, 1.0e9f);
    juce::AudioBuffer<float> block (2, 256);

    const auto playNoiseThenSilence = [&]
    {
        for (int i = 0; i < 8; ++i)
        {
            // process replaced the noise with its output, so the block is filled anew each time.
            // After the loop it is cleared but not yet processed; that silent block is the
            // caller's.
            block.makeCopyOf (noise);
            engine.process (block, 256);
        }
        block.clear();
    };

    playNoiseThenSilence();
    engine.process (block, 256);
    // Without this check the zeros expected below would prove nothing, since a response that had
    // already died away would pass as well.
    EXPECT_GT (block.getMagnitude (0, 256), 1.0e-3f); // the tail still rings

    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the list needs a single one. Both calls must clear the history, the new tail size
    // as much as the reset.
    for (auto reset : { +[] (ConvolverEngine& e)
                        { e.setTailBlockSize (4096); },
                        +[] (ConvolverEngine& e)
                        { e.resetConvolvers(); } })
    {
        playNoiseThenSilence();
        std::thread other ([&]
                           { reset (engine); });
        // Joined before the next block, so the request is certain to be there when process looks
        // for it.
        other.join();

        engine.process (block, 256);
        EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
        EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
    }
}

TEST (ConvolverEngine, ARenderThatGivesUpLeavesAnotherThreadsBusyAlone)
{
    const auto ir = decayingNoise (1, 500, 10);

    ConvolverEngine engine;
    engine.setRealTime (true); // the render runs on while the audio plays
    load (engine, ir, 44100.0, 44100.0, 256.0, 1.0f);

    // Another thread's load holds the engine for longer than a render waits.
    engine.busy = true;
    // Arms the countdown; the render it leads to will find busy already set.
    Render().applyTo (engine);

    juce::AudioBuffer<float> block (2, 256);
    bool started = false;
    for (int blocks = 0; blocks < 20000; ++blocks)
    {
        block.clear();
        engine.process (block, 256);
        // Remembers that the render state was seen. The engine is also steady before it, so steady
        // alone would end the loop on the first block.
        started = started || engine.state.load() == wexel::ConvolverEngine::rendering;

        // Waits for the thread as well as the state, so that nothing can change the engine between
        // the loop and the checks.
        if (started && engine.state.load() == wexel::ConvolverEngine::steady && ! engine.isThreadRunning())
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ASSERT_TRUE (started);
    EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);
    // The render did not set the flag this time, so it must not clear it: the holder would lose
    // its hold on the engine halfway through.
    EXPECT_TRUE (engine.busy.load());
    EXPECT_TRUE (engine.isRenderDone());
    engine.busy = false;

    // The old response stays in use.
    auto input = unitImpulse (2, 600);
    const auto output = play (engine, input, 256);
    for (int i = 0; i < 500; i += 11)
        ASSERT_NEAR (output.getSample (0, i), ir.getSample (0, i), 1.0e-5f);
}

TEST (ConvolverEngine, AnExpiredCountdownStopsARunningRenderWithoutWaitingOrItChangingTheEngine)
{
    const auto ir = decayingNoise (1, 500, 15);

    ConvolverEngine engine;
    engine.setRealTime (true); // the render runs on while the audio plays
    load (engine, ir, 44100.0, 44100.0, 256.0, 1.0f);

    // A render that waits for another thread's load...
    engine.busy = true;
    Render().applyTo (engine);

    juce::AudioBuffer<float> block (2, 256);
    const auto playBlock = [&]
    {
        block.clear();
        engine.process (block, 256);
    };

    // Without a pause, as only the countdown and the fade-out have to pass. The render then stays
    // in its wait for busy, which this test keeps set.
    for (int blocks = 0; blocks < 100 && engine.state.load() != wexel::ConvolverEngine::rendering; ++blocks)
        playBlock();
    ASSERT_EQ (engine.state.load(), wexel::ConvolverEngine::rendering);
    ASSERT_TRUE (engine.isThreadRunning());

    // ...then steady audio again (a reset) and a new change whose countdown runs out meanwhile.
    engine.resetConvolvers();
    Render { 1.0f }.applyTo (engine);
    // Half a second, 22050 samples, is added to the usual 441 because a render is still running.
    EXPECT_EQ (engine.restartCountdown.load(), 441 + 22050);

    // 22491 samples take 88 blocks of 256 to fall below zero, and the next block acts on it, well
    // within the limit of 200. As the old render is still there, the countdown is armed again with
    // 1.5 seconds instead of starting another.
    for (int blocks = 0; blocks < 200 && engine.restartCountdown.load() != (int) (44100 * 1.5); ++blocks)
        playBlock();

    // Asked to stop, not waited for: the render ends on its own thread soon after, having given
    // up waiting and left busy and the pair alone.
    EXPECT_EQ (engine.restartCountdown.load(), (int) (44100 * 1.5));
    EXPECT_TRUE (engine.waitForThreadToExit (5000));
    EXPECT_TRUE (engine.busy.load());
    EXPECT_TRUE (engine.isRenderDone());
    EXPECT_EQ (engine.state.load(), wexel::ConvolverEngine::steady);

    // Has to be given back before the new render, which would otherwise wait and give up like the
    // first.
    engine.busy = false;
    auto input = unitImpulse (2, 600);
    const auto output = play (engine, input, 256);
    for (int i = 0; i < 500; i += 11)
        ASSERT_NEAR (output.getSample (1, i), ir.getSample (0, i), 1.0e-5f);

    // The re-armed countdown still brings the change in.
    ASSERT_TRUE (playUntilSettled (engine, 256));
    // Pitch 1.0 halves the 500 samples. The old response would still have 500, so this shows that
    // the delayed change was rendered.
    EXPECT_EQ (engine.getRenderedLength(), 250);
}

TEST (ConvolverEngine, AnUnloadRequestUnloadsAtTheNextBlock)
{
    ConvolverEngine engine;
    ChangeCounter changes;
    engine.addChangeListener (&changes);
    load (engine, decayingNoise (2, 500, 11), 44100.0, 44100.0, 256.0);
    // Drops the message of the load, so that the one counted below can only come from the unload.
    changes.take (engine);

    // Only a flag is set here; the unloading is left to process, which does it before it touches
    // this block's samples.
    engine.unloadRequested = true;
    const auto input = decayingNoise (2, 256, 12);
    auto output = play (engine, input, 256);

    EXPECT_FALSE (engine.isLoaded());
    EXPECT_FALSE (engine.unloadRequested.load());
    EXPECT_EQ (changes.take (engine), 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));

    // And a later load works again.
    load (engine, unitImpulse (1, 16), 44100.0, 44100.0, 256.0);
    // The click has energy 1 and so a gain of 1, and the mono response feeds both channels: the
    // output is the input again.
    output = play (engine, input, 256);
    EXPECT_FLOAT_EQ (output.getSample (1, 100), input.getSample (1, 100));
    engine.removeChangeListener (&changes);
}

TEST (ConvolverEngine, MarkUnloadedLeavesTheBufferUntouched)
{
    ConvolverEngine engine;
    load (engine, decayingNoise (2, 500, 13), 44100.0, 44100.0, 256.0);
    // Takes effect without a request or a block in between; the response loaded above must no
    // longer be heard in the next block.
    engine.markUnloaded();

    const auto input = decayingNoise (2, 256, 14);
    const auto output = play (engine, input, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (output.getSample (1, i), input.getSample (1, i));
}
