/*
 * Filters two channels through second-order sections whose settings can glide, follows signal
 * peaks, and adds one stereo buffer into another. The filter holds each setting as the last
 * request, as a glide towards it, and as the value the coefficients were designed for. A setter
 * moves the first two; processSample on channel 0 moves the third and calls design, after which
 * both channels share the coefficients but keep separate states. The follower folds rectified
 * samples into one envelope per channel for getLevel to read. prepare and setup belong before the
 * audio, since limits, glide lengths and coefficients depend on the sample rate.
 */
#include "engine/dsp/Filters.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>

// Designs at once, so that the first samples meet the default low pass and not the pass-through
// that a fresh Coefficients holds.
BiquadFilter::BiquadFilter() noexcept
{
    design();
}

void BiquadFilter::prepare (double newSampleRate, float glideSeconds) noexcept
{
    sampleRate = newSampleRate;
    // Gives 22000 Hz at a rate of 44100 Hz and 15998 Hz at 32000 Hz. Staying below half the rate
    // keeps design away from the pole of the tangent.
    frequencyLimit = std::min (22000.0, (sampleRate - 4.0) * 0.5);

    coefficients[0] = coefficients[1] = Coefficients {};
    state[0] = state[1] = State {};
    design();

    const auto glideLength = BasicLinearSmoother<double>::samplesFor ((double) glideSeconds, sampleRate);

    for (auto* glide : { &frequencyGlide, &qGlide, &gainGlide })
        glide->prepare (sampleRate, glideLength);

    // frequencyHz itself is left alone, so a request cut down by a low rate is back in force when
    // prepare runs again at a higher one. Current and target get the same value below, so no glide
    // starts from an old setting.
    const auto f = frequencyHz < 0.0 ? 0.0 : std::min (frequencyLimit, frequencyHz);
    normFrequency = frequencyGlide.current = frequencyGlide.target = f / sampleRate;
    q = qGlide.current = qGlide.target = qValue;
    gainDb = gainGlide.current = gainGlide.target = gainValue;
    design();
}

void BiquadFilter::setFrequency (double hz) noexcept
{
    // NaN would pass straight through the std::max and std::min below, so it has to be turned away
    // first.
    if (! std::isfinite (hz))
        return;

    hz = std::min (std::max (hz, 1.0), frequencyLimit);
    frequencyHz = hz;
    // The glide runs in cycles per sample: 11025 Hz at 44100 Hz becomes 0.25. A target is
    // therefore tied to the rate it was set at, and prepare derives it anew.
    frequencyGlide.setTarget (hz / sampleRate);
}

void BiquadFilter::setQ (double newQ) noexcept
{
    if (! std::isfinite (newQ))
        return;

    newQ = std::min (std::max (newQ, 0.1), 10.0);
    qValue = newQ;
    qGlide.setTarget (newQ);
}

void BiquadFilter::setGain (double dB) noexcept
{
    if (! std::isfinite (dB))
        return;

    gainValue = dB;
    gainGlide.setTarget (dB);
}

// Designs for the values the glides have reached so far, not for their targets; a glide under way
// carries on with the new type.
void BiquadFilter::setType (Type newType) noexcept
{
    type = newType;
    design();
}

void BiquadFilter::jumpToTargets() noexcept
{
    for (auto* glide : { &frequencyGlide, &qGlide, &gainGlide })
        glide->snap();

    normFrequency = frequencyGlide.target;
    q = qGlide.target;
    gainDb = gainGlide.target;
    design();
}

