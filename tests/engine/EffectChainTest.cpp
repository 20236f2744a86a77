/*
 * Runs processors on noise, silence and single strikes, and compares the output with a calculation
 * made outside the processor, with a second instance, or with the input itself. A test builds its
 * own instances, so no state passes from one to the next. Where the steady sound is measured, the
 * order is to set parameters, settle, then process, because a fade still running would spoil exact
 * comparisons. ProcessorProbe gives the tests the inner state that audio alone cannot show, such
 * as the switch state, the engines and the trip LFO rates. Waits for the impulse set to switch
 * poll block by block against a deadline.
 */
#include "engine/QuelvoAudioProcessor.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorProbe.h"
#include "support/TestSignals.h"

#include <algorithm>
#include <thread>

namespace
{
using namespace quelvo::test;

// The expected output is rebuilt from the parts: input through the peak filters, convolved
// directly with the impulse each engine has rendered, summed over the paths and added to the dry
// input. Taking the rendered impulses from the engines leaves their rendering out of the
// comparison, so a failure here points to the filters, the convolution or the mix.
TEST (EffectChain, AtTheDefaultsTheOutputIsTheDryInputPlusTheConvolvedPaths)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    settle (processor);

    const int length = 2048;
    const auto input = noise (length, 7);
    auto output = input;
    process (processor, output);

    // The paths are fed with the input through the three fixed peak filters.
    auto filtered = input;
    const double frequencies[] = { 440.0, 500.0, 710.0 }, gains[] = { -14.0, -17.0, -12.0 };

    for (int f = 0; f < 3; ++f)
    {
        // A fresh filter works in place on what the previous one left, so the three act in series.
        // jumpToTargets makes the settings current at once; a glide would colour the first
        // samples.
        BiquadFilter filter;
        filter.setType (BiquadFilter::peak);
        filter.setQ (10.0);
        filter.setFrequency (frequencies[f]);
        filter.setGain (gains[f]);
        filter.jumpToTargets();
        filter.prepare (rate, 0.01f);
        filter.processBlock (filtered.getWritePointer (0), filtered.getWritePointer (1), length);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        std::vector<double> wet ((size_t) length, 0.0);

        for (int path = 0; path < 3; ++path)
        {
            const auto& ir = ProcessorProbe (processor).engine (path, 0).getRenderedImpulse();
            // The convolution below reads length samples from the impulse pointer, so a shorter
            // impulse would be read past its end.
            ASSERT_GT (ir.getNumSamples(), length);
            const auto* x = filtered.getReadPointer (ch);
            // A mono response serves both sides: with one channel the index is min (ch, 0) = 0 for
            // left and right alike.
            const auto* h = ir.getReadPointer (juce::jmin (ch, ir.getNumChannels() - 1));
            const auto y = directConvolution ({ x, x + length }, { h, h + length });

            for (int i = 0; i < length; ++i)
                wet[(size_t) i] += y[(size_t) i];
        }

        double worst = 0.0, peak = 0.0;

        for (int i = 0; i < length; ++i)
        {
            // The dry signal enters at unity and the summed paths at 0.98 * 0.25 = 0.245. A change
            // to either default level has to be carried over to this line.
            const auto expected = (double) input.getSample (ch, i) + 0.98 * 0.25 * wet[(size_t) i];
            worst = std::max (worst, std::abs (expected - (double) output.getSample (ch, i)));
            peak = std::max (peak, std::abs (expected));
        }

        // The tolerance is absolute up to a peak of 1 and relative above it: a peak of 3 allows an
        // error of 3.0e-4, as float rounding grows with the signal.
        EXPECT_LT (worst, 1.0e-4 * std::max (1.0, peak)) << "channel " << ch << ", peak " << peak;
    }
}

TEST (EffectChain, WithEveryPathOffTheOutputIsTheInputExactly)
{
    PreparedProcessor p;
    auto& processor = p.processor;

    settle (processor);

    for (auto id : { "MonoEnable", "StereoEnable", "ResonateEnable" })
        set (processor, id, 0.0f);

    // Four blocks of silence let the paths fade out before the measurement. Their output is not
    // looked at; the noise that follows must then come through bit for bit, with not even a
    // rounding error from the mix.
    juce::AudioBuffer<float> fadeOut (2, block * 4);
    fadeOut.clear();
    process (processor, fadeOut);

    const auto input = noise (4096, 3);
    auto output = input;
    process (processor, output);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << ":" << i;
}

