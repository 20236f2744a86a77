// The six impulse responses of the three convolution paths, two sets each: a resonant wooden
// body (many struck modes whose highs die first), the early reflections around it and the
// diffuse tail of the room, picked up by one or two microphones.
#include "Synthesis.h"

#include <thread>

namespace maker
{
namespace
{
using namespace synth;

constexpr double irRate = 48000.0;

/** How one recording sounds. */
struct Voicing
{
    const char* file;
    int frames;
    int channels;
    juce::int64 seed;

    double tiltDbPerOctave; // mode level above 250 Hz; darker sets fall faster
    double bodyT60; // decay of the low body modes, seconds
    double highDamping; // how much faster the high modes die
    int denseModes; // modes beyond the main body resonances
    double ringLevel; // the long tonal partials (0 = none)
    double ringT60;
    int reflections; // early reflections per channel
    double reflectionMs; // the latest reflection
    double reflectionLevel;
    double tailLevel; // diffuse tail relative to the body
    double tailT60;
    double width; // 0: both microphones hear the body alike, 1: independently
    double directLevel; // the onset click; soft sweeps excite less of it
    int directWidth; // samples of the onset click (wider is softer)
    double targetNorm; // square root of the summed squares of the louder channel
    int onset; // first sample of sound
};

// The body's main resonances (air cavity, then the first plate modes), shared by every recording.
constexpr double bodyResonances[] = { 104.0, 187.0, 231.0, 296.0, 362.0, 447.0, 538.0, 611.0, 742.0, 868.0, 1013.0, 1216.0 };

std::vector<double> makeModeFrequencies (Noise& noise, int denseModes)
{
    std::vector<double> freqs;
    for (auto f : bodyResonances)
        freqs.push_back (f * noise.between (0.985, 1.015));

    // The plates' modes get denser with frequency: half spread evenly on a log scale, half on a linear one.
    for (int i = 0; i < denseModes; ++i)
    {
        if (i % 2 == 0)
            freqs.push_back (80.0 * std::pow (12000.0 / 80.0, noise.uniform()));
        else
            freqs.push_back (noise.between (300.0, 9000.0));
    }
    return freqs;
}

/** One microphone's view of the struck body: every mode with its own level, sign and decay. */
std::vector<double> renderBody (const Voicing& v, const std::vector<double>& freqs, const std::vector<double>& t60s,
                                const std::vector<double>& levels, Noise& pickup, double ringFundamental)
{
    std::vector<double> body ((size_t) v.frames, 0.0);
    const auto mainCount = (int) std::size (bodyResonances);

    for (size_t i = 0; i < freqs.size(); ++i)
    {
        // Each microphone sees each mode with its own strength and polarity.
        const auto own = std::pow (10.0, pickup.gaussian() * 5.0 / 20.0) * pickup.sign();
        const auto gain = (1.0 - v.width) + v.width * own;
        const auto boost = (int) i < mainCount ? 2.5 : 1.0;
        addMode (body, v.onset, freqs[i], levels[i] * gain * boost, t60s[i], irRate, 0.0004);
    }

    if (v.ringLevel > 0.0)
    {
        // Sympathetic strings: two slightly inharmonic series that ring long after the body.
        for (auto fundamental : { ringFundamental, ringFundamental * 1.4983 })
            for (int k = 1; k <= 16; ++k)
            {
                const auto f = fundamental * k * std::sqrt (1.0 + 0.00035 * k * k);
                const auto level = v.ringLevel / std::pow ((double) k, 0.9) * std::pow (10.0, pickup.gaussian() * 3.0 / 20.0);
                const auto t60 = v.ringT60 / (1.0 + std::pow (f / 1500.0, 1.3) * v.highDamping) * pickup.between (0.85, 1.15);
                addMode (body, v.onset, f, level * pickup.sign(), t60, irRate, 0.002);
            }
    }

    return body;
}

juce::AudioBuffer<float> makeImpulseResponse (const Voicing& v)
{
    Noise shared (v.seed);
    const auto freqs = makeModeFrequencies (shared, v.denseModes);

    std::vector<double> t60s, levels;
    for (auto f : freqs)
    {
        const auto t60 = v.bodyT60 * shared.between (0.6, 1.4) / (1.0 + std::pow (f / 700.0, 0.9) * v.highDamping);
        t60s.push_back (std::max (0.03, t60));

        const auto octavesUp = std::log2 (std::max (f, 250.0) / 250.0);
        const auto lowRollOff = f < 90.0 ? std::pow (f / 90.0, 2.0) : 1.0;
        // A long mode gathers much energy; scaling by 1/sqrt(t60) keeps the short highs audible.
        const auto level = std::pow (10.0, (v.tiltDbPerOctave * octavesUp + shared.gaussian() * 4.0) / 20.0) * lowRollOff / std::sqrt (t60s.back());
        levels.push_back (level * 0.01);
    }

    const auto ringFundamental = shared.between (96.0, 112.0);

    juce::AudioBuffer<float> ir (v.channels, v.frames);
    std::vector<std::vector<double>> channels;

    for (int ch = 0; ch < v.channels; ++ch)
    {
        Noise pickup (v.seed * 31 + ch + 1);
        auto body = renderBody (v, freqs, t60s, levels, pickup, ringFundamental);

        // The onset: a short raised-cosine click; a wider one is softer and darker.
        const auto bodyPeak = std::max (1.0e-9, std::abs (*std::max_element (body.begin(), body.end(), [] (double a, double b)
                                                                             { return std::abs (a) < std::abs (b); })));
        for (int n = 0; n < v.directWidth; ++n)
        {
            const auto w = 0.5 - 0.5 * std::cos (twoPi * (n + 1) / (v.directWidth + 1));
            body[(size_t) (v.onset + n)] += v.directLevel * bodyPeak * w;
        }

        // Early reflections from the walls and floor: delayed, duller copies of the body.
        std::vector<double> dull (body.size());
        double state = 0.0;
        const auto coeff = std::exp (-twoPi * 3500.0 / irRate);
        for (size_t n = 0; n < body.size(); ++n)
            dull[n] = state = (1.0 - coeff) * body[n] + coeff * state;

        std::vector<double> out = body;
        for (int r = 0; r < v.reflections; ++r)
        {
            const auto ms = 1.2 + (v.reflectionMs - 1.2) * std::pow (pickup.uniform(), 0.8);
            const auto delay = (int) (ms * 0.001 * irRate);
            const auto gain = v.reflectionLevel * std::pow (1.2 / ms, 0.6) * pickup.sign() * pickup.between (0.6, 1.0);
            for (size_t n = (size_t) delay; n < out.size(); ++n)
                out[n] += gain * dull[n - (size_t) delay];
        }

        // The diffuse tail: noise in third-octave bands, each building up and dying at its own rate.
        Noise air (v.seed * 977 + ch * 13 + 5);
        const auto tailStart = v.onset + (int) (0.004 * irRate);
        for (double centre = 63.0; centre < 16000.0; centre *= std::pow (2.0, 1.0 / 3.0))
        {
            const auto octavesUp = std::log2 (std::max (centre, 250.0) / 250.0);
            const auto level = v.tailLevel * bodyPeak * std::pow (10.0, v.tiltDbPerOctave * 0.8 * octavesUp / 20.0) * (centre < 100.0 ? 0.5 : 1.0);
            const auto t60 = v.tailT60 / (1.0 + std::pow (centre / 2000.0, 1.1) * v.highDamping);
            addDecayingNoiseBand (out, tailStart, centre, 4.3, level, 0.012 + 0.02 * air.uniform(), std::max (0.08, t60), irRate, air);
        }

        // The recording's own noise floor, far below everything else.
        for (size_t n = (size_t) v.onset; n < out.size(); ++n)
            out[n] += air.gaussian() * bodyPeak * 2.0e-5;

        // No DC, and a gentle fade into digital silence over the last 300 ms.
        auto dcBlock = Biquad::highPass (18.0, 0.707, irRate);
        for (size_t n = (size_t) v.onset; n < out.size(); ++n)
            out[n] = dcBlock.process (out[n]);

        const auto fade = (int) (0.3 * irRate);
        for (int n = 0; n < fade; ++n)
            out[out.size() - 1 - (size_t) n] *= 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * n / fade);

        channels.push_back (std::move (out));
    }

