/*
 * Generates low-frequency control signals in two ways: by reading tables with a phase counted in
 * table entries, and by computing waveforms from a phase in radians. In both, a tick reads the
 * value at the present phase first and advances afterwards, then applies a gliding gain or depth.
 * The two radian oscillators share rate glide, random draws and phase stepping in a base class and
 * differ in how they prepare, sync and smooth. prepare has to follow a change of sample rate,
 * because increments and smoothing factors are derived from it.
 */
#include "engine/dsp/Lfos.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;
} // namespace

// Until prepare runs the smoother is almost open, with smoothA about 0.06. The tables are built in
// the body, once the random generator they draw from exists.
WavetableLfo::WavetableLfo()
    : increment ((float) (1.0 / 44100.0 * tableSize))
    , smoothA (std::exp (-twoPi * 0.45))
    , smoothB (1.0 - smoothA)
    , random (juce::Time::currentTimeMillis())
{
    for (int index : { 0, 1, 2, 3, 4, constantTableIndex })
        buildTable (index);
}

// Phase, tables and smoother state carry over. At 48000 Hz a rate of 1 Hz steps 1024 / 48000,
// about 0.0213 entries per sample.
void WavetableLfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    increment = (float) (rate / sampleRate * tableSize);
    smoothA = std::exp (-twoPi * 100.0 / sampleRate);
    smoothB = 1.0 - smoothA;
    gain.prepare (sampleRate, LinearSmoother::samplesFor (0.01, sampleRate));
}

void WavetableLfo::setRate (float hz) noexcept
{
    // Past half the rate the phase would step over the end of the table.
    if (hz == rate || ! std::isfinite (hz) || (double) hz > sampleRate * 0.5)
        return;

    rate = std::max (hz, 0.01f);
    increment = (float) (rate / sampleRate * tableSize);
}

// The seed has to be set before the rebuild; otherwise the first cycle would still play levels
// drawn from the earlier seed.
void WavetableLfo::setRandomSeed (juce::int64 seed) noexcept
{
    random.setSeed (seed);
    buildTable (randomSteps);
}

// Entries 0 to 1023 make up the cycle. Entry 1024 is a guard, so that reading between k and k + 1
// stays inside the array when k is 1023.
void WavetableLfo::buildTable (int index) noexcept
{
    if (index == constantTableIndex)
    {
        tables[constant].fill (-1.0f);
        return;
    }

    // The constant table's own position is refused here too; it is reached through
    // constantTableIndex alone.
    if (index < 0 || index > randomSteps)
        return;

    auto& t = tables[(size_t) index];

    switch (index)
    {
        case sine:
            for (int i = 0; i <= tableSize; ++i)
                t[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) tableSize);
            break;

        case triangle:
            for (int i = 0; i < tableSize; ++i)
            {
                const auto x = (float) i;
                // Four straight quarters: entry 128 gives 0.5, 256 gives 1, 512 gives 0 and 768
                // gives -1.
                t[(size_t) i] = i < 256   ? x / 256.0f
                                : i < 512 ? (256.0f - (x - 256.0f)) / 256.0f
                                : i < 768 ? -(x - 512.0f) / 256.0f
                                          : -(256.0f - (x - 768.0f)) / 256.0f;
            }
            t[tableSize] = 0.0f;
            break;

        case ramp:
            // Dividing by 1023 makes the last entry of the cycle exactly 1.
            for (int i = 0; i < tableSize; ++i)
                t[(size_t) i] = (float) i / 1023.0f * 2.0f - 1.0f;
            t[tableSize] = 0.0f;
            break;

        case square:
            for (int i = 0; i < tableSize; ++i)
                t[(size_t) i] = i < 512 ? 1.0f : -1.0f;
            // The guard lies midway between -1 and 1, so interpolation softens the jump at the
            // wrap: phase 1023.5 reads -0.5.
            t[tableSize] = 0.0f;
            break;

        case randomSteps:
        {
            const auto first = random.nextFloat() * 2.0f - 1.0f;
            const auto second = random.nextFloat() * 2.0f - 1.0f;
            std::fill (t.begin(), t.begin() + 512, first);
            std::fill (t.begin() + 512, t.end(), second);
            break;
        }

        default:
            break;
    }
}

// Has to run before a table is read, since the previous step may have left the phase at or past
// the end. The countdown starts at 0, so the first call places the phase at startPhase, and -1
// then switches the countdown off.
void WavetableLfo::stepPhase (bool isTick, bool rebuildOnWrap) noexcept
{
    if (resetCountdown == 0)
    {
        phase = (float) startPhase;
        resetCountdown = -1;
    }
    else if (resetCountdown > 0)
    {
        --resetCountdown;
    }

    if (phase >= (float) tableSize)
    {
        phase = std::fmod (phase, (float) tableSize);

        // New levels are drawn only at a wrap, so both halves of a cycle come from the same draw.
        // Reading the square table uses up no random numbers.
        if (rebuildOnWrap)
            buildTable (randomSteps);

        if (isTick && phase > (float) tableSize)
            phase = 0.0f;
    }
}

