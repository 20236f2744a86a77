#pragma once

#include "foundation/LinearSmoother.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** An oscillator that reads 1024-point tables and smooths its output with a 100 Hz one-pole.

    The random-step table holds two fresh random levels per cycle (one per half) and is drawn
    again at every wrap, which makes the oscillator a source of slowly wandering values.
*/
class WavetableLfo
{
public:
    enum Table
    {
        sine = 0,
        triangle,
        ramp,
        square,
        randomSteps,
        constant
    };

    /** The index that buildTable takes for the constant table. */
    static constexpr int constantTableIndex = 99;
    static constexpr int tableSize = 1024;

    WavetableLfo();

    void prepare (double newSampleRate) noexcept;
    /** Rates below 0.01 Hz count as 0.01 Hz; the same rate again changes nothing, and so does
        a rate that is not finite or above half the sample rate (the last good one stays). */
    void setRate (float hz) noexcept;
    /** The output gain glides to this over the prepared 10 ms. */
    void setGain (float target) noexcept { gain.setTarget (target); }

    /** One step of the square or the random-step table, in 0..gain. */
    float getValue (Table table) noexcept;
    /** One step of the random-step table, in -gain..gain. */
    float tick() noexcept;

    /** Rebuilds table 0..4, or the constant table for constantTableIndex. */
    void buildTable (int index) noexcept;

    /** Seeds the random-step draws and redraws that table, so that a run can be repeated. */
    void setRandomSeed (juce::int64 seed) noexcept;

    float getRate() const noexcept { return rate; }
    float getPhase() const noexcept { return phase; }
    const std::array<float, tableSize + 1>& getTable (int table) const noexcept { return tables[(size_t) table]; }

private:
    void stepPhase (bool isTick, bool rebuildOnWrap) noexcept;

    std::array<std::array<float, tableSize + 1>, 6> tables {};
    float phase = 0.0f;
    int startPhase = 0;
    int resetCountdown = 0;
    float rate = 1.0f;
    double sampleRate = 44100.0;
    float increment;
    double smoothA, smoothB;
    double smoothed = 0.0;
    float value = 0.0f;
    LinearSmoother gain = LinearSmoother::gliding (0.01f, 1.0f);
    juce::Random random;
};

namespace lfo_detail
{
/** The state and waveform family that SyncedLfo and ShapeLfo share: a phase in radians,
    a rate that glides from 0.01 Hz, and eleven waveforms of which two draw random numbers. */
class PhaseOscillator
{
public:
    /** The waveforms, by their codes; a phase p runs over 0..2 pi. */
    enum Waveform : int
    {
        sine = 0,
        triangle, // 0 at p = 0, 1 at pi/2
        rampUp, // -1 to 1
        rampDown, // 1 to -1
        pulse, // 1 while p < pulseWidth x 2 pi, else -1
        halfCosineUp, // -cos (p / 2)
        halfCosineDown, // cos (p / 2)
        powerRise, // 1 - 2 (p + 1)^-p
        powerFall, // 2 (p + 1)^-p - 1
        randomLevels, // a new random level at every edge of the pulse
        randomShapes // SyncedLfo: a random waveform from a random phase at every edge; ShapeLfo: a noisy sine
    };

    void setWaveform (Waveform index) noexcept { waveform = index; }
    int getWaveform() const noexcept { return waveform; }
    double getIncrement() const noexcept { return increment; }
    double getRate() const noexcept { return rate; }

    /** Seeds the random draws of the random waveforms, so that a run can be repeated. */
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    /** The value of one of the deterministic waveforms 0..8 at phase p (radians). */
    static double shape (int index, double p, float pulseWidth) noexcept;

    int waveform = 0;
    float pulseWidth = 0.5f;

protected:
    PhaseOscillator();

    /** Stores a new rate and aims the rate glide at it; the first call always takes effect. */
    bool retarget (double hz, double lowestCutoff) noexcept;
    void prepareFilter (double newSampleRate);
    void stepRateGlide() noexcept;
    /** The waveform's value at the phase, then one phase step; synced selects the SyncedLfo forms of 9 and 10. */
    double advance (bool synced) noexcept;
    double randomHold (bool redrawEqual) noexcept;
    double randomShape() noexcept;
    double noiseSine() noexcept;

    double sampleRate = 44100.0;
    double rate = 1.0;
    bool rateApplied = false;
    double increment;
    double phase = 0.0;
    int lastSign = -1;
    float randomValue = 0.0f;
    int randomShapeIndex = 0;
    juce::dsp::FirstOrderTPTFilter<double> shapeFilter;
    juce::Random random;
    LinearSmoother rateGlide { 0.01f, 2205 };
    juce::SmoothedValue<float> depth { 1.0f };
};
} // namespace lfo_detail

/** An oscillator of eleven waveforms that can be set to a song position; drives the "Trip" levels. */
class SyncedLfo : public lfo_detail::PhaseOscillator
{
public:
    SyncedLfo();

    void prepare (double newSampleRate);
    /** The rate glides there over 2205 samples. */
    void setRate (double hz) noexcept;
    /** Reduced once by 2 pi at 2 pi or more; negative phases become 0. */
    void setPhase (double radians) noexcept;
    double getPhase() const noexcept { return phase; }
    /** The phase that the oscillator would have after seconds of running at its increment, plus offset. */
    void syncToPosition (double seconds, double offset) noexcept;
    float tick() noexcept;
};

/** An oscillator of the same waveform family with a smoothed depth and a smoothed output. */
class ShapeLfo : public lfo_detail::PhaseOscillator
{
public:
    ShapeLfo();

    void prepare (double newSampleRate);
    void setRate (double hz) noexcept;
    void setDepth (float value) noexcept { depth.setTargetValue (value); }
    float tick() noexcept;

    /** Output smoother at 100 Hz (true) or 20 kHz (false); takes effect at the next prepare. */
    bool smoothOutput = true;

private:
    double smoothA, smoothB;
    double smoothed = 0.0;
};
