/*
 * Modulates two channels in place, either by random gain glides or by reading a short delay line
 * at a moving distance. The gain half draws its targets from one LFO per channel plus jitter, both
 * scaled by a shared depth. The delay half lets a random LFO steer the rate of a sine, and the
 * sine sets one delay time for both channels. Its lines share a write position that advances once
 * per frame, after both channels have used it.
 */
#include "engine/dsp/Modulation.h"

#include <cmath>
#include <initializer_list>

void TremoloUnit::prepare (double sampleRate) noexcept
{
    for (auto* lfo : { &lfoL, &lfoR })
    {
        lfo->prepare (sampleRate);
        // nextInt (3) gives 0, 1 or 2, so a draw of 1 and a fraction of 0.4 set the rate to 3.4
        // Hz. These draws come from the seeded generator: seed before prepare to repeat them.
        const auto whole = random.nextInt (3);
        const auto fraction = random.nextFloat();
        lfo->setRate ((float) (whole + 2) + fraction);
        lfo->setGain (lfo == &lfoL ? 0.0996f : 0.08976f);
    }

    // The left glide lasts 0.5678 to 0.7678 s and the right 0.5 to 0.7 s, so the two channels
    // seldom move in step.
    gainL.prepare (sampleRate, LinearSmoother::samplesFor (random.nextFloat() * 0.2 + 0.5678, sampleRate));
    gainR.prepare (sampleRate, LinearSmoother::samplesFor (random.nextFloat() * 0.2 + 0.5, sampleRate));
    depth.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));
}

void TremoloUnit::setRandomSeed (juce::int64 seed) noexcept
{
    // Three neighbouring seeds give the jitter and the two LFOs separate sequences; one common
    // seed would make both channels step alike.
    random.setSeed (seed);
    lfoL.setRandomSeed (seed + 1);
    lfoR.setRandomSeed (seed + 2);
}

void TremoloUnit::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto r1 = random.nextFloat();
        // Depth advances once per frame and serves both channels. With an LFO value of 0.05, r1 =
        // 0.5 and d = 1 the left target is 1 - 0.0548 = 0.9452.
        const auto d = depth.getNextValue();
        gainL.setTarget ((float) (1.0 - ((double) lfoL.getValue (WavetableLfo::randomSteps) + r1 * 0.0096) * d));

        const auto r2 = random.nextFloat();
        gainR.setTarget ((float) (1.0 - ((double) lfoR.getValue (WavetableLfo::randomSteps) + r2 * 0.0088) * d));

        left[i] *= gainL.getNextValue();
        right[i] *= gainR.getNextValue();
    }
}

//==============================================================================
VibratoUnit::VibratoUnit()
    : lineL ((size_t) standardLineLength + 3, 0.0f)
    , lineR ((size_t) standardLineLength + 3, 0.0f)
{
}

void VibratoUnit::prepare (double newSampleRate)
{
    oscillator.rate = 2.0f;
    oscillator.sampleRate = (float) newSampleRate;
    sampleRate = newSampleRate;
    // At 44.1 kHz the span is 88 samples and 74 are needed, so the standard 400 stay. At 384 kHz
    // it is 768 and the lines take 584.
    delaySpan = (int) (sampleRate * 0.002);

    // The sweep reaches 0.75 of the span (full depth) plus 3 samples; above about 264 kHz that
    // no longer fits the standard line, so the lines grow with the rate.
    const auto needed = (int) std::ceil (0.75 * delaySpan) + 8;
    const auto length = std::max (standardLineLength, needed);

    if (length != lineLength)
    {
        lineLength = length;
        lineL.assign ((size_t) length + 3, 0.0f);
        lineR.assign ((size_t) length + 3, 0.0f);
        // The old position may lie beyond the end of a shorter line, so it restarts with the
        // cleared content.
        writePosition = 0;
    }

    maxDelay = (float) (lineLength - 1);

    rate.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));
    rate.setTarget (rateValue);
    depthScale.prepare (sampleRate, LinearSmoother::samplesFor (0.05, sampleRate));
    depthScale.setTarget (depthValue);

    rateLfo.prepare (sampleRate);
    modulation.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));
    // Rebuilt at the end that matches the modulation target, so processing does not begin with a
    // crossfade.
    blend = LinearSmoother (modulation.target > 0.0f ? 1.0f : 0.0f);
    blend.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));
}

