// The short sounds: the chain rattle loop, the triple-click sound and six knocks on the wooden case.
#include "Synthesis.h"

namespace maker
{
namespace
{
using namespace synth;

constexpr double soundRate = 44100.0;

/** One knock of a knuckle or a stick on the case: a soft contact pulse exciting the case's modes. */
std::vector<double> knock (juce::int64 seed, double seconds, double pitch, double hardness, double hollowness)
{
    Noise noise (seed);
    std::vector<double> out ((size_t) (seconds * soundRate), 0.0);
    const int start = 12;

    // The cavity's thump and the panel's first modes carry the knock; a few higher modes give it wood.
    const double ratios[] = { 1.0, 1.71, 2.28, 2.93, 3.61, 4.47, 5.39, 6.62, 8.12, 9.7, 11.9, 14.3 };
    for (size_t k = 0; k < std::size (ratios); ++k)
    {
        const auto f = pitch * ratios[k] * noise.between (0.97, 1.03);
        const auto level = std::pow (10.0, (-4.0 * (double) k / hardness + noise.gaussian() * 3.0) / 20.0);
        const auto t60 = (k == 0 ? 0.22 * hollowness : 0.16 / (1.0 + 0.35 * (double) k)) * noise.between (0.8, 1.2);
        addMode (out, start, f, level * noise.sign(), t60, soundRate, 0.0008 / hardness);
    }

    // The contact itself: a few milliseconds of dull noise.
    auto contactFilter = Biquad::lowPass (1800.0 * hardness, 0.7, soundRate);
    const auto contactLength = (int) (0.004 * soundRate);
    for (int n = 0; n < contactLength; ++n)
    {
        const auto w = std::sin (juce::MathConstants<double>::pi * n / contactLength);
        out[(size_t) (start + n)] += contactFilter.process (noise.gaussian()) * w * 0.5;
    }

    // A short fade at the end so that the sound stops in silence.
    const auto fade = (int) (0.03 * soundRate);
    for (int n = 0; n < fade; ++n)
        out[out.size() - 1 - (size_t) n] *= (double) n / fade;

    return out;
}

juce::AudioBuffer<float> toBuffer (const std::vector<double>& samples, double peak)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    toChannel (samples, buffer, 0, 1.0);
    const auto current = peakOf (buffer);
    if (current > 0.0)
        buffer.applyGain ((float) (peak / current));
    return buffer;
}

/** A few seconds of chain links knocking together, rendered on a circle so that the end runs
    straight into the beginning. */
juce::AudioBuffer<float> chainLoop()
{
    Noise noise (7301);
    const auto length = (int) (4.2 * soundRate);
    std::vector<double> ring ((size_t) length, 0.0);
    std::vector<double> hit ((size_t) (0.25 * soundRate));

    auto t = 0.0;
    while (t < length)
    {
        // Links knock in quick clusters as the chain sways.
        const auto swing = 0.5 + 0.5 * std::sin (twoPi * t / length * 3.0);
        t += soundRate * noise.between (0.004, 0.03) / (0.4 + swing);

        std::fill (hit.begin(), hit.end(), 0.0);
        const auto brightness = noise.between (0.7, 1.3);
        for (int k = 0; k < 6; ++k)
        {
            const auto f = noise.between (2300.0, 9500.0) * brightness;
            addMode (hit, 0, f, noise.between (0.2, 1.0) * noise.sign(), noise.between (0.015, 0.09), soundRate);
        }

        const auto level = noise.between (0.15, 1.0) * (0.3 + 0.7 * swing);
        const auto at = (int) t;
        for (size_t n = 0; n < hit.size(); ++n)
            ring[(size_t) ((at + (int) n) % length)] += hit[n] * level;
    }

    return toBuffer (ring, 0.8);
}

/** Three little knocks rising in pitch. */
juce::AudioBuffer<float> tripleClick()
{
    std::vector<double> out ((size_t) (1.1 * soundRate), 0.0);
    const double pitches[] = { 520.0, 660.0, 880.0 };
    for (int i = 0; i < 3; ++i)
    {
        const auto one = knock (8100 + i, 0.5, pitches[i], 2.2, 0.6);
        const auto at = (size_t) (i * 0.16 * soundRate);
        for (size_t n = 0; n < one.size() && at + n < out.size(); ++n)
            out[at + n] += one[n] * (0.8 + 0.1 * i);
    }
    return toBuffer (out, 0.7);
}
} // namespace

void makeSounds (Output& out)
{
    out.flac ("chain_loop.flac", chainLoop(), soundRate, 16);
    out.ogg ("triple_click.ogg", tripleClick(), soundRate, 0.5f);

    struct Strike
    {
        double seconds, pitch, hardness, hollowness;
    };
    // Knuckles and fingertips on the front, the side and the edge of the case: each its own knock.
    const Strike strikes[] = { { 0.45, 118.0, 1.0, 1.2 }, { 0.40, 146.0, 1.4, 1.0 }, { 0.42, 97.0, 0.8, 1.4 }, { 0.38, 173.0, 1.8, 0.8 }, { 0.36, 211.0, 2.2, 0.7 }, { 0.44, 131.0, 1.2, 1.1 } };

    for (int i = 0; i < 6; ++i)
    {
        const auto& s = strikes[i];
        out.ogg ("strike" + juce::String (i + 1) + ".ogg", toBuffer (knock (6100 + i, s.seconds, s.pitch, s.hardness, s.hollowness), 0.85), soundRate, 0.3f);
    }
}
} // namespace maker
