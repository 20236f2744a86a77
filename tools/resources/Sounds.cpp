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

/** How one hand meets the case. */
struct Strike
{
    juce::int64 seed;
    double seconds;
    double pitch; // the lowest mode of the struck panel
    double contactMs; // how long hand and wood touch: shorter is harder and brighter
    double clickHz; // the upper edge of the contact's sound
    double bodyLevel; // the panel's ring against the contact
    double ringRatio; // spread of the panel's modes above the lowest (a stiffer panel spreads wider)
    double snapLevel; // a short buzz of the hand or a loose edge (0: none)
};

/** A strike on the case: a bright contact burst, the panel's modes ringing from it and a short
    cavity thump, levelled to the same loudness over its first tenth of a second. */
juce::AudioBuffer<float> strike (const Strike& s)
{
    Noise noise (s.seed);
    std::vector<double> out ((size_t) (s.seconds * soundRate), 0.0);
    const int start = 12;

    // The contact: band-limited noise under a half-sine, as long as hand and wood touch.
    auto bright = Biquad::lowPass (s.clickHz, 0.8, soundRate);
    auto noLow = Biquad::highPass (700.0, 0.7, soundRate);
    const auto contact = std::max (8, (int) (s.contactMs * 0.001 * soundRate));
    for (int n = 0; n < contact; ++n)
    {
        const auto w = std::sin (juce::MathConstants<double>::pi * (n + 0.5) / contact);
        out[(size_t) (start + n)] += noLow.process (bright.process (noise.gaussian())) * w * w;
    }

    // The panel's modes: a low thump and partials up to a few kilohertz, the highs dying first.
    for (int k = 0; k < 16; ++k)
    {
        const auto f = s.pitch * std::pow (1.0 + (double) k, s.ringRatio) * noise.between (0.96, 1.04);
        if (f > 9000.0)
            break;
        const auto level = s.bodyLevel * std::pow (10.0, (-2.0 * k + noise.gaussian() * 3.0) / 20.0);
        const auto t60 = (k == 0 ? 0.25 : 0.18 / (1.0 + 0.3 * k)) * noise.between (0.8, 1.2);
        addMode (out, start, f, level * noise.sign() * 0.1, t60, soundRate, 0.0003);
    }

    // A loose edge or the hand's nails: a few milliseconds of buzz right after the contact.
    if (s.snapLevel > 0.0)
        for (int k = 0; k < 5; ++k)
            addMode (out, start + contact / 2, noise.between (2500.0, 6500.0), s.snapLevel * 0.05 * noise.sign(), noise.between (0.01, 0.03), soundRate);

    // A short fade at the end so that the sound stops in silence.
    const auto fade = (int) (0.03 * soundRate);
    for (int n = 0; n < fade; ++n)
        out[out.size() - 1 - (size_t) n] *= (double) n / fade;

    // Equal loudness: the first 100 ms all at the same power, the peak below full scale.
    double early = 0.0;
    const auto window = (size_t) (0.1 * soundRate);
    for (size_t n = 0; n < window && n < out.size(); ++n)
        early += out[n] * out[n];
    const auto gain = std::sqrt (window * std::pow (10.0, -28.0 / 10.0) / std::max (1.0e-30, early));
    double peak = 0.0;
    for (auto& x : out)
        peak = std::max (peak, std::abs (x *= gain));
    juce::AudioBuffer<float> buffer (1, (int) out.size());
    toChannel (out, buffer, 0, peak > 0.95 ? 0.95 / peak : 1.0);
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

    // Knuckles on the front, the fingertips on the side, a nail on the edge, the flat hand on
    // the top, the heel of the hand low on the front and a knock on the corner: each its own.
    const Strike strikes[] = {
        { 6101, 0.45, 118.0, 1.0, 8000.0, 1.0, 1.15, 0.0 },
        { 6102, 0.40, 176.0, 0.8, 9000.0, 0.7, 1.05, 0.4 },
        { 6103, 0.42, 240.0, 0.5, 12000.0, 0.5, 1.25, 0.8 },
        { 6104, 0.38, 97.0, 2.0, 5500.0, 1.4, 1.0, 0.0 },
        { 6105, 0.36, 143.0, 1.5, 5000.0, 1.2, 1.1, 0.2 },
        { 6106, 0.44, 311.0, 0.6, 8000.0, 0.6, 1.2, 0.5 },
    };

    for (int i = 0; i < 6; ++i)
        out.ogg ("strike" + juce::String (i + 1) + ".ogg", strike (strikes[i]), soundRate, 0.3f);
}
} // namespace maker
