#pragma once

#include "Maker.h"

#include <cmath>
#include <vector>

/** Small building blocks for the synthesised sounds: seeded noise, biquads and decaying modes. */
namespace maker::synth
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double ln1000 = 6.907755278982137; // -60 dB as a natural-log amplitude ratio

/** Seeded white noise with a normal distribution. */
class Noise
{
public:
    explicit Noise (juce::int64 seed)
        : random (seed)
    {
    }

    double uniform() { return random.nextDouble(); }
    double between (double low, double high) { return low + (high - low) * random.nextDouble(); }
    double sign() { return random.nextBool() ? 1.0 : -1.0; }

    double gaussian()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }

        double u, v, s;
        do
        {
            u = 2.0 * random.nextDouble() - 1.0;
            v = 2.0 * random.nextDouble() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);

        const auto m = std::sqrt (-2.0 * std::log (s) / s);
        spare = v * m;
        hasSpare = true;
        return u * m;
    }

private:
    juce::Random random;
    double spare = 0.0;
    bool hasSpare = false;
};

/** A direct-form biquad with the usual cookbook designs. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    double process (double x)
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    static Biquad make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad f;
        f.b0 = b0 / a0;
        f.b1 = b1 / a0;
        f.b2 = b2 / a0;
        f.a1 = a1 / a0;
        f.a2 = a2 / a0;
        return f;
    }

    static Biquad bandPass (double freq, double q, double rate)
    {
        const auto w = twoPi * freq / rate, alpha = std::sin (w) / (2.0 * q);
        return make (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos (w), 1.0 - alpha);
    }

    static Biquad lowPass (double freq, double q, double rate)
    {
        const auto w = twoPi * freq / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return make ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    static Biquad highPass (double freq, double q, double rate)
    {
        const auto w = twoPi * freq / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return make ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }
};

/** Adds an exponentially decaying sine (one resonant mode struck at sample start) into out.
    The mode rises over attackSeconds, falls by 60 dB in t60 seconds and is left out once it is
    100 dB down. */
inline void addMode (std::vector<double>& out, int start, double freq, double amplitude, double t60,
                     double rate, double attackSeconds = 0.0, double phase = 0.0)
{
    if (freq <= 0.0 || freq >= rate * 0.49 || start >= (int) out.size())
        return;

    const auto decay = std::exp (-ln1000 / (t60 * rate));
    const auto w = twoPi * freq / rate;
    const auto rotRe = decay * std::cos (w), rotIm = decay * std::sin (w);
    auto re = amplitude * std::cos (phase), im = amplitude * std::sin (phase);

    const auto attackDecay = attackSeconds > 0.0 ? std::exp (-1.0 / (attackSeconds * rate)) : 0.0;
    auto attack = attackSeconds > 0.0 ? 1.0 : 0.0;

    const auto end = std::min ((int) out.size(), start + (int) std::ceil (t60 * rate * 100.0 / 60.0));
    for (int n = start; n < end; ++n)
    {
        out[(size_t) n] += im * (1.0 - attack);
        const auto nextRe = re * rotRe - im * rotIm;
        im = re * rotIm + im * rotRe;
        re = nextRe;
        attack *= attackDecay;
    }
}

/** Adds band-limited noise that builds up over buildSeconds and then falls by 60 dB in t60. The
    band is three band-passes of the given q in a row: their skirts fall by 18 dB per octave, so
    that a loud band leaks little of its own decay into quiet bands far from it. From leadStart
    on (when before start) the band already sounds softly, at leadLevel of its level, until it
    builds up. */
inline void addDecayingNoiseBand (std::vector<double>& out, int start, double centre, double q, double level,
                                  double buildSeconds, double t60, double rate, Noise& noise,
                                  int leadStart = -1, double leadLevel = 0.0)
{
    Biquad filters[3] = { Biquad::bandPass (centre, q, rate), Biquad::bandPass (centre, q, rate), Biquad::bandPass (centre, q, rate) };
    const auto band = [&filters, &noise]
    { return filters[2].process (filters[1].process (filters[0].process (noise.gaussian()))); };

    for (int n = std::max (0, leadStart); n < std::min (start, (int) out.size()); ++n)
        out[(size_t) n] += band() * level * leadLevel;

    const auto decay = std::exp (-ln1000 / (t60 * rate));
    const auto build = std::exp (-1.0 / (std::max (1.0e-4, buildSeconds) * rate));
    auto envelope = level, buildUp = 1.0;
    const auto lead = leadStart >= 0 && leadStart < start ? level * leadLevel : 0.0;

    const auto end = std::min ((int) out.size(), start + (int) std::ceil (t60 * rate * 100.0 / 60.0));
    for (int n = start; n < end; ++n)
    {
        out[(size_t) n] += band() * (envelope * (1.0 - buildUp) + lead * buildUp);
        envelope *= decay;
        buildUp *= build;
    }
}

/** Copies a double signal into a channel of a float buffer with the given gain. */
inline void toChannel (const std::vector<double>& in, juce::AudioBuffer<float>& buffer, int channel, double gain)
{
    auto* dest = buffer.getWritePointer (channel);
    for (int n = 0; n < buffer.getNumSamples() && n < (int) in.size(); ++n)
        dest[n] = (float) (in[(size_t) n] * gain);
}

inline double peakOf (const juce::AudioBuffer<float>& buffer)
{
    double peak = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, (double) buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}
} // namespace maker::synth