// Shares phase, smoother and gain glide with tick, so calling both for one sample advances the
// oscillator twice.
float WavetableLfo::getValue (Table table) noexcept
{
    stepPhase (false, table == randomSteps);

    const auto k = (int) std::floor (phase);
    const auto f = phase - (float) k;
    phase += increment;

    auto v = value;

    if (table == square)
        v = (1.0f - f) * tables[square][(size_t) k] + f * tables[square][(size_t) k + 1];
    else if (table == randomSteps)
        v = tables[randomSteps][(size_t) k];

    smoothed = (double) v * smoothB + smoothA * smoothed;
    // Maps -1..1 to 0..1 before the gain: a smoothed 0.5 becomes 0.75 times the gain.
    value = ((float) smoothed + 1.0f) * 0.5f * gain.getNextValue();
    return value;
}

float WavetableLfo::tick() noexcept
{
    stepPhase (true, true);

    const auto k = (int) std::floor (phase);
    phase += increment;

    smoothed = (double) tables[randomSteps][(size_t) k] * smoothB + smoothA * smoothed;
    value = (float) smoothed * gain.getNextValue();
    return value;
}

//==============================================================================
namespace lfo_detail
{
PhaseOscillator::PhaseOscillator()
    : increment (twoPi * rate / sampleRate)
{
    prepareFilter (sampleRate);
}

// Set up for one channel, which is why the filter calls below pass channel 0.
void PhaseOscillator::prepareFilter (double newSampleRate)
{
    shapeFilter.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    shapeFilter.prepare ({ newSampleRate, 1, 1 });
}

bool PhaseOscillator::retarget (double hz, double lowestCutoff) noexcept
{
    // The rate field starts at 1 Hz while the glide starts at 0.01 Hz: comparing against the
    // field alone would swallow a first request for exactly 1 Hz.
    if (rateApplied && hz == rate)
        return false;

    rateApplied = true;
    rate = hz;
    rateGlide.setTarget ((float) hz);
    // The cutoff is 2 / hz within the limits: 4 Hz gives 0.5 Hz, and 0.01 Hz gives 200 Hz. The
    // upper limit keeps it below half the sample rate.
    shapeFilter.setCutoffFrequency (juce::jlimit (lowestCutoff, 0.4999 * sampleRate, 1.0 / (hz * 0.5)));
    return true;
}

void PhaseOscillator::stepRateGlide() noexcept
{
    // Once the glide has ended the increment keeps its last value, so a change of sample rate has
    // to recompute it in prepare.
    if (rateGlide.isGliding())
        increment = (double) rateGlide.getNextValue() * twoPi / sampleRate;
}

double PhaseOscillator::advance (bool synced) noexcept
{
    double w = 0.0;

    switch (waveform)
    {
        case Waveform::randomLevels:
            w = randomHold (synced);
            break;
        case Waveform::randomShapes:
            w = synced ? randomShape() : noiseSine();
            break;
        default:
            w = shape (waveform, phase, pulseWidth);
            break;
    }

    phase += increment;

    // By arithmetic, not by a loop: a huge step would take for ever to wrap.
    if (phase >= twoPi)
        phase = std::fmod (phase, twoPi);

    // An infinite phase becomes NaN in the fmod above, and a NaN phase skips that branch; both end
    // here and restart the cycle.
    if (! std::isfinite (phase))
        phase = 0.0;

    return w;
}

double PhaseOscillator::shape (int index, double p, float pulseWidth) noexcept
{
    switch (index)
    {
        case Waveform::sine:
            return std::sin (p);
        case Waveform::triangle:
        {
            // Shifted by a quarter turn so that the rise starts at c = 0: p = 0 gives u = 0.5 and
            // the value 0, and p = pi / 2 gives u = 1 and the value 1.
            auto c = p + pi / 2.0;
            if (c >= twoPi)
                c -= twoPi;
            const auto u = (float) (c / pi);
            return c < pi ? 2.0f * u - 1.0f : 3.0f - 2.0f * u;
        }
        case Waveform::rampUp:
            return (float) (p / pi) - 1.0f;
        case Waveform::rampDown:
            return (float) (-p / pi) + 1.0f;
        case Waveform::pulse:
            // The comparison is strict, so a width of 0 gives -1 even at p = 0, while a width of 1
            // gives 1 over the whole cycle.
            return (double) pulseWidth * twoPi > p ? 1.0 : -1.0;
        case Waveform::halfCosineUp:
            return std::cos (p * 0.5 + (double) juce::MathConstants<float>::pi);
        case Waveform::halfCosineDown:
            return std::cos (p * 0.5);
        case Waveform::powerRise:
            // Rises steeply at first: -1 at p = 0, already 0 at p = 1, about a sixth of the cycle,
            // and close to 1 at the end.
            return (1.0 - std::pow (p + 1.0, -p)) * 2.0 - 1.0;
        case Waveform::powerFall:
            return std::pow (p + 1.0, -p) * 2.0 - 1.0;
        default:
            return 0.0;
    }
}

// Holds a level until the pulse changes sign, so a width of 0.5 gives two levels per cycle.
// lastSign starts at -1, which makes the first call at phase 0 draw at once.
double PhaseOscillator::randomHold (bool redrawEqual) noexcept
{
    const auto s = (int) shape (Waveform::pulse, phase, pulseWidth);

    if (s != lastSign)
    {
        lastSign = s;
        const auto old = randomValue;
        randomValue = (random.nextFloat() - 0.5f) * 2.0f;

        // One further draw, not a loop, so the cost stays bounded; a repeated level remains
        // possible but is very unlikely.
        if (redrawEqual && randomValue == old)
            randomValue = (random.nextFloat() - 0.5f) * 2.0f;
    }

    return randomValue;
}

double PhaseOscillator::randomShape() noexcept
{
    const auto s = (int) shape (Waveform::pulse, phase, pulseWidth);

    if (s != lastSign)
    {
        lastSign = s;
        randomShapeIndex = random.nextInt (8);
        // The edge was judged at the old phase. If the jump lands in the other half of the pulse,
        // the next call sees another edge and draws again.
        phase = (double) random.nextFloat() * 0.99 * twoPi;
    }

    // The number of entries has to match the range of nextInt above. Sine is listed twice and so
    // comes up in two draws out of eight.
    static constexpr Waveform shapes[] = { rampUp, rampDown, sine, halfCosineUp, halfCosineDown, powerRise, powerFall, sine };
    return shapeFilter.processSample (0, shape (shapes[randomShapeIndex], phase, pulseWidth));
}

double PhaseOscillator::noiseSine() noexcept
{
    // Each sample shifts the sine by a fresh random 0 to 1 radian, and the low-pass filter smooths
    // the jitter.
    return shapeFilter.processSample (0, std::sin ((double) random.nextFloat() + phase));
}
} // namespace lfo_detail

