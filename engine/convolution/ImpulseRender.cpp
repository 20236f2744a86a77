/*
 * Reshapes a decoded impulse response one whole buffer at a time: it converts the rate, cuts out a
 * section, stretches, filters and fades. Rate conversion and stretching both end in
 * render::interpolate, which fills a separate buffer and scales it by the reading speed; the
 * filters and fades work in place. Interpolators and filters belong to the caller and carry state
 * between samples, so each step resets them first, and two renders must not use the same ones at
 * once.
 */
#include "engine/convolution/ImpulseRender.h"

#include <cmath>

namespace wexel
{
//==============================================================================
void ImpulseFades::set (float newFadeInLength, float newFadeInCurve, float newFadeOutStart, float newFadeOutCurve, float newRangeDb) noexcept
{
    fadeInLength.store (newFadeInLength);
    fadeInCurve.store (newFadeInCurve);
    fadeOutStart.store (newFadeOutStart);
    fadeOutCurve.store (newFadeOutCurve);
    rangeDb.store (newRangeDb);
}

// Gives the gain a fade has reached half way, from a curve of 0..1 and a range in dB. With a range
// of 60, curve 0.5 gives -6 dB (about 0.5) and 0.25 gives 54 * 0.5 - 60 = -33 dB (about 0.022).
// Above 0.5 the curve is mirrored, so 0.75 gives 1 - 0.022.
double ImpulseFades::midpointGain (float curve, float range) noexcept
{
    const auto c = (double) curve;
    const auto r = (double) range;
    const auto e = c <= 0.5 ? (r - 6.0) * 2.0 * c - r
                            : (r - 6.0) * 2.0 * (1.0 - c) - r;
    // At -100 dB or below the gain becomes exactly 0; Curve then gets an infinite k and falls back
    // to a straight line.
    const auto t = e > -100.0 ? std::pow (10.0, e / 20.0) : 0.0;
    return c <= 0.5 ? t : 1.0 - t;
}

int ImpulseFades::fadeLength (float fraction, int numSamples) noexcept
{
    const auto length = std::nearbyint ((double) (fraction * (float) numSamples));

    // Written as a negated test so that NaN also gives 0. The upper limit is tested as a double,
    // before the cast, so a huge value never reaches the conversion to int.
    if (! (length > 0.0))
        return 0;

    return length >= (double) numSamples ? numSamples : (int) length;
}

ImpulseFades::Curve::Curve (double midpoint, int curveLength) noexcept
    : length (curveLength)
{
    if (length < 1)
        return;

    // With this k the curve passes through the mid-point at length / 2 and reaches 1 at length. A
    // mid-point of 0.2 over 4 samples gives k = 4^(2/4) = 2 and norm = 1/15, so y runs 1/15, 3/15,
    // 7/15, 15/15.
    k = std::pow (1.0 / midpoint - 1.0, 2.0 / (double) length);
    const auto kToLength = std::pow (k, (double) length);

    // A mid-point of exactly one half makes k 1, where the curve has no normalised form.
    straight = ! std::isfinite (k) || k == 1.0;
    // When k is 1 the quotient would be 0/0; the equality test catches that, and also a length of
    // 1, where the quotient is 1 anyway.
    norm = kToLength == k ? 1.0 : (k - 1.0) / (kToLength - 1.0);
}

double ImpulseFades::Curve::operator() (int j) const noexcept
{
    if (straight)
        return length > 0 ? (double) j / (double) length : 0.0;

    // The running form y(j) = y(j-1) k + norm, written out.
    double y = 0.0;
    // The cost grows with j, so apply() keeps its own running y and calls this operator only for
    // straight curves.
    for (int i = 0; i < j; ++i)
        y = y * k + norm;
    return y;
}

void ImpulseFades::apply (juce::AudioBuffer<float>& buffer, int numSamples) const
{
    // Each setting is read once, so a set() from another thread cannot bend a curve part way
    // through this pass.
    const auto inLength = fadeInLength.load();
    const auto inCurve = fadeInCurve.load();
    const auto outStart = fadeOutStart.load();
    const auto outCurve = fadeOutCurve.load();
    const auto range = rangeDb.load();

    const auto n = juce::jmin (numSamples, buffer.getNumSamples());
    if (n < 1)
        return;

    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    if (inLength > 0.0f)
    {
        const auto length = fadeLength (inLength, n);
        const Curve curve (midpointGain (inCurve, range), length);

        // The first sample is silenced even when the fade length rounds to 0. The loop stops
        // before length, where the gain would be 1.
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][0] = 0.0f;

        double y = 0.0;
        for (int j = 1; j < length; ++j)
        {
            y = curve.straight ? curve (j) : y * curve.k + curve.norm;
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][j] = (float) ((double) channels[ch][j] * y);
        }
    }

    if (outStart < 1.0f)
    {
        // The fade-out is the same rising curve laid backwards from the last sample. With 1000
        // samples and a start of 0.75 it covers 250: sample 999 becomes 0 and j = 249 lands on
        // sample 750. Where it overlaps the fade-in, both gains multiply.
        const auto length = fadeLength (1.0f - outStart, n);
        const Curve curve (midpointGain (outCurve, range), length);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][n - 1] = 0.0f;

        double y = 0.0;
        for (int j = 1; j < length; ++j)
        {
            y = curve.straight ? curve (j) : y * curve.k + curve.norm;
            const auto gain = (float) y;
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][n - 1 - j] *= gain;
        }
    }
}