// Both levels are set before settling, since the magnitude must be exactly zero and the tail of a
// gain ramp would already break that.
TEST (EffectChain, WetAndDryAtTheirMinimumGiveSilence)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    set (processor, "Wet", 0.0f);
    set (processor, "Dry", 0.0f);
    settle (processor);

    auto output = noise (4096, 5);
    process (processor, output);
    EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
}

TEST (EffectChain, BypassCrossfadesToTheDryInputThenLeavesTheBufferAlone)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    set (processor, "Drive", 1.0f); // a processed signal that differs from the dry one
    settle (processor);

    // Zero is the value that engages the bypass. The input is four blocks longer than the fade, so
    // samples remain to compare once it has ended.
    set (processor, "Bypass", 0.0f);
    const auto fade = (int) (0.02 * rate);
    const auto input = noise (fade + 4 * block, 9);
    auto output = input;
    process (processor, output);

    // From the end of the 20 ms fade on, the output is the dry input exactly.
    const auto firstExact = ((fade + block - 1) / block + 1) * block;

    // The fade is rounded up to whole blocks and one more block is allowed. With blocks of 256 and
    // a fade of 960 samples this gives (4 + 1) * 256 = 1280, which leaves 704 of the 1984 samples
    // to compare.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = firstExact; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << ":" << i;

    EXPECT_TRUE (processor.fullyBypassed);

    // Fully bypassed, even non-finite samples pass untouched.
    juce::AudioBuffer<float> odd (2, 4);
    odd.clear();
    odd.setSample (0, 1, std::numeric_limits<float>::infinity());
    juce::MidiBuffer midi;
    processor.processBlock (odd, midi);
    EXPECT_TRUE (std::isinf (odd.getSample (0, 1)));
}

TEST (EffectChain, AnEmptyBlockChangesNothingButStillStepsTheSwitch)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    const ProcessorProbe inside (processor);
    set (processor, "Chain1", 1.0f);
    settle (processor);

    // The switch waits while a parameter change re-renders the engines, so empty blocks are
    // given until it moves; no sample is processed meanwhile.
    set (processor, "Dynamic", 1.0f);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    // The wait is bounded at ten seconds, so a switch that never moves fails the expectation below
    // instead of hanging the run. The pause of 1 ms leaves time for the rendering between calls.
    while (inside.setSwitchState == ProcessorProbe::SetSwitchState::idle && juce::Time::getMillisecondCounter() < deadline)
    {
        processor.processBlock (empty, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_EQ (inside.setSwitchState, ProcessorProbe::SetSwitchState::fadingOut);
}

// One input channel with one or two outputs has to sound like a stereo instance given that channel
// on both sides. The reference is built anew for each layout, so both instances start from the
// same state.
TEST (EffectChain, MonoInputsAreProcessedThroughTheScratchBuffer)
{
    for (const auto outputs : { 1, 2 })
    {
        PreparedProcessor p (1, outputs);
        auto& processor = p.processor;
        settle (processor);

        PreparedProcessor reference;
        settle (reference.processor);

        const auto input = noise (2048, 11);
        juce::AudioBuffer<float> mono (outputs, input.getNumSamples());
        mono.clear();
        mono.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        process (processor, mono);

        // The same left channel fed to both sides of a stereo instance.
        juce::AudioBuffer<float> stereo (2, input.getNumSamples());
        stereo.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        stereo.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
        process (reference.processor, stereo);

        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < input.getNumSamples(); i += 7)
                ASSERT_NEAR (mono.getSample (ch, i), stereo.getSample (ch, i), 1.0e-5f) << outputs << " outputs, " << ch << ":" << i;

        // The last output channel must carry sound. Agreement with the reference alone would also
        // hold if both were silent.
        EXPECT_GT (mono.getMagnitude (outputs - 1, 0, mono.getNumSamples()), 0.0f);
    }
}

// Two instances get the same noise, one in a single call of 5000 samples and one block by block.
// Parameters do not change meanwhile, so the way the host cuts the stream must not show in the
// output.
TEST (EffectChain, LongHostBlocksAreProcessedInPieces)
{
    PreparedProcessor a, b;
    settle (a.processor);
    settle (b.processor);

    const auto input = noise (5000, 13);
    auto whole = input, pieces = input;
    juce::MidiBuffer midi;
    a.processor.processBlock (whole, midi); // far longer than the 256 prepared
    process (b.processor, pieces, block);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (whole.getSample (ch, i), pieces.getSample (ch, i), 1.0e-6f) << ch << ":" << i;
}