//==============================================================================
void SyncedLfo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    prepareFilter (sampleRate);

    if (rateGlide.isGliding())
        rateGlide.getNextValue();

    // Uses the rate the glide has reached, not the requested one, so the oscillator continues at
    // its present speed at the new sample rate.
    increment = (double) rateGlide.current * twoPi / sampleRate;
    // Resetting the ramp also puts the depth at its target at once.
    depth.reset (LinearSmoother::samplesFor (0.05, sampleRate));
    phase = 0.0;
}

void SyncedLfo::setRate (double hz) noexcept
{
    retarget (hz, 0.0001);
}

void SyncedLfo::setPhase (double radians) noexcept
{
    phase = radians;

    if (radians >= twoPi)
        phase = radians - twoPi;

    if (phase < 0.0)
        phase = 0.0;
}

void SyncedLfo::syncToPosition (double seconds, double offset) noexcept
{
    // Counts whole samples, as tick does, and assumes the present increment throughout. At 1 Hz,
    // 2.25 s comes to 14.14 radians and leaves 1.57, a quarter turn.
    auto p = std::fmod (std::round (seconds * sampleRate) * increment + offset, twoPi);

    // Without this, setPhase would turn a negative remainder into 0.
    if (p < 0.0)
        p += twoPi;

    // A position too far out for a phase to mean anything leaves the phase as it is.
    if (std::isfinite (p))
        setPhase (p);
}

SyncedLfo::SyncedLfo()
{
    // Replaces the base's increment, which stands for 1 Hz, with one for the glide's starting
    // value.
    increment = (double) rateGlide.current * twoPi / sampleRate;
}

float SyncedLfo::tick() noexcept
{
    stepRateGlide();
    const auto w = advance (true);
    return (float) ((double) depth.getNextValue() * w);
}

//==============================================================================
void ShapeLfo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    prepareFilter (sampleRate);
    // At 44100 Hz smoothA is about 0.986 for 100 Hz and 0.058 for 20 kHz, where the output is
    // hardly smoothed.
    smoothA = std::exp (-twoPi * (smoothOutput ? 100.0 : 20000.0) / sampleRate);
    smoothB = 1.0 - smoothA;
    // Takes the requested rate directly; a glide still running overrides it at the next tick.
    increment = rate * twoPi / sampleRate;
    depth.reset (LinearSmoother::samplesFor (0.05, sampleRate));
    phase = 0.0;
}

void ShapeLfo::setRate (double hz) noexcept
{
    retarget (hz, 0.01);
}

ShapeLfo::ShapeLfo()
    : smoothA (std::exp (-twoPi * 100.0 / sampleRate))
    , smoothB (1.0 - smoothA)
{
}

float ShapeLfo::tick() noexcept
{
    stepRateGlide();
    const auto w = advance (false);
    const auto g = (double) depth.getNextValue();
    // The depth is applied before the smoother, so depth changes are smoothed along with the
    // waveform's jumps.
    smoothed = (g * w) * smoothB + smoothed * smoothA;
    return (float) smoothed;
}