float VibratoUnit::stepOscillator() noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    // The sine is taken before the phase advances, so phase 0 returns 0.5. Wrapping keeps the
    // phase small, where a float still resolves the tiny steps.
    const auto s = std::sin (oscillator.phase);
    oscillator.phase += oscillator.rate * twoPi / oscillator.sampleRate;

    if (oscillator.phase > twoPi)
        oscillator.phase = std::fmod (oscillator.phase, twoPi);

    if (! std::isfinite (oscillator.phase))
        oscillator.phase = 0.0f;

    return (s + 1.0f) * 0.5f;
}

double VibratoUnit::hermite (double r0, double r1, double r2, double r3, double f) noexcept
{
    // The cubic passes through r1 at f = 0 and r2 at f = 1. The points 0, 1, 2, 3 at f = 0.5 give
    // 1.5.
    const auto c0 = r1;
    const auto c1 = (r2 - r0) * 0.5;
    const auto c2 = r2 * 2.0 - r3 * 0.5 + (r0 - r1 * 2.5);
    const auto c3 = (r3 - r0) * 0.5 + (r1 - r2) * 1.5;
    return ((c3 * f + c2) * f + c1) * f + c0;
}

float VibratoUnit::readAndWrite (std::vector<float>& line, float x, float delay) noexcept
{
    const auto n = (float) lineLength;
    // The extra 1 makes room for the point before the interpolated pair. Position 10 and delay 3.5
    // give t = 5.5, which reads between entries 6 and 7 at 6.5. A delay of 3 or more keeps all
    // four points among samples already written.
    auto t = (float) writePosition - 1.0f - delay;

    if (t < 0.0f)
        t += n;

    // The delay is at most the line's length, so one step above brings t into the line;
    // anything else (a delay that is not finite) reads the newest sample.
    if (! (t >= 0.0f && t < n))
        t = t >= n ? std::fmod (t, n) : 0.0f;

    const auto k = (size_t) t;
    const auto f = (double) (t - (float) k);
    const auto y = hermite (line[k], line[k + 1], line[k + 2], line[k + 3], f);

    line[(size_t) writePosition] = x;

    // The copies past the end let a read at the last index take four consecutive entries without
    // wrapping.
    if (writePosition < 3)
        line[(size_t) (writePosition + lineLength)] = x;

    return (float) y;
}

void VibratoUnit::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = modulation.getNextValue();

        if (m > 0.0f)
        {
            depthValue = modulation.current * 0.05f;
            depthScale.setTarget (depthValue);
            rateValue = rateLfo.getValue (WavetableLfo::randomSteps) + 0.2f;
            rate.setTarget (rateValue);
        }

        if (rate.isGliding())
        {
            const auto r = rate.getNextValue();
            oscillator.rate = r > 0.0f ? r : 0.0001f;
        }

        // The oscillator and the depth glide run even while the input passes through, so the sweep
        // is already moving when the blend opens.
        lastOscillator = stepOscillator();
        lastDelay = std::min (lastOscillator * depthScale.getNextValue() * (float) delaySpan + 3.0f, maxDelay);

        // Between passing the input and reading the line the output crossfades (smoothstep over
        // 10 ms), since the read lags the input by 3 samples or more, and by far more while the
        // depth glides back: switching outright would put a step in the signal.
        blend.setTarget (m > 0.0f ? 1.0f : 0.0f);
        const auto b = blend.getNextValue();

        if (b > 0.0f)
        {
            const auto xL = left[i], xR = right[i];
            const auto yL = readAndWrite (lineL, xL, lastDelay);
            const auto yR = readAndWrite (lineR, xR, lastDelay);

            if (b >= 1.0f)
            {
                left[i] = yL;
                right[i] = yR;
            }
            else
            {
                // A blend of 0.25 gives a weight of 0.0625 * 2.5 = 0.156; the slope is zero at
                // both ends.
                const auto w = b * b * (3.0f - 2.0f * b);
                left[i] = xL + w * (yL - xL);
                right[i] = xR + w * (yR - xR);
            }
        }
        else
        {
            // The lines are fed while bypassed too, so a later fade-in reads recent input and not
            // old audio.
            lineL[(size_t) writePosition] = left[i];
            lineR[(size_t) writePosition] = right[i];

            if (writePosition < 3)
            {
                lineL[(size_t) (writePosition + lineLength)] = left[i];
                lineR[(size_t) (writePosition + lineLength)] = right[i];
            }
        }

        if (++writePosition >= lineLength)
            writePosition = 0;
    }
}
