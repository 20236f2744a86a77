/*
 * Checks QuelvoAudioProcessor as a host meets it: which bus layouts it accepts, what it answers to
 * queries, how bypass crossfades and what prepareToPlay sets up. The bypass fades work in pairs,
 * processedOut with dryIn on the way into bypass and processedIn with dryOut on the way back. A
 * change of direction starts one pair from the gains that the other has reached. Each test builds
 * its own processor, so none depends on another having run.
 */
#include "engine/QuelvoAudioProcessor.h"
#include "support/TestHelpers.h"

namespace
{
// A negative count leaves the bus out altogether, whereas 0 adds a bus without channels. The two
// are different layouts to a processor, and the cases below use both.
juce::AudioProcessor::BusesLayout makeLayout (int in, int out)
{
    juce::AudioProcessor::BusesLayout layout;

    if (in >= 0)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (in));

    if (out >= 0)
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (out));

    return layout;
}

TEST (WexelProcessor, AcceptsOneOrTwoInputsWithTheirOutputs)
{
    QuelvoAudioProcessor processor;
    struct Case
    {
        int in, out; // -1: no bus at all
        bool accepted;
    };

    const Case cases[] = {
        { 1, 1, true },
        { 1, 2, true },
        { 2, 2, true },
        { 2, 1, false },
        { 0, 2, false },
        { -1, 2, false },
        { 1, -1, false },
        { 3, 3, false },
        { 2, 3, false },
        { 6, 6, false },
        { 1, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c.in, c.out)), c.accepted) << c.in << " -> " << c.out;
}

TEST (WexelProcessor, AnswersTheHostQueries)
{
    QuelvoAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quelvo");
    // An infinite tail tells the host that sound may go on after the input falls silent.
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()));
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // With a single program there is nothing to select or rename, so both calls must leave the
    // state alone. The names asked for below include indices outside the valid range, which give
    // an empty name.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    for (int i : { -1, 0, 1, 100 })
        EXPECT_TRUE (processor.getProgramName (i).isEmpty()) << i;

    EXPECT_EQ (processor.currentPresetFile, "Init");
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (WexelProcessor, BypassTurnsTheCrossfadeBackFromTheGainsReached)
{
    QuelvoAudioProcessor processor;
    // A reference, so the checks below see the processor's own fades as they change.
    auto& fades = processor.bypassFades;

    processor.setBypassed (true);
    EXPECT_TRUE (processor.bypassed);
    EXPECT_EQ (fades.processedOut.gain, 1.0f);
    EXPECT_EQ (fades.dryIn.gain, 0.0f);

    // Partly through the fade into bypass.
    juce::AudioBuffer<float> buffer (2, 100);
    // A new AudioBuffer does not clear its samples. The gains advance with the number of samples
    // processed, whatever the samples hold.
    buffer.clear();
    fades.processedOut.process (buffer, 100);
    fades.dryIn.process (buffer, 100);
    const auto outGain = fades.processedOut.gain, inGain = fades.dryIn.gain;

    // Set by hand as a marker: the repeated call must leave it, and the real change of state
    // further down must clear it.
    processor.fullyBypassed = true;
    processor.setBypassed (true); // the same state again changes nothing
    EXPECT_EQ (fades.processedOut.gain, outGain);
    EXPECT_TRUE (processor.fullyBypassed);

    // Turned back halfway: the processed signal rises again from where it had fallen to, the dry
    // one falls from where it had risen to; the old direction's ramps keep their gains.
    processor.setBypassed (false);
    EXPECT_FALSE (processor.fullyBypassed);
    EXPECT_EQ (fades.processedIn.gain, outGain);
    EXPECT_EQ (fades.dryOut.gain, inGain);
    EXPECT_EQ (fades.processedOut.gain, outGain);
    EXPECT_EQ (fades.dryIn.gain, inGain);

    // After a finished crossfade the new one starts from its far end.
    fades.processedIn.finish();
    fades.dryOut.finish();
    processor.setBypassed (true);
    EXPECT_EQ (fades.processedOut.gain, 1.0f);
    EXPECT_EQ (fades.dryIn.gain, 0.0f);

    // Long enough to run the fade to its end, where the 100 samples above had to stop partway. A
    // fade of 0.02 s takes 882 samples at 44100 Hz.
    juce::AudioBuffer<float> longer (2, 1000);
    longer.clear();
    fades.processedOut.process (longer, 1000);
    fades.dryIn.process (longer, 1000);
    processor.setBypassed (false);
    EXPECT_EQ (fades.processedIn.gain, 0.0f);
    EXPECT_EQ (fades.dryOut.gain, 1.0f);
}

TEST (QuelvoAudioProcessor, PrepareFallsBackToDefaultsAndReloadsOnlyOnChange)
{
    QuelvoAudioProcessor processor;

    // Zero stands for a host that has not given real values, so the defaults of 44100 Hz and 256
    // samples size the buffers.
    processor.prepareToPlay (0.0, 0);
    EXPECT_EQ (processor.sampleRate, 44100.0);
    EXPECT_EQ (processor.blockSize, 256);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 256);
    EXPECT_EQ (processor.scratchBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor.loadedSampleRate, 22050.123); // nothing was loaded without real values

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.loadedSampleRate, 48000.0);
    EXPECT_EQ (processor.loadedBlockSize, 512);
    // The fade lasts 0.02 s, 960 samples at 48000 Hz, so the step must be worked out again for
    // each sample rate.
    EXPECT_EQ (processor.bypassFades.processedIn.step, 1.0f / (0.02f * 48000.0f));
    EXPECT_FALSE (processor.parametersChanged.load());
}
} // namespace
