#pragma once

#include "foundation/LinearSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** A stereo second-order filter (transposed direct form II) whose frequency, Q and gain glide.

    processSample steps the glides and redesigns on channel 0 only, so a caller that runs both
    channels sample by sample calls channel 0 first. processBlock never redesigns: it is the form
    for filters whose settings stay fixed.
*/
class BiquadFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass,
        bandPass,
        notch,
        peak,
        lowShelf,
        highShelf
    };

    BiquadFilter() noexcept;

    /** Sets the rate and glide length and starts from silence at the last requested settings. */
    void prepare (double newSampleRate, float glideSeconds) noexcept;

    /** Kept within 1 Hz and the highest frequency the rate allows; glides there. A value that
        is not finite is ignored (so are those of setQ and setGain). */
    void setFrequency (double hz) noexcept;
    /** Kept within 0.1..10; glides there. */
    void setQ (double q) noexcept;
    /** Gain in dB for the peak and shelf types; glides there. */
    void setGain (double dB) noexcept;
    /** A type outside Type keeps the coefficients the filter has. */
    void setType (Type newType) noexcept;

    /** Ends every glide at its target and designs for the targets at once. */
    void jumpToTargets() noexcept;

    float processSample (float x, int channel) noexcept;
    void processBlock (float* left, float* right, int numSamples) noexcept;

    int getType() const noexcept { return type; }
    double getFrequencyHz() const noexcept { return frequencyHz; }
    double getQ() const noexcept { return qValue; }
    double getGainDb() const noexcept { return gainValue; }
    double getFrequencyLimit() const noexcept { return frequencyLimit; }
    double getNormalisedFrequency() const noexcept { return normFrequency; }
    const BasicLinearSmoother<double>& getFrequencyGlide() const noexcept { return frequencyGlide; }

    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    const Coefficients& getCoefficients (int channel) const noexcept { return coefficients[channel != 0 ? 1 : 0]; }

private:
    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    void design() noexcept;

    static double step (const Coefficients& c, State& s, double x) noexcept
    {
        const auto y = c.b0 * x + s.s1;
        s.s1 = c.b1 * x + s.s2 - c.a1 * y;
        s.s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    int type = lowPass;
    Coefficients coefficients[2];
    State state[2];
    double normFrequency = 0.4999, q = 0.707, gainDb = 0.0;
    double frequencyHz = 20000.0, qValue = 0.707, gainValue = 0.0;
    BasicLinearSmoother<double> frequencyGlide { 0.4999 }, qGlide { 0.707 }, gainGlide { 0.0 };
    double frequencyLimit = 22000.0;
    double sampleRate = 44100.0;
};

/** A stereo peak follower with separate rise and fall times and a gliding output gain.

    The coefficient of a time t makes the envelope cover 99 % of a step in t.
*/
class EnvelopeFollower
{
public:
    EnvelopeFollower() noexcept;

    void setup (int newSampleRate, double riseMs, double fallMs, float gain) noexcept;
    void setAttack (double ms) noexcept;
    void setRelease (double ms) noexcept;
    /** Both envelopes back to 0. */
    void reset() noexcept;

    /** Follows both channels over a block; only every second sample counts, ending with the last. */
    void update (int numSamples, const float* left, const float* right) noexcept;

    /** One peak step of the first envelope; returns it. */
    float processSample (float x) noexcept;

    /** The mean of both envelopes times the gain, at most 1. */
    float getLevel() noexcept;
    void setGain (float value) noexcept { gain.setTarget (value); }

    double getEnvelope (int channel) const noexcept { return envelope[channel != 0 ? 1 : 0]; }
    double getRiseCoefficient() const noexcept { return riseCoefficient; }
    double getFallCoefficient() const noexcept { return fallCoefficient; }

    /** The coefficient for a time in ms at a rate; times of 0 or less count as 0.01 ms. */
    static double coefficientFor (double ms, double rate) noexcept;

    /** The step every follower of this kind takes, shared with the voices that follow a sum. */
    static double peakStep (double e, double a, double rise, double fall) noexcept
    {
        return (e - a) * (a > e ? rise : fall) + a;
    }

private:
    double envelope[2] = { 0.0, 0.0 };
    double riseCoefficient, fallCoefficient;
    double riseMs = 5.0, fallMs = 100.0;
    double sampleRate = 44100.0;
    LinearSmoother gain { 1.0f, 44 };
};

/** A white-noise generator of two 32-bit words, stepped with wrapping unsigned arithmetic. */
struct NoiseGenerator
{
    float scale = 4.656613e-10f; // 2^-31
    std::uint32_t x1 = 0x67452301u;
    std::uint32_t x2 = 0xEFCDAB89u;

    /** The next raw value: the second word read as a signed 32-bit integer. */
    float nextValue() noexcept
    {
        x1 ^= x2;
        const auto value = toSigned (x2);
        x2 += x1;
        return (float) value;
    }

    /** The next noise sample within -amplitude..amplitude. */
    float nextSample (float amplitude) noexcept { return amplitude * scale * nextValue(); }

    static std::int32_t toSigned (std::uint32_t u) noexcept
    {
        return u < 0x80000000u ? (std::int32_t) u : -(std::int32_t) (~u) - 1;
    }
};

/** Adds the first two channels of source into those of destination over numSamples. */
void addStereo (juce::AudioBuffer<float>& destination, juce::AudioBuffer<float>& source, int numSamples) noexcept;