    // Level: the louder channel gets the target energy; the peak is kept below full scale.
    double loudest = 0.0;
    for (auto& c : channels)
    {
        double sum = 0.0;
        for (auto x : c)
            sum += x * x;
        loudest = std::max (loudest, std::sqrt (sum));
    }

    auto gain = v.targetNorm / std::max (1.0e-12, loudest);
    for (int ch = 0; ch < v.channels; ++ch)
        toChannel (channels[(size_t) ch], ir, ch, gain);

    const auto peak = peakOf (ir);
    if (peak > 0.95)
        ir.applyGain ((float) (0.95 / peak));

    return ir;
}

// clang-format off
const Voicing voicings[] = {
    //  file                  frames  ch  seed  tilt  bodyT60 highDamp dense ring ringT60 refl reflMs reflLvl tail tailT60 width direct dWidth norm onset
    { "ir_mono_lo.flac",      530831, 1, 1101, -4.2, 0.85,   1.7,     240,  0.0, 0.0,    3,   7.0,   0.22,   0.05, 0.8,    0.0,  0.25,  9,     1.6,  7 },
    { "ir_mono_hi.flac",      620779, 1, 1102, -2.6, 0.95,   1.0,     240,  0.0, 0.0,    3,   7.0,   0.25,   0.05, 0.9,    0.0,  0.9,   3,     6.0,  5 },
    { "ir_stereo_lo.flac",    612459, 2, 1201, -4.2, 1.3,    1.7,     300,  0.0, 0.0,    16,  46.0,  0.5,    0.16, 2.0,    1.0,  0.2,   9,     1.6,  8 },
    { "ir_stereo_hi.flac",    611336, 2, 1202, -2.6, 1.4,    1.0,     300,  0.0, 0.0,    16,  46.0,  0.55,   0.16, 2.2,    1.0,  0.7,   3,     6.0,  6 },
    { "ir_resonate_lo.flac",  619901, 2, 1301, -4.2, 2.1,    1.6,     300,  0.03, 6.5,   9,   28.0,  0.35,   0.09, 2.8,    0.6,  0.2,   9,     1.6,  8 },
    { "ir_resonate_hi.flac",  720000, 2, 1302, -2.6, 2.3,    0.9,     300,  0.03, 7.5,   9,   28.0,  0.4,    0.09, 3.1,    0.6,  0.7,   3,     6.0,  6 },
};
// clang-format on
} // namespace

void makeImpulseResponses (Output& out)
{
    std::vector<std::thread> workers;
    for (auto& v : voicings)
        workers.emplace_back ([&out, &v]
                              { out.flac (v.file, makeImpulseResponse (v), irRate, 24); });

    for (auto& w : workers)
        w.join();
}
} // namespace maker