// Turns the present settings into one coefficient set for both channels, scaled by n so that the
// leading denominator term is 1. At a quarter of the sample rate K is 1; with a Q of 0.707, n is
// about 0.293 and the low pass gets b0 = 0.293, b1 = 0.586, a1 = 0 and a2 = 0.172.
void BiquadFilter::design() noexcept
{
    // The limits are written back to the members. They keep K positive and finite and the
    // divisions by q defined.
    normFrequency = std::min (std::max (normFrequency, 4.0e-8), 0.49999999);
    q = std::min (std::max (q, 0.1), 10.0);

    constexpr double sqrt2 = 1.4142135623730951;
    const auto K = std::tan (juce::MathConstants<double>::pi * normFrequency);
    const auto KK = K * K;
    // V is the size of the gain and at least 1: both 6 dB and -6 dB give about 2. The sign only
    // picks the branch, where a cut swaps the numerator and denominator of the boost, so equal
    // boost and cut cancel exactly.
    const auto V = std::pow (10.0, std::abs (gainDb) / 20.0);
    const auto cut = gainDb < 0.0;
    const auto rootTwoV = std::sqrt (2.0 * V);

    Coefficients c;

    switch (type)
    {
        case lowPass:
        case highPass:
        case bandPass:
        case notch:
        {
            const auto n = 1.0 / (1.0 + K / q + KK);

            if (type == lowPass)
            {
                c.b0 = KK * n;
                c.b1 = 2.0 * c.b0;
                c.b2 = c.b0;
            }
            else if (type == highPass)
            {
                c.b0 = n;
                c.b1 = -2.0 * n;
                c.b2 = n;
            }
            else if (type == bandPass)
            {
                c.b0 = K / q * n;
                c.b1 = 0.0;
                c.b2 = -c.b0;
            }
            else
            {
                c.b0 = (1.0 + KK) * n;
                c.b1 = 2.0 * (KK - 1.0) * n;
                c.b2 = c.b0;
            }

            c.a1 = 2.0 * (KK - 1.0) * n;
            c.a2 = (1.0 - K / q + KK) * n;
            break;
        }

        case peak:
            if (! cut)
            {
                const auto n = 1.0 / (1.0 + K / q + KK);
                c.b0 = (1.0 + V * K / q + KK) * n;
                c.b1 = 2.0 * (KK - 1.0) * n;
                c.b2 = (1.0 - V * K / q + KK) * n;
                c.a1 = c.b1;
                c.a2 = (1.0 - K / q + KK) * n;
            }
            else
            {
                const auto n = 1.0 / (1.0 + V * K / q + KK);
                c.b0 = (1.0 + K / q + KK) * n;
                c.b1 = 2.0 * (KK - 1.0) * n;
                c.b2 = (1.0 - K / q + KK) * n;
                c.a1 = c.b1;
                c.a2 = (1.0 - V * K / q + KK) * n;
            }
            break;

        // The shelves use a fixed sqrt2 where the other types use 1 / q, so Q has no effect on
        // them. Here V scales the KK terms, which makes the gain V at zero frequency and 1 at half
        // the rate.
        case lowShelf:
            if (! cut)
            {
                const auto n = 1.0 / (1.0 + sqrt2 * K + KK);
                c.b0 = (1.0 + rootTwoV * K + V * KK) * n;
                c.b1 = 2.0 * (V * KK - 1.0) * n;
                c.b2 = (1.0 - rootTwoV * K + V * KK) * n;
                c.a1 = 2.0 * (KK - 1.0) * n;
                c.a2 = (1.0 - sqrt2 * K + KK) * n;
            }
            else
            {
                const auto n = 1.0 / (1.0 + rootTwoV * K + V * KK);
                c.b0 = (1.0 + sqrt2 * K + KK) * n;
                c.b1 = 2.0 * (KK - 1.0) * n;
                c.b2 = (1.0 - sqrt2 * K + KK) * n;
                c.a1 = 2.0 * (V * KK - 1.0) * n;
                c.a2 = (1.0 - rootTwoV * K + V * KK) * n;
            }
            break;

        // V scales the constant terms instead, so the gain is 1 at zero frequency and V at half
        // the rate.
        case highShelf:
            if (! cut)
            {
                const auto n = 1.0 / (1.0 + sqrt2 * K + KK);
                c.b0 = (V + rootTwoV * K + KK) * n;
                c.b1 = 2.0 * (KK - V) * n;
                c.b2 = (V - rootTwoV * K + KK) * n;
                c.a1 = 2.0 * (KK - 1.0) * n;
                c.a2 = (1.0 - sqrt2 * K + KK) * n;
            }
            else
            {
                const auto n = 1.0 / (V + rootTwoV * K + KK);
                c.b0 = (1.0 + sqrt2 * K + KK) * n;
                c.b1 = 2.0 * (KK - 1.0) * n;
                c.b2 = (1.0 - sqrt2 * K + KK) * n;
                c.a1 = 2.0 * (KK - V) * n;
                c.a2 = (V - rootTwoV * K + KK) * n;
            }
            break;

        // Returns instead of breaking, because c is still a pass-through here and would replace
        // the working coefficients.
        default:
            return;
    }

    coefficients[0] = coefficients[1] = c;
}

float BiquadFilter::processSample (float x, int channel) noexcept
{
    const auto ch = channel != 0 ? 1 : 0;

    if (ch == 0)
    {
        const auto frequencyMoves = frequencyGlide.isGliding();

        // One moving glide is enough to redesign. Channel 1 never steps the glides, otherwise they
        // would run at twice the speed in stereo.
        if (frequencyMoves || qGlide.isGliding() || gainGlide.isGliding())
        {
            normFrequency = frequencyMoves ? frequencyGlide.getNextValue() : frequencyGlide.target;
            q = qGlide.getNextValue();
            gainDb = gainGlide.getNextValue();
            design();
        }
    }

    const auto y = (float) step (coefficients[ch], state[ch], (double) x);

    // A state that has turned non-finite would stay so for good: the stage starts again.
    if (! std::isfinite (y))
    {
        state[ch] = State {};
        return 0.0f;
    }

    return y;
}

