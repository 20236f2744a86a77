// The effect chain: every stage, in order, on one stereo block in place.
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/ParameterStyle.h"

// Works in place on the first n samples of both channels. The input is bounded and copied as the
// dry signal, then coloured and sent through three parallel paths, whose sum is mixed with the dry
// copy and crossfaded with it for bypass. dryBuffer and pathBuffers must hold n samples, which is
// why the caller cuts long blocks into pieces.
void QuelvoAudioProcessor::processEffect (juce::AudioBuffer<float>& buffer, int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    // The input is already in the buffer, so returning passes it through. No ramp, LFO or engine
    // advances meanwhile; the chain resumes from the state it stopped in.
    if (fullyBypassed)
        return;

    const auto n = numSamples;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // A non-finite input sample would stay in every filter and convolution tail for good, and
    // a huge finite one overflows the voices' envelopes and the filters' states (1e20 squared
    // is infinite in single precision). Audio never comes near this bound: +60 dB over full scale.
    constexpr float maxInput = 1000.0f;

    for (auto* channel : { left, right })
        for (int i = 0; i < n; ++i)
            channel[i] = std::isfinite (channel[i]) ? juce::jlimit (-maxInput, maxInput, channel[i]) : 0.0f;

    // Before the dry copy, so the click is heard whatever the balance of wet and dry.
    mixInTripleClick (left, right, n);

    dryBuffer.copyFrom (0, 0, buffer, 0, 0, n);
    dryBuffer.copyFrom (1, 0, buffer, 1, 0, n);

    // The dry copy keeps the input up to the guard above; the effect itself hears it bounded far
    // lower. The Chain voices follow the square of their envelope, so a burst near the guard
    // rang on through the paths at +120 dBFS for seconds. No mix carries +24 dBFS, and below it
    // this changes nothing.
    constexpr float maxChainInput = 16.0f;

    for (auto* channel : { left, right })
        for (int i = 0; i < n; ++i)
            channel[i] = juce::jlimit (-maxChainInput, maxChainInput, channel[i]);

    // After the dry copy, so only what the effect hears is faded; the dry side of the bypass
    // crossfade keeps its full level.
    fadeChainInput (left, right, n);

    driveStage.process (left, right, n, drive->ramp);
    // Measured after the drive stage and before the strike, so the shown level includes the drive
    // but not the strike sound.
    inputMeter.update (n, left, right);
    display.inputLevel.store (inputMeter.getLevel(), std::memory_order_relaxed);

    // Comes after the chain's input fade and the dry copy, so a strike is heard only through the
    // wet signal.
    mixInStrike (left, right, n);

    tremolos[0].process (left, right, n);
    vibratos[0].process (left, right, n);

    if (howl->isOn() && n > 0)
        processHowlVoice (left, right, n);

    if (chain1->isOn() || chain2->isOn())
        processChainVoices (left, right, n);

    updateImpulseSetSwitch();

    for (auto& filter : peakFilters)
        filter.processBlock (left, right, n);

    for (auto& pathBuffer : pathBuffers)
    {
        pathBuffer.copyFrom (0, 0, buffer, 0, 0, n);
        pathBuffer.copyFrom (1, 0, buffer, 1, 0, n);
    }

    // A path runs while its Enable is on or still fading: as soon as the ramp heads away from 0,
    // its path buffer holds the convolved signal, never the plain input.
    const wexel::WexelParameterBool* enables[] = { monoEnable, stereoEnable, resonateEnable };
    // Read once, so all three paths use engines of the same set throughout this block.
    const auto set = currentImpulseSet.load();

    for (int path = 0; path < 3; ++path)
    {
        const auto& ramp = enables[path]->ramp;

        // Just switched on, current is 0 and target is not; fading out, the reverse. Only when
        // both are 0 is the engine skipped. Its path buffer then still holds the plain input,
        // which the ramp of 0 mutes in the sum.
        if (ramp.current != 0.0f || ramp.target != 0.0f)
        {
            // Played live, the tail waits are bounded; rendered offline, they wait it out.
            auto& engine = engines[(size_t) engineIndex (path, set)];
            engine.setRealTime (! isNonRealtime());
            engine.process (pathBuffers[(size_t) path], n);
        }
    }

    publishEngineStates();

    const auto trip = tripEnable->isOn();
    const auto gain = (double) pitchGain.load() * 0.98;
    auto& monoRamp = monoEnable->ramp;
    auto& stereoRamp = stereoEnable->ramp;
    auto& resonateRamp = resonateEnable->ramp;
    const auto* monoL = pathBuffers[0].getReadPointer (0);
    const auto* monoR = pathBuffers[0].getReadPointer (1);
    const auto* stereoL = pathBuffers[1].getReadPointer (0);
    const auto* stereoR = pathBuffers[1].getReadPointer (1);
    const auto* resonateL = pathBuffers[2].getReadPointer (0);
    const auto* resonateR = pathBuffers[2].getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        // Trip replaces the level targets that updateParameters set, at each sample. A tick of -1
        // gives 0, 0 gives 0.5 and 1 gives 1; the smoothers then follow these targets.
        if (trip)
            for (size_t p = 0; p < 3; ++p)
                levelSmoothers[p].setTarget (tripLfos[p].tick() * 0.5f + 0.5f);

        // Ramps and smoothers move once per sample for both channels together, even for a silent
        // path, so they stay in step with time.
        const auto eM = monoRamp.next();
        const auto lM = levelSmoothers[0].getNextValue();
        const auto lS = levelSmoothers[1].getNextValue();
        const auto eS = stereoRamp.next();
        const auto eR = resonateRamp.next();
        const auto lR = levelSmoothers[2].getNextValue();

        // Each path is scaled by its level and its enable ramp: a sample of 0.5 at level 0.8, with
        // the ramp half open, adds 0.2.
        const auto l = lM * monoL[i] * eM + lS * stereoL[i] * eS + lR * resonateL[i] * eR;
        const auto r = monoR[i] * lM * eM + stereoR[i] * lS * eS + resonateR[i] * lR * eR;
        left[i] = (float) ((double) l * gain);
        right[i] = (float) ((double) r * gain);
    }

    for (size_t p = 0; p < 3; ++p)
        display.pathLevels[p].store (levelSmoothers[p].current, std::memory_order_relaxed);

    // Fades the summed paths around a change of impulse set. The dry signal is mixed in later and
    // plays on unaffected.
    if (setSwitchState == SetSwitchState::fadingOut || setSwitchState == SetSwitchState::loading)
        setFadeOut.process (buffer, n);
    else if (setSwitchState == SetSwitchState::fadingIn)
        setFadeIn.process (buffer, n);

    // The second pair works on the paths' output; the first shaped what went into them.
    tremolos[1].process (left, right, n);
    vibratos[1].process (left, right, n);

    const auto* dryL = dryBuffer.getReadPointer (0);
    const auto* dryR = dryBuffer.getReadPointer (1);
    auto& wetRamp = wet->ramp;
    auto& dryRamp = dry->ramp;

    // Wet and dry have separate ramps and need not add up to 1: a dry sample of 0.2 at 1.0 and a
    // wet one of 0.4 at 0.5 give 0.4.
    for (int i = 0; i < n; ++i)
    {
        const auto w = wetRamp.next();
        const auto d = dryRamp.next();
        left[i] = d * dryL[i] + w * left[i];
        right[i] = w * right[i] + d * dryR[i];
    }

    // Placed after the mix, so it shapes wet and dry together. The dry copy that the bypass fades
    // add below does not go through it.
    if (softClip->isOn())
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] = (float) fastTanh ((double) left[i]);
            right[i] = (float) fastTanh ((double) right[i]);
        }
    }

    auto& fades = bypassFades;

    if (bypassed)
    {
        // Going into bypass, the processed signal fades out while the dry copy fades in, and their
        // sum is the output. This goes on until both fades have finished.
        if (! fades.processedOut.isFinished() || ! fades.dryIn.isFinished())
        {
            fades.processedOut.process (buffer, n);
            fades.dryIn.process (dryBuffer, n);
            addStereo (buffer, dryBuffer, n);
        }
        else
        {
            // The first block after the fades still has to replace the processed signal with the
            // dry copy. From the next call on, the early return at the top leaves the input as it
            // is.
            buffer.clear();
            addStereo (buffer, dryBuffer, n);
            fullyBypassed = true;
        }
    }
    else if (! fades.processedIn.isFinished() || ! fades.dryOut.isFinished())
    {
        // The way back out of bypass. dryOut changes dryBuffer itself, which is harmless because
        // the buffer is refilled at each call. With both fades finished, the processed signal
        // stands alone.
        fades.processedIn.process (buffer, n);
        fades.dryOut.process (dryBuffer, n);
        addStereo (buffer, dryBuffer, n);
    }
}

