// The host's audio callback and the parameter update.
#include "engine/QuelvoAudioProcessor.h"
#include "engine/TripSpeed.h"

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// What a host reports is checked once per block: a value that is not finite or past these
// bounds is ignored and the last good one stays (a tempo of 0 or 1e6 BPM, a metre of 0/0,
// a time of NaN or -1e8 seconds are all absurd).
constexpr double maxBpm = 1000.0;
constexpr int maxMetrePart = 256;
constexpr double maxSeconds = 1.0e7; // some 116 days

// Takes each field on its own merits: a block with a bad tempo still updates the metre and the
// time.
void readPosition (juce::AudioPlayHead& playHead, juce::AudioPlayHead::CurrentPositionInfo& info)
{
    const auto position = playHead.getPosition();

    // Without a position everything keeps its last value, the playing flag included.
    if (! position.hasValue())
        return;

    if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm) && *bpm > 0.0 && *bpm <= maxBpm)
        info.bpm = *bpm;

    // Both parts are taken or neither, so a numerator is never paired with an older denominator.
    if (const auto metre = position->getTimeSignature();
        metre && metre->numerator >= 1 && metre->numerator <= maxMetrePart && metre->denominator >= 1 && metre->denominator <= maxMetrePart)
    {
        info.timeSigNumerator = metre->numerator;
        info.timeSigDenominator = metre->denominator;
    }

    if (const auto seconds = position->getTimeInSeconds(); seconds && std::isfinite (*seconds) && std::abs (*seconds) <= maxSeconds)
        info.timeInSeconds = *seconds;

    if (const auto samples = position->getTimeInSamples())
        info.timeInSamples = *samples;

    if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
        info.ppqPosition = *ppq;

    info.isPlaying = position->getIsPlaying();
    info.isRecording = position->getIsRecording();
    info.isLooping = position->getIsLooping();
}
} // namespace

void QuelvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    // Outputs without an input may hold leftovers from the host. With one input and two outputs,
    // channel 1 is cleared here and filled from the scratch buffer further down.
    for (auto ch = juce::jmin (ins, 2); ch < outs; ++ch)
        buffer.clear (ch, 0, numSamples);

    playHead = getPlayHead();

    if (playHead != nullptr)
        readPosition (*playHead, positionInfo);

    const auto bpm = positionInfo.bpm > 0.0 ? positionInfo.bpm : 120.0;

    if (tripSync->isOn())
    {
        const auto numerator = positionInfo.timeSigNumerator > 0 ? positionInfo.timeSigNumerator : 4;
        const auto denominator = positionInfo.timeSigDenominator > 0 ? positionInfo.timeSigDenominator : 4;
        // The bar's length in seconds, with the tempo counted in quarter notes: 4/4 at 120 BPM
        // gives 2.0, 6/8 at 120 gives 1.5.
        const auto bar = (double) numerator * 4.0 / (double) denominator * 60.0 / bpm;

        for (auto& lfo : tripLfos)
        {
            const auto index = TripSpeed::noteIndexForPosition (tripSpeed->getValue());
            const auto bars = index >= 0 && index < TripSpeed::numNoteLengths ? TripSpeed::noteLengthBars[index] : TripSpeed::fallbackBars;
            // The rate is the reciprocal of the cycle in seconds: a 2 s bar and a length of 0.5
            // bars give 1.0.
            lfo.setRate (1.0 / (bar * bars));
        }

        // Only a running transport pins the phases; when it stops, the LFOs run on from where they
        // are. The first must be synced before the others, which are set from its phase: a spread
        // of 1 puts them pi and 1.5 pi ahead, a spread of 0 makes all three coincide.
        if (positionInfo.isPlaying)
        {
            tripLfos[0].syncToPosition (positionInfo.timeInSeconds, 0.0);
            const auto spread = (double) tripSpread->getValue();
            tripLfos[1].setPhase (spread * 0.5 * twoPi + tripLfos[0].getPhase());
            tripLfos[2].setPhase (spread * 0.75 * twoPi + tripLfos[0].getPhase());
        }
    }

    forEachRampedParameter ([] (auto& parameter)
                            { parameter.ramp.retarget (parameter.rampTarget()); });

    // The flag is cleared before the values are read, so a change that arrives during the update
    // sets it again and is picked up by the next block.
    if (parametersChanged.exchange (false))
        updateParameters();

    // A host may deliver more than it prepared us for: the block is run in pieces that fit.
    const auto piece = juce::jmax (1, blockSize);
    int start = 0;

    // With a prepared size of 512, a block of 1000 runs as 512 and 488. An empty block still makes
    // one pass, with n = 0.
    do
    {
        const auto n = juce::jmin (piece, numSamples - start);

        if (ins == 2 && outs == 2)
        {
            // Refers to the host's own samples without copying them, so the effect writes straight
            // into the output.
            juce::AudioBuffer<float> section (buffer.getArrayOfWritePointers(), 2, start, n);
            processEffect (section, n);
        }
        else if (ins == 1 && (outs == 1 || outs == 2))
        {
            if (n >= 1)
            {
                // The single input feeds both sides of the stereo chain. A mono output later takes
                // the left side alone.
                scratchBuffer.copyFrom (0, 0, buffer, 0, start, n);
                scratchBuffer.copyFrom (1, 0, buffer, 0, start, n);
            }

            processEffect (scratchBuffer, n);

            if (n >= 1)
            {
                buffer.copyFrom (0, start, scratchBuffer, 0, 0, n);

                if (outs == 2)
                    buffer.copyFrom (1, start, scratchBuffer, 1, 0, n);
            }
        }

        start += n;
    } while (start < numSamples);
}