// Works in place with the coefficients as they stand. A new frequency, Q or gain reaches this path
// after jumpToTargets or prepare.
void BiquadFilter::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = (float) step (coefficients[0], state[0], (double) left[i]);
        right[i] = (float) step (coefficients[1], state[1], (double) right[i]);
    }

    // Checked once per block; a stage whose state has turned non-finite starts again from
    // silence, and what it gave in this block is silenced where it was not finite.
    float* channels[] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        // The feedback carries a non-finite value on to the end of the block, so testing the two
        // state values here stands in for a test at each sample.
        if (std::isfinite (state[ch].s1) && std::isfinite (state[ch].s2))
            continue;

        state[ch] = State {};

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (channels[ch][i]))
                channels[ch][i] = 0.0f;
    }
}

//==============================================================================
EnvelopeFollower::EnvelopeFollower() noexcept
    : riseCoefficient (coefficientFor (5.0, 44100.0))
    , fallCoefficient (coefficientFor (100.0, 44100.0))
{
}

double EnvelopeFollower::coefficientFor (double ms, double rate) noexcept
{
    if (ms <= 0.0)
        ms = 0.01;

    // The distance left shrinks by this factor per step, down to 1 % after the given time. 5 ms at
    // 44100 Hz is 220.5 steps and gives about 0.979.
    return std::pow (0.01, 1.0 / (ms * rate * 0.001));
}

void EnvelopeFollower::setup (int newSampleRate, double rise, double fall, float newGain) noexcept
{
    // The rate comes first because both time setters compute their coefficients from it. The
    // envelopes keep their values.
    sampleRate = (double) newSampleRate;
    setAttack (rise);
    setRelease (fall);
    gain.prepare (sampleRate, LinearSmoother::samplesFor (0.001, sampleRate));
    gain.setTarget (newGain);
}

void EnvelopeFollower::setAttack (double ms) noexcept
{
    riseMs = ms <= 0.0 ? 0.01 : ms;
    riseCoefficient = coefficientFor (riseMs, sampleRate);
}

void EnvelopeFollower::setRelease (double ms) noexcept
{
    fallMs = ms <= 0.0 ? 0.01 : ms;
    fallCoefficient = coefficientFor (fallMs, sampleRate);
}

// Also recomputes both coefficients from the stored times; the gain and its glide are untouched.
void EnvelopeFollower::reset() noexcept
{
    envelope[0] = envelope[1] = 0.0;
    riseCoefficient = coefficientFor (riseMs, sampleRate);
    fallCoefficient = coefficientFor (fallMs, sampleRate);
}

void EnvelopeFollower::update (int numSamples, const float* left, const float* right) noexcept
{
    const float* channels[] = { left, right };

    // With an envelope of 0.2, an input of 1.0 and a rise coefficient of 0.98, one step gives (0.2
    // - 1.0) * 0.98 + 1.0 = 0.216.
    for (int k = 0; k < 2; ++k)
        for (int i = numSamples % 2; i < numSamples; i += 2)
            envelope[k] = peakStep (envelope[k], std::abs ((double) channels[k][i]), riseCoefficient, fallCoefficient);

    // An infinite or NaN sample leaves NaN in the envelope, and each later step would keep it.
    for (auto& e : envelope)
        if (! std::isfinite (e))
            e = 0.0;
}

float EnvelopeFollower::processSample (float x) noexcept
{
    envelope[0] = peakStep (envelope[0], std::abs ((double) x), riseCoefficient, fallCoefficient);

    if (! std::isfinite (envelope[0]))
        envelope[0] = 0.0;

    return (float) envelope[0];
}

float EnvelopeFollower::getLevel() noexcept
{
    // The gain glide moves one step per call, so its length counts calls of getLevel and not audio
    // samples. If only processSample feeds the follower, the second envelope stays at 0 and the
    // mean is half of the first.
    const auto g = gain.getNextValue();
    const auto level = (envelope[1] + envelope[0]) * 0.5 * g;
    return (float) std::min (1.0, level);
}

//==============================================================================
void addStereo (juce::AudioBuffer<float>& destination, juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    // Both buffers need at least two channels and numSamples samples, as nothing is checked here.
    // The source is only read.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (destination.getWritePointer (ch), source.getWritePointer (ch), numSamples);
}