void QuelvoAudioProcessor::fadeChainInput (float* left, float* right, int numSamples) noexcept
{
    // Fully bypassed, the chain stands still, and what it last heard would meet what it hears
    // next as a step, which the paths ring on for seconds. So its input fades out with the
    // crossfade into bypass and in with the one out of it: it stops on silence and starts
    // from silence.
    auto gain = chainInputGain;

    // The normal running state: the input is at full level and needs no work.
    if (! bypassed && gain >= 1.0f)
        return;

    // Shares the step of the bypass crossfade, so both take equally long: a step of 0.001 goes
    // from 1 to 0 in 1000 samples. The gain is kept between blocks, so a bypass reversed halfway
    // turns round without a jump.
    const auto step = bypassFades.processedIn.step;

    for (int i = 0; i < numSamples; ++i)
    {
        gain = bypassed ? juce::jmax (0.0f, gain - step) : juce::jmin (1.0f, gain + step);
        left[i] *= gain;
        right[i] *= gain;
    }

    chainInputGain = gain;
}

// Copies each state on its own with relaxed order. A reader gets valid single values, but not
// necessarily a set taken at one moment.
void QuelvoAudioProcessor::publishEngineStates() noexcept
{
    for (size_t i = 0; i < engines.size(); ++i)
        display.engineStates[i].store (engines[i].state.load (std::memory_order_relaxed), std::memory_order_relaxed);

    display.impulseSet.store (currentImpulseSet.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

void QuelvoAudioProcessor::mixInTripleClick (float* left, float* right, int numSamples) noexcept
{
    // The exchange reads and clears the request in one step, so one request starts one click. A
    // request during a click restarts it from the beginning.
    if (windowState.tripleClickRequest.exchange (false, std::memory_order_acq_rel))
    {
        clickPlayer.rewind();
        clickPlaying = true;
    }

    if (! clickPlaying)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = (float) ((double) clickPlayer.getNextSample() * 0.607);
        left[i] += s;
        right[i] += s;
    }

    if (clickPlayer.finished)
        clickPlaying = false;
}

void QuelvoAudioProcessor::mixInStrike (float* left, float* right, int numSamples) noexcept
{
    // pendingStrike is plain data guarded by the flag. The acquire makes its contents visible
    // here, and the flag is cleared only after the copy, so a writer that waits for the cleared
    // flag cannot change it while it is being read. A new strike cuts off the one still sounding.
    if (windowState.strikeRequested.load (std::memory_order_acquire))
    {
        currentStrike = windowState.pendingStrike;
        windowState.strikeRequested.store (false, std::memory_order_release);
        strikePosition = 0.0;
        strikeActive = true;
    }

    if (! strikeActive)
        return;

    const auto& sound = strikeBuffers[(size_t) juce::jlimit (0, 5, currentStrike.index)];
    const auto length = sound.getNumSamples();
    const auto* samples = sound.getNumChannels() > 0 ? sound.getReadPointer (0) : nullptr;
    // A larger random offset plays the sound faster and also softer: 0.1 adds 0.1 to the speed and
    // lowers the factor from 0.69 to 0.64.
    const auto gainFactor = 0.69 - currentStrike.randomOffset * 0.5;
    const auto speed = (double) currentStrike.speedOffset + strikeBaseSpeed + currentStrike.randomOffset;

    for (int i = 0; i < numSamples && strikeActive; ++i)
    {
        const auto index = (int) strikePosition;
        const auto frac = (float) (strikePosition - index);

        // Interpolation needs the sample after this one, so the sound ends at its last sample; an
        // empty buffer ends the strike at once.
        if (samples == nullptr || index + 1 >= length)
        {
            strikeActive = false;
            break;
        }

        // Linear interpolation: position 10.25 takes 0.75 of sample 10 and 0.25 of sample 11.
        const auto s = (double) samples[index + 1] * frac + (double) samples[index] * (1.0f - frac);
        const auto g = (float) (s * gainFactor) * currentStrike.gain;
        left[i] += g;
        right[i] += g;

        strikePosition += speed;

        if (strikePosition >= length)
            strikeActive = false;
    }
}

// Adds filtered noise that grows with the input's envelope, then runs the sum through a wobbling
// delay. It works sample by sample because the envelope steers the noise, the filter and the delay
// time.
void QuelvoAudioProcessor::processHowlVoice (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto envelope = howlEnvelope.processSample (left[i] + right[i]);
        const auto j = envelope * 3.0f;
        const auto depth = howlDepthLfo.tick();

        // The fourth power keeps the voice silent until the input is loud: j = 1 gives 0.15 -
        // 0.33, clipped to 0, and j = 1.3 gives about 0.1. The noise sets in near j = 1.22.
        auto amount = std::pow (j, 4.0f);
        amount = (float) ((double) amount * 0.15) - 0.33f;
        amount = juce::jmax (0.0f, amount);

        const auto r1 = random.nextFloat();
        const auto noise = howlNoise.nextSample (juce::jmin (0.15f, amount));
        const auto r2 = random.nextFloat();
        // Redrawn for each sample, which roughens the tone: with an amount of 0.1 the frequency
        // jumps between 1000 and 1150.
        howlFilter.setFrequency ((double) (r2 * 1500.0f * amount + 1000.0f));
        howlFilter.setQ ((double) (0.808f - amount * amount));

        const auto y = howlFilter.processSample ((float) ((double) noise * (1.0 - (double) r1 * 0.93)), 0);
        const auto h = (float) ((double) y * 0.5);
        left[i] += h;
        right[i] += h;

        // In quiet passages the delay's target returns to 0, but the delay below still gets each
        // frame, so its contents stay continuous.
        auto target = 0.0f;

        if (j > 0.25f)
        {
            howlWobble.setRate ((double) (j * 0.5f));
            howlWobble.setDepth (depth);
            const auto v = howlWobble.tick();
            // Maps the wobble to a delay in samples, at most 5.5 ms for a v of 1: at 44100 Hz
            // about 243 samples, and half of that for a v of 0.
            target = (float) (((double) v * 0.5 + 0.5) * 0.0055 * sampleRate);
        }

        howlDelay.setDelayTarget (target);
        howlDelay.processFrame (left[i], right[i]);
    }
}