// Recursive filters and feedback keep a NaN for good once it enters their state. The test
// therefore turns on "Howl" and "Chain1", poisons a single block and checks the eight blocks after
// it; the output of the poisoned block itself is left open.
TEST (EffectChain, NonFiniteInputDoesNotOutliveItself)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    set (processor, "Howl", 1.0f);
    set (processor, "Chain1", 1.0f);
    settle (processor);

    auto poisoned = noise (block, 17);
    poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
    process (processor, poisoned);

    auto after = noise (8 * block, 19);
    process (processor, after);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < after.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (after.getSample (ch, i))) << ch << ":" << i;
}

TEST (EffectChain, AStrikeOfFiveThousandSamplesLasts4999)
{
    QuelvoAudioProcessor processor;
    processor.prepareToPlay (44100.0, 8192);
    const ProcessorProbe inside (processor);

    // A constant 0.5 replaces the strike sound, so each sample that plays is non-zero and can
    // simply be counted. The buffer mixed into is 1000 samples longer than the strike and starts
    // silent, which makes the end visible.
    inside.strikeBuffers[2].setSize (1, 5000);
    juce::FloatVectorOperations::fill (inside.strikeBuffers[2].getWritePointer (0), 0.5f, 5000);
    ASSERT_TRUE (processor.requestStrike ({ 2, 1.0f, 0.0f, 0.0 }));
    EXPECT_FALSE (processor.requestStrike ({ 1, 1.0f, 0.0f, 0.0 })); // the first is not taken yet

    juce::AudioBuffer<float> out (2, 6000);
    out.clear();
    processor.mixInStrike (out.getWritePointer (0), out.getWritePointer (1), 6000);

    int sounding = 0;

    for (int i = 0; i < 6000; ++i)
        sounding += out.getSample (0, i) != 0.0f ? 1 : 0;

    EXPECT_EQ (sounding, 4999);
    EXPECT_FLOAT_EQ (out.getSample (1, 0), 0.5f * 0.69f);
    EXPECT_FALSE (inside.strikeActive);
}

// The rate is one over the note's length in seconds. A bar lasts numerator * 4 / denominator
// quarter notes of 60 / bpm seconds: 6/8 at 120 bpm gives 3 * 0.5 = 1.5 s, and "1/32" of that is
// 32 / 1.5 = 21.33 Hz.
TEST (EffectChain, SyncedTripRatesFollowTempoAndMetre)
{
    struct Case
    {
        double bpm;
        int numerator, denominator;
        float speed;
        double expectedHz;
    };

    const Case cases[] = {
        { 120.0, 4, 4, 0.7f, 4.0 }, // "1/8" of a 2 s bar
        { 120.0, 4, 4, 0.0f, 0.03125 }, // "16 BARS"
        { 0.0, 0, 0, 0.7f, 4.0 }, // no tempo and no metre count as 120 bpm in 4/4
        { 90.0, 3, 4, 0.4f, 1.0 }, // "1/2" of a 2 s bar of 3/4 at 90 bpm
        { 120.0, 6, 8, 1.0f, 32.0 / 1.5 }, // "1/32" of a 1.5 s bar of 6/8
    };

    for (const auto& c : cases)
    {
        PreparedProcessor p;
        auto& processor = p.processor;
        FixedPlayHead playHead;
        playHead.info.setBpm (c.bpm);
        playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
        processor.setPlayHead (&playHead);

        set (processor, "TripSync", 1.0f);
        set (processor, "TripSpeed", c.speed);
        juce::AudioBuffer<float> audio (2, block);
        audio.clear();
        process (processor, audio);

        for (auto& lfo : ProcessorProbe (processor).tripLfos)
            EXPECT_NEAR (lfo.getRate(), c.expectedHz, 1.0e-6) << c.bpm << " bpm, " << c.speed;

        // The processor holds a plain pointer to the play head, which is a local of this loop and
        // is destroyed before the processor, so it is detached first.
        processor.setPlayHead (nullptr);
    }
}