//==============================================================================
void MultiModeFilter::takeSettings() noexcept
{
    for (auto* setting : { &cutoffSetting, &resonanceSetting, &gainSetting })
        setting->reset (sampleRate, (double) rampSeconds, setting->target);

    cutoff = juce::jlimit (0.0f, cutoffCeiling, cutoffSetting.target);
    gain = gainSetting.target;
    q = 1.0f / (2.0f * (1.0f - resonanceSetting.target));
}

void MultiModeFilter::prepare (double newSampleRate)
{
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    // Keeps the cutoff at least 1 Hz below half the sample rate, so the tangent in
    // updateCoefficients() stays finite and positive: 32000 Hz gives 15999, 44100 Hz gives 22000.
    cutoffCeiling = (float) juce::jmin (22000.0, (sampleRate - 2.0) * 0.5);
    takeSettings();
    updateCoefficients();
}

// Clears the history and puts cutoff, gain and q back to the targets of the stored settings.
// Values from setCutoff() or setResonance() are lost here, so call those afterwards, then
// updateCoefficients(), because g and damping are only placeholders until then.
void MultiModeFilter::reset()
{
    g = 1.0f;
    damping = 1.0f;
    gainInUse = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        s1[ch] = s2[ch] = 0.0f;

    takeSettings();
}

void MultiModeFilter::setCutoff (float hz) noexcept
{
    cutoff = hz < 1.0f ? 1.0f : juce::jmin (hz, cutoffCeiling);
}

void MultiModeFilter::setResonance (float r) noexcept
{
    resonance = juce::jlimit (0.0f, 1.0f, r);
    // updateCoefficients() turns q into a damping of 1 - resonance: 0.75 gives q = 2 and damping
    // 0.25. At 1, q is infinite and the damping 0.
    q = (float) (1.0 / (2.0 * (1.0 - (double) resonance)));
}

void MultiModeFilter::updateCoefficients() noexcept
{
    // The tangent makes up for the frequency warping of the digital integrators, so the cutoff
    // lands where asked; a quarter of the sample rate gives g = 1.
    g = std::tan (juce::MathConstants<float>::pi * cutoff / (float) sampleRate);
    gainInUse = gain;
    damping = 1.0f / (2.0f * q);
}