void QuelvoAudioProcessor::processChainVoices (float* left, float* right, int numSamples) noexcept
{
    // The pitch is taken once per block from the left channel, before the voices are added. With
    // no pitch found, e is 0.001 and the filters sit at the bottom of their ranges: 1200.5, 2001.5
    // and 4202.
    const auto frequency = pitchDetector.detect (left, numSamples);
    const auto e = frequency > 0.0f ? wexel::logToProportion (frequency, 20.0f, 20000.0f) : 0.001f;

    chainFilters[0].setFrequency ((double) (e * 500.0f + 1200.0f));
    chainFilters[1].setFrequency ((double) (e * 1500.0f + 2000.0f));
    chainFilters[2].setFrequency ((double) (e * 2000.0f + 4200.0f));

    // These only scale the result. Both voices are computed even if one is off, so its LFOs, noise
    // and filter keep moving along with the other.
    const auto voice1 = chain1->isOn() ? 1.0 : 0.0;
    const auto voice2 = chain2->isOn() ? 1.0 : 0.0;
    const auto damped = pillow->isOn();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto envelope = chainEnvelope.processSample (left[i] + right[i]);
        // Squaring widens the gap between soft and loud: an envelope of 0.1 gives 0.09, one of
        // 0.04 gives 0.0144 and stays below the gate.
        const auto k = std::pow (envelope * 3.0f, 2.0f);
        auto d = 0.0f, u = 0.0f;

        // Below the gate nothing inside advances: player, LFOs and filters hold their state and
        // continue from there at the next louder sample.
        if ((double) k > 0.015)
        {
            const auto w1 = chainRateLfos[0].getValue (WavetableLfo::randomSteps);
            // The random steps keep the gate's rhythm uneven: w1 = 0.5 and e = 0.5 give a rate of
            // 5.5.
            chainGateLfos[0].setRate ((float) ((double) w1 * 4.0 + ((double) e * 6.0 + 0.5)));
            const auto v = chainGateLfos[0].getValue (WavetableLfo::square);

            const auto c = chainPlayer.getNextSample();
            const auto m = c * k * 3.0f;
            // A fifth of the sample passes ungated, so a v of 0 makes it quieter instead of
            // silent.
            const auto m2 = (float) ((double) m * v * 0.8 + (double) m * 0.2);

            // Subtracting the threshold lets the noise start from 0 where the gate opens: k = 0.1
            // gives 0.085. Above 0.15 it stays constant.
            const auto q = (float) (k > 0.15f ? 0.15 : (double) k - 0.015);
            const auto noise1 = q * chainNoise.scale * chainNoise.nextValue();

            chainFilters[0].setQ ((double) (0.5f - k) + 0.5);
            chainFilters[1].setQ ((double) (0.7f - k * 3.0f) + 0.5);
            const auto y1 = chainFilters[0].processSample (noise1, 0);
            const auto y2 = chainFilters[1].processSample (noise1, 0);

            const auto s = y1 + y2;
            d = (float) ((double) s * 0.65 + m2 + (double) s * v * 0.37);

            const auto w2 = chainRateLfos[1].getValue (WavetableLfo::randomSteps);
            chainGateLfos[1].setRate (w2 * 4.0f + (e * 9.0f + 3.0f));
            const auto v2 = chainGateLfos[1].getValue (WavetableLfo::square);

            // A fresh noise value, so the second voice does not repeat the first one's noise.
            const auto noise2 = q * chainNoise.scale * chainNoise.nextValue();
            chainFilters[2].setQ ((double) (0.7f - k * 3.0f) + 0.5);
            const auto y3 = chainFilters[2].processSample (noise2, 0);

            const auto a = (float) ((double) y3 * 0.45);
            u = (float) ((double) a * v2 * 0.37 + (double) a * 0.82);
        }

        auto mix = (float) ((voice1 * d + voice2 * u) * 0.907);

        if (damped)
            mix = (float) ((double) mix * 0.845);

        // The envelope and the pitch detector have already read this sample, so the voices do not
        // trigger themselves.
        left[i] += mix;
        right[i] += mix;
    }
}
