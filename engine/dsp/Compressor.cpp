/*
 * Turns time constants into one-pole coefficients and uses them to compress stereo frames.
 * Changing a time or rate recomputes the coefficient at once, so a step of run() needs no
 * exponential. process() carries the smoothed overshoot in envelopeDb from one frame to the next.
 */
#include "engine/dsp/Compressor.h"

#include <algorithm>
#include <cmath>

namespace chunkware_simple
{
EnvelopeDetector::EnvelopeDetector (double ms, double rate) noexcept
    : sampleRate (rate)
    , time (ms)
{
    // Not the virtual: a derived detector is not built yet.
    EnvelopeDetector::updateCoefficient();
}

void EnvelopeDetector::setTimeMs (double ms) noexcept
{
    time = ms;
    updateCoefficient();
}

void EnvelopeDetector::setRateHz (double rate) noexcept
{
    sampleRate = rate;
    updateCoefficient();
}

void EnvelopeDetector::updateCoefficient() noexcept
{
    // The gap to the input shrinks to 1/e within the set time: 1 ms at 44100 Hz gives
    // exp(-1/44.1), about 0.978 per sample.
    coefficient = std::exp (-1000.0 / (time * sampleRate));
}

//==============================================================================
AttRelEnvelope::AttRelEnvelope (double attackTimeMs, double releaseTimeMs) noexcept
    : attack (attackTimeMs)
    , release (releaseTimeMs)
{
}

void AttRelEnvelope::setRateHz (double rate) noexcept
{
    attack.setRateHz (rate);
    release.setRateHz (rate);
}

//==============================================================================
void SimpleComp::setRateHz (double rate) noexcept
{
    gainGlide.prepare (rate, LinearSmoother::samplesFor (0.01, rate));
    AttRelEnvelope::setRateHz (rate);
}

void SimpleComp::process (double& left, double& right) noexcept
{
    const auto peak = std::max (std::abs (left), std::abs (right));
    // The floor keeps log10 finite on silence, which reads as -500 dB.
    const auto keyDb = 20.0 * std::log10 (std::max (peak, 1.0e-25));
    const auto overDb = std::max (0.0, keyDb - threshold);

    envelopeDb = run (overDb, envelopeDb);

    // With ratio 0.5, a 12 dB envelope gives -6 dB, a gain near 0.5.
    const auto gain = std::pow (10.0, envelopeDb * (ratio - 1.0) / 20.0);
    left *= gain;
    right *= gain;
}
} // namespace chunkware_simple