float MultiModeFilter::processSample (float x, int channel) noexcept
{
    auto& z1 = s1[channel];
    auto& z2 = s2[channel];

    // The high-pass output is solved directly from the input and the two integrator states, which
    // avoids a one-sample delay in the feedback loop. The states are kept per channel, so channel
    // must be 0 or 1.
    const auto hp = (x - (2.0f * damping + g) * z1 - z2) / (1.0f + 2.0f * damping * g + g * g);
    const auto bp = g * hp + z1;
    z1 = bp + g * hp;
    const auto lp = g * bp + z2;
    z2 = lp + g * bp;

    // At the cutoff, 2 * damping * bp equals the input. That is why mode 3 peaks at unity gain,
    // mode 5 cancels the cutoff frequency and mode 6 only inverts it there.
    switch (mode)
    {
        case 0:
            return lp;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            return 2.0f * damping * bp;
        case 4:
            return x + gainInUse * 2.0f * damping * bp;
        case 5:
            return x - 2.0f * damping * bp;
        case 6:
            return x - 4.0f * damping * bp;
        case 7:
            return lp - hp;
        default:
            return 0.0f;
    }
}

//==============================================================================
RenderSettings RenderSettings::clamped() const noexcept
{
    auto s = *this;

    if (s.renderGain < 0.0f)
        s.renderGain = 1.0f;

    // Semitone positions are flipped, so this must be applied only once to a record: 0.3 becomes
    // 0.7, and a second call would make it 0.3 again. After the flip, a lower requested position
    // lengthens the response in both pitch modes.
    if (s.semitonePitch)
        s.pitchPosition = juce::jmin (1.0f, juce::jmax (0.125f, 1.0f - s.pitchPosition));
    else if (s.pitchPosition < 0.0f)
        s.pitchPosition = 0.5f;

    s.startFraction = juce::jmax (0.0f, s.startFraction);
    if (s.startFraction >= 1.0f)
        s.startFraction = 0.99999f;

    // A negative end means the whole response. An end at or before the start is moved just past
    // it, so start 0.6 with end 0.4 ends at 0.60001; the negated test catches NaN too.
    if (s.endFraction < 0.0f)
        s.endFraction = 1.0f;
    if (s.endFraction <= 0.0f)
        s.endFraction = 0.00001f;
    if (! (s.endFraction > s.startFraction))
        s.endFraction = s.startFraction + 0.00001f;

    return s;
}

bool RenderSettings::isUnstretched() const noexcept
{
    return pitchPosition == 0.5f;
}

// Returns new length over old length and expects a record that has been through clamped().
// Semitone mode spans three octaves each way around 0.5, so position 1 gives 8. Otherwise 0 gives
// 8, 0.25 gives 4.5 and 1 gives 0.5.
double RenderSettings::stretchFactor() const noexcept
{
    const auto p = (double) pitchPosition;

    if (semitonePitch)
        return std::pow (2.0, (2.0 * p - 1.0) * 3.0);

    if (p > 0.5)
        return 1.0 - (p - 0.5);

    if (p < 0.5)
        return 1.0 - (p - 0.5) * 14.0;

    return 1.0;
}