void QuelvoAudioProcessor::updateParameters()
{
    levelSmoothers[0].setTarget (mono->value.load());
    levelSmoothers[1].setTarget (stereo->value.load());
    levelSmoothers[2].setTarget (resonate->value.load());

    // Rendering offline, the engines have their new render parameters before this block runs,
    // whenever the machine would have got round to it, and no request is dropped.
    if (isNonRealtime())
    {
        // startThread does nothing while the thread runs, so a run in progress must finish first;
        // the second wait then covers the new run. -1 waits without a limit.
        thread2.waitForThreadToExit (-1);
        thread2.startThread();
        thread2.waitForThreadToExit (-1);
    }
    else if (! thread2.isThreadRunning())
    {
        thread2.startThread();
    }

    const auto modulationAmount = modulation->getValue();

    for (size_t pair = 0; pair < 2; ++pair)
    {
        vibratos[pair].setModulation (modulationAmount * 15.0f);
        tremolos[pair].setDepth (modulationAmount * 3.0f);
    }

    driveStage.applySettings (driveSettings.front());

    if (! chain1->isOn())
        chainEnvelope.reset();

    // Dynamic adds 500 and Pillow shortens the base: both on give 1200, both off 1600, Dynamic
    // alone 2100, Pillow alone 700.
    chainEnvelope.setRelease ((dynamic->isOn() ? 500.0 : 0.0) + (pillow->isOn() ? 700.0 : 1600.0));

    if (! tripSync->isOn())
    {
        for (auto& lfo : tripLfos)
            lfo.setRate ((double) TripSpeed::freeRateForPosition (tripSpeed->getValue()));

        // All three LFOs have just been given the same rate, so the offsets set here hold between
        // updates.
        const auto spread = (double) tripSpread->getValue();
        tripLfos[1].setPhase (spread * 0.5 * twoPi + tripLfos[0].getPhase());
        tripLfos[2].setPhase (spread * 0.75 * twoPi + tripLfos[0].getPhase());
    }

    updatePictureIndex();
    // The parameter reads inverted: on means that the effect runs.
    setBypassed (! bypass->isOn());
}
