#pragma once

#include "foundation/LinearSmoother.h"
#include "engine/dsp/Lfos.h"

#include <vector>

/** A slow random wander of each channel's gain: random steps, smoothed, with a little jitter,
    through glides of more than half a second. At depth 0 it multiplies by exactly 1. */
class TremoloUnit
{
public:
    TremoloUnit() = default;

    /** Draws new random rates (2..5 Hz) and glide lengths: every prepare sounds a little different. */
    void prepare (double sampleRate) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    void setDepth (float target) noexcept { depth.setTarget (target); }

    /** Seeds every random draw of the unit, so that a run can be repeated. */
    void setRandomSeed (juce::int64 seed) noexcept;

    const LinearSmoother& getGain (int channel) const noexcept { return channel != 0 ? gainR : gainL; }
    const LinearSmoother& getDepth() const noexcept { return depth; }
    const WavetableLfo& getLfo (int channel) const noexcept { return channel != 0 ? lfoR : lfoL; }

private:
    juce::Random random;
    WavetableLfo lfoL, lfoR;
    LinearSmoother gainL = LinearSmoother::gliding (0.01f, 1.0f);
    LinearSmoother gainR = LinearSmoother::gliding (0.01f, 1.0f);
    LinearSmoother depth = LinearSmoother::gliding (0.01f, 1.0f);
};

/** A short delay (3 samples plus up to 2 ms times the depth) whose time follows a slow sine whose
    rate wanders between 0.2 and 1.2 Hz: a slight pitch drift. At depth 0 it passes the input;
    between the two it crossfades over 10 ms. */
class VibratoUnit
{
public:
    VibratoUnit();

    /** Restarts the oscillator at 2 Hz and prepares the rate LFO and the glides for the rate.
        The lines keep their content unless the rate needs longer ones. */
    void prepare (double sampleRate);
    void process (float* left, float* right, int numSamples) noexcept;

    void setModulation (float target) noexcept { modulation.setTarget (target); }

    /** Seeds the rate LFO's random steps, so that a run can be repeated. */
    void setRandomSeed (juce::int64 seed) noexcept { rateLfo.setRandomSeed (seed); }

    float getLastDelay() const noexcept { return lastDelay; }
    float getLastOscillator() const noexcept { return lastOscillator; }
    int getDelaySpan() const noexcept { return delaySpan; }
    int getLineLength() const noexcept { return lineLength; }
    float getOscillatorRate() const noexcept { return oscillator.rate; }

    /** The 4-point, third-order Hermite interpolation between r1 and r2 at fraction f. */
    static double hermite (double r0, double r1, double r2, double r3, double f) noexcept;

    /** The used line length at 44.1 to 192 kHz. */
    static constexpr int standardLineLength = 400;

private:
    struct Oscillator
    {
        float sampleRate = 44100.0f;
        float rate = 2.0f;
        float phase = 0.0f;
    };

    float stepOscillator() noexcept;
    float readAndWrite (std::vector<float>& line, float x, float delay) noexcept;

    Oscillator oscillator;
    std::vector<float> lineL, lineR; // lineLength + 3 entries; the last 3 mirror the first 3
    int lineLength = standardLineLength;
    int writePosition = 0;
    LinearSmoother rate { 1.0f };
    LinearSmoother depthScale { 0.05f };
    double sampleRate = 44100.0;
    int delaySpan = 88;
    float maxDelay = (float) standardLineLength - 4.0f;
    float rateValue = 1.0f, depthValue = 0.05f;
    float lastOscillator = 0.0f, lastDelay = 0.0f;
    WavetableLfo rateLfo;
    LinearSmoother modulation = LinearSmoother::gliding (0.01f, 1.0f);
    LinearSmoother blend { 1.0f }; // 0 passes the input, 1 reads the line

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoUnit)
};