//==============================================================================
namespace render
{
namespace
{
int usedChannels (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    return juce::jmin (numChannels > 1 ? 2 : 1, buffer.getNumChannels());
}
} // namespace

void interpolate (const juce::AudioBuffer<float>& source, int numChannels, double ratio, juce::LagrangeInterpolator* interpolators, juce::AudioBuffer<float>& destination)
{
    const auto length = source.getNumSamples();
    // The ratio is source samples read per output sample: 1000 samples at ratio 2 become 500.
    // Rounding up keeps a last partial step.
    const auto newLength = (int) std::ceil ((double) length / ratio);

    if (destination.getNumChannels() != source.getNumChannels() || destination.getNumSamples() != newLength)
        destination.setSize (source.getNumChannels(), newLength);
    // Channels beyond the used ones are not written below, so without this they would hold
    // leftover data.
    destination.clear();

    for (int ch = 0; ch < usedChannels (source, numChannels); ++ch)
    {
        interpolators[ch].reset();
        interpolators[ch].process (ratio, source.getReadPointer (ch), destination.getWritePointer (ch), newLength, length, 0);
    }

    // Read faster, the response gets shorter; scaling by the speed keeps its area.
    if (ratio != 1.0)
        destination.applyGain ((float) ratio);
}

void trim (const juce::AudioBuffer<float>& source, int numChannels, float startFraction, float endFraction, juce::AudioBuffer<float>& trimmed)
{
    const auto length = source.getNumSamples();
    const auto start = juce::jmin (length, (int) ((float) length * startFraction));
    const auto end = juce::jmin (length, (int) ((float) length * endFraction));

    // A range too short to hold a sample still yields 64 samples, or 1 from a response of 64 or
    // fewer. For 100 samples with both ends at 75, only 25 remain to copy and the other 39 stay
    // zero from the clear.
    auto trimLength = end - start;
    if (trimLength < 1)
        trimLength = length > 64 ? 64 : 1;

    trimmed.setSize (juce::jmax (1, numChannels), trimLength);
    trimmed.clear();

    const auto available = juce::jmin (trimLength, length - start);
    if (available > 0)
        for (int ch = 0; ch < usedChannels (source, numChannels); ++ch)
            trimmed.copyFrom (ch, 0, source, ch, start, available);
}

void filterOnset (juce::AudioBuffer<float>& ir, int numChannels, MultiModeFilter& filter, double sampleRate, float cutoff, int length)
{
    // The order matters: prepare() sets the ceiling that setCutoff() clamps to, and reset() would
    // overwrite a cutoff set earlier. The resonance is not set here, so it comes from the filter's
    // own stored setting.
    filter.prepare (sampleRate);
    filter.reset();
    filter.setCutoff (cutoff);
    filter.updateCoefficients();
    filter.mode = 0;

    const auto n = juce::jmin (length, ir.getNumSamples());
    const auto channels = juce::jmin (numChannels != 1 ? 2 : 1, ir.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = ir.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            data[i] = filter.processSample (data[i], ch);
    }
}

void stretch (const juce::AudioBuffer<float>& source, int numChannels, double factor, juce::LagrangeInterpolator* interpolators, juce::AudioBuffer<float>& stretched)
{
    // A factor of 2 reads at half speed, which doubles the length, lowers the pitch an octave and
    // halves the level.
    interpolate (source, numChannels, 1.0 / factor, interpolators, stretched);
}

void filter (juce::AudioBuffer<float>& ir, int numChannels, MultiModeFilter* filters, double sampleRate, int filterMode, float cutoff, float resonance)
{
    // Settings come in pairs of one response type, the even one using a single stage and the odd
    // one two in series for a steeper result: 2 is one high-pass stage, 3 is two.
    static constexpr int modes[] = { 0, 0, 2, 2, 3, 3, 5, 5 };
    const auto mode = modes[juce::jlimit (0, 7, filterMode)];

    for (int stage = 0; stage < 2; ++stage)
    {
        auto& f = filters[stage];
        f.prepare (sampleRate);
        f.mode = mode;
        f.reset();
        f.setCutoff (cutoff);
        f.setResonance (resonance);
        f.updateCoefficients();
    }

    const auto stages = (filterMode % 2) != 0 ? 2 : 1;
    const auto channels = juce::jmin (numChannels > 1 ? 2 : 1, ir.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = ir.getWritePointer (ch);
        for (int i = 0; i < ir.getNumSamples(); ++i)
            for (int stage = 0; stage < stages; ++stage)
                data[i] = filters[stage].processSample (data[i], ch);
    }
}
} // namespace render

//==============================================================================
void resampleImpulse (const juce::AudioBuffer<float>& source, double sourceRate, juce::AudioBuffer<float>& destination, double destinationRate, int numChannels, juce::LagrangeInterpolator* interpolators)
{
    // At equal rates the copy takes all channels of the source, whatever numChannels says, and
    // leaves the interpolators untouched. Otherwise 96000 to 48000 gives ratio 2: half the samples
    // at twice the level, so the convolved loudness stays the same.
    if (std::abs (sourceRate - destinationRate) < 1.0e-6)
        destination.makeCopyOf (source);
    else
        render::interpolate (source, numChannels, sourceRate / destinationRate, interpolators, destination);
}

} // namespace wexel
