#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

#include "foundation/ValueRamp.h"

namespace wexel
{
/** The fade-in and fade-out that a render puts on an impulse response.

    Each fade follows an exponential-like curve from 0 to 1 whose value half-way along is
    chosen by a curve setting: 0 bends it down to -rangeDb, 0.5 makes it nearly straight,
    1 bends it up to just below 1. The values are atomics because the thread that sets the
    render parameters writes them while a render may be reading them.
*/
struct ImpulseFades
{
    std::atomic<float> fadeInLength { 0.0f };
    std::atomic<float> fadeInCurve { 0.5f };
    std::atomic<float> fadeOutStart { 1.0f };
    std::atomic<float> fadeOutCurve { 0.5f };
    std::atomic<float> rangeDb { 80.0f };

    /** Stores all five values. */
    void set (float newFadeInLength, float newFadeInCurve, float newFadeOutStart, float newFadeOutCurve, float newRangeDb) noexcept;

    /** Fades the first n samples of every channel in and out, in place.

        Fade lengths are fractions of n; a fraction above 1 still fades no more than the
        n samples there are.
    */
    void apply (juce::AudioBuffer<float>& buffer, int numSamples) const;

    /** The curve's value half-way along, for a curve setting and a range in dB. */
    static double midpointGain (float curve, float rangeDb) noexcept;

    /** The curve of one fade: values y(0) = 0 rising to y(length) = 1. */
    struct Curve
    {
        Curve (double midpoint, int length) noexcept;

        /** The curve's value at sample j (0..length). */
        double operator() (int j) const noexcept;

        int length = 0;
        double k = 1.0;
        double norm = 1.0;
        bool straight = false;
    };

    /** The number of samples a fade fraction covers in a buffer of n samples, at most n. */
    static int fadeLength (float fraction, int numSamples) noexcept;
};

/** A topology-preserving state-variable filter with eight outputs and two channels of state. */
struct MultiModeFilter
{
    /** Takes a sample rate and the stored settings; does nothing when the rate is unchanged. */
    void prepare (double newSampleRate);

    /** Clears the state and takes the stored settings again, without new coefficients. */
    void reset();

    void setCutoff (float hz) noexcept;
    void setResonance (float r) noexcept;
    void updateCoefficients() noexcept;

    /** Filters one sample of channel 0 or 1 and returns the output that mode selects. */
    float processSample (float x, int channel) noexcept;

    int mode = 0;
    float cutoff = 1000.0f;
    float resonance = 0.5f;
    float q = 1.0f;
    float gain = 0.01f;
    double sampleRate = 44100.0;
    float g = 1.0f;
    float damping = 1.0f;
    float gainInUse = 0.0f;
    float s1[2] {};
    float s2[2] {};
    ValueRamp cutoffSetting, resonanceSetting, gainSetting;
    float cutoffCeiling = 22000.0f;
    float rampSeconds = 0.01f;

private:
    void takeSettings() noexcept;
};

/** One consistent copy of a render's parameters and options. */
struct RenderSettings
{
    float renderGain = -1.0f;
    float pitchPosition = -1.0f;
    float startFraction = -1.0f;
    float endFraction = -1.0f;
    float fadeInLength = -1.0f;
    float fadeInCurve = -1.0f;
    float fadeOutStart = -1.0f;
    float fadeOutCurve = -1.0f;

    bool reverse = false;
    bool invert = false;
    bool filterOn = false;
    int filterMode = -1;
    float filterCutoff = 20000.0f;
    float filterResonance = 0.707f;
    bool onsetFilterOn = false;
    int onsetLength = 100;
    float onsetCutoff = 20000.0f;
    bool semitonePitch = false;

    /** The settings with the render's clamps applied (gain, pitch, start and end). */
    RenderSettings clamped() const noexcept;

    /** How much longer the stretch makes the impulse response (1 leaves it unchanged). */
    double stretchFactor() const noexcept;

    /** True when the stretch leaves the impulse response as it is. */
    bool isUnstretched() const noexcept;
};

/** The steps of an impulse-response render, each a plain function of buffers. */
namespace render
{
/** Copies the part of the source between the two fractions of its length (at least one sample). */
void trim (const juce::AudioBuffer<float>& source, int numChannels, float startFraction, float endFraction, juce::AudioBuffer<float>& trimmed);

/** Low-passes the first samples of the impulse response to soften its onset. */
void filterOnset (juce::AudioBuffer<float>& ir, int numChannels, MultiModeFilter& filter, double sampleRate, float cutoff, int length);

/** Reads the used channels (one, or two when numChannels > 1) at a speed ratio through the
    interpolators into ceil(length / ratio) samples, scaled by the ratio; input past the end is silence. */
void interpolate (const juce::AudioBuffer<float>& source, int numChannels, double ratio, juce::LagrangeInterpolator* interpolators, juce::AudioBuffer<float>& destination);

/** Stretches by a factor: a longer response comes out quieter by the same factor. */
void stretch (const juce::AudioBuffer<float>& source, int numChannels, double factor, juce::LagrangeInterpolator* interpolators, juce::AudioBuffer<float>& stretched);

/** Filters the impulse response through one or two filter stages chosen by the mode 0..7. */
void filter (juce::AudioBuffer<float>& ir, int numChannels, MultiModeFilter* filters, double sampleRate, int filterMode, float cutoff, float resonance);
} // namespace render

/** Resamples every used channel of an impulse response to another rate, keeping its level.

    Rates closer than 1e-6 copy the source; otherwise the result has ceil(length / ratio)
    samples and is scaled by the ratio so that a convolution with it is as loud as before.
*/
void resampleImpulse (const juce::AudioBuffer<float>& source, double sourceRate, juce::AudioBuffer<float>& destination, double destinationRate, int numChannels, juce::LagrangeInterpolator* interpolators);

} // namespace wexel