TEST (EffectChain, ThePictureIndexFollowsTheSwitches)
{
    // The pictures count the switch combinations: none first, then one switch on, then two,
    // then all three; combinations of a size come in the order "Chain 1", "Chain 2", "Pillow".
    std::vector<std::vector<int>> combinations;

    for (int mask = 0; mask < 8; ++mask)
    {
        std::vector<int> on;

        for (int bit = 0; bit < 3; ++bit)
            if ((mask & (1 << bit)) != 0)
                on.push_back (bit);

        combinations.push_back (on);
    }

    // Sorting by size and then by bit numbers gives {}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0,
    // 1, 2}. "Chain 1" with "Pillow" is {0, 2} and so must show picture 5.
    std::sort (combinations.begin(), combinations.end(), [] (const auto& a, const auto& b)
               { return a.size() != b.size() ? a.size() < b.size() : a < b; });

    QuelvoAudioProcessor processor;
    const char* switchIds[] = { "Chain1", "Chain2", "Pillow" };

    for (size_t expected = 0; expected < combinations.size(); ++expected)
    {
        const auto& on = combinations[expected];

        for (int bit = 0; bit < 3; ++bit)
            set (processor, switchIds[bit], std::find (on.begin(), on.end(), bit) != on.end() ? 1.0f : 0.0f);

        processor.updatePictureIndex();
        EXPECT_EQ (processor.display.getPictureIndex(), (int) expected) << "switches on: " << on.size();
    }
}

TEST (EffectChain, SwitchingTheImpulseSetFadesOutLoadsAndFadesIn)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    const ProcessorProbe inside (processor);
    // With the dry signal off, silence during loading can be tested for exactly; otherwise the
    // input would still be heard.
    set (processor, "Dry", 0.0f);
    settle (processor);

    set (processor, "Dynamic", 1.0f);
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    std::vector<ProcessorProbe::SetSwitchState> states { inside.setSwitchState };

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        auto audio = noise (block, 23);
        process (processor, audio);

        // The state is read once per block and recorded when it differs from the last one. A state
        // that came and went within one block would be missing from the list, so the fades have to
        // outlast a block.
        if (states.empty() || states.back() != inside.setSwitchState)
            states.push_back (inside.setSwitchState);

        if (states.size() >= 5)
            break;

        if (inside.setSwitchState == ProcessorProbe::SetSwitchState::loading)
        {
            EXPECT_EQ (inside.currentImpulseSet.load(), 1);
            EXPECT_EQ (audio.getMagnitude (0, block), 0.0f); // silent while the new set loads
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    using Step = ProcessorProbe::SetSwitchState;
    EXPECT_EQ (states, (std::vector<Step> { Step::idle, Step::fadingOut, Step::loading, Step::fadingIn, Step::idle }));
    // The engines lie in pairs, one per path, with the set as the second index: 2 * path + 1 gives
    // 1, 3 and 5 for set 1.
    EXPECT_TRUE (inside.engines[1].isLoaded());
    EXPECT_TRUE (inside.engines[3].isLoaded());
    EXPECT_TRUE (inside.engines[5].isLoaded());
}

TEST (EffectChain, PitchAndPillowReachTheEngines)
{
    PreparedProcessor p;
    auto& processor = p.processor;
    const ProcessorProbe inside (processor);
    settle (processor);

    struct Case
    {
        float pitch;
        bool pillow;
        float gain;
        double lengthRatio; // rendered length over the loaded response's, at one rate
    };

    // "Low" stretches the response 4.5 times, "High" halves it; "Pillow" keeps its first 30 %.
    const Case cases[] = {
        { 0.0f, false, 1.5f, 4.5 },
        { 0.0f, true, 1.5f, 4.5 * 0.3 },
        { 0.5f, true, 1.0f, 0.3 },
        { 1.0f, true, 1.0f, 0.5 * 0.3 },
        { 1.0f, false, 1.0f, 0.5 },
        { 0.5f, false, 1.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        set (processor, "Pitch", c.pitch);
        set (processor, "Pillow", c.pillow ? 1.0f : 0.0f);
        processor.configureConvolverEngines (false);
        settle (processor);
        SCOPED_TRACE (juce::String ("Pitch ") + juce::String (c.pitch) + (c.pillow ? ", Pillow on" : ", Pillow off"));
        EXPECT_EQ (inside.pitchGain.load(), c.gain);

        // From here to the end of the loop body this name hides the set helper, so parameter
        // changes have to stay above it.
        const auto set = inside.currentImpulseSet.load();

        for (int path = 0; path < 3; ++path)
        {
            const auto& engine = inside.engine (path, set);
            // The loaded length is converted to the host rate first, so that only pitch and pillow
            // remain in the ratio. A response of 96000 samples at 48 kHz counts as 88200 at a host
            // rate of 44.1 kHz.
            const auto loaded = engine.getImpulseLength() * engine.getHostSampleRate() / engine.getImpulseSampleRate();
            EXPECT_NEAR ((double) engine.getRenderedLength() / loaded, c.lengthRatio, 0.01 * c.lengthRatio) << "path " << path;
        }
    }
}
} // namespace
