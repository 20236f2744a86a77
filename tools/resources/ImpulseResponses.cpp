// The six impulse responses of the three convolution paths, two sets each: "Lo" as a soft sweep
// plays the instrument, "Hi" as a louder one does, which brings out more of the highs.
// - Mono: a wooden body, heard close. A few strong, lightly damped low modes (the air inside and
//   the plates) over a dense field of weak modes that die the faster the higher they lie.
// - Stereo: the same body in a small, live room: early reflections and a short diffuse tail that
//   dulls as it dies, one sound in the bass and two different ones in the highs.
// - Resonate: the undamped strings of every pitch ringing along with what is played, each with
//   its series of partials, long in the middle, short in the bass and the highs.
// The render fades every response in over its first hundredth (110-150 ms here), which would
// swallow most of a body that dies within a few tenths of a second. So the sound reaches the
// microphones two thirds of the way into that fade, the highs (whose bending waves travel faster
// in wood) a little earlier; from the onset until then the wood sounds 14-30 dB softer.
#include "Synthesis.h"

#include <thread>
#include <tuple>

namespace maker
{
namespace
{
using namespace synth;

constexpr double irRate = 48000.0;

/** A quantity that changes with frequency: points joined on a log-frequency scale, held flat
    beyond the first and the last. */
struct Curve
{
    std::vector<std::pair<double, double>> points; // Hz, value, rising in Hz

    double at (double f) const
    {
        if (f <= points.front().first)
            return points.front().second;
        for (size_t i = 1; i < points.size(); ++i)
            if (f <= points[i].first)
            {
                const auto x = std::log (f / points[i - 1].first) / std::log (points[i].first / points[i - 1].first);
                return points[i - 1].second + (points[i].second - points[i - 1].second) * x;
            }
        return points.back().second;
    }
};

/** What the two sets change: how far the highs reach and how long everything rings. */
struct SetVoicing
{
    double shelfHz; // where the highs start to fall faster
    double shelfDbPerOctave; // how much faster
    double decayScale; // every decay time is this much longer
    double partialSlope; // how fast the strings' partials weaken with their number, energy per partial
};

const SetVoicing setVoicings[2] = { { 3000.0, -2.5, 1.0, 0.8 }, { 4500.0, -1.0, 1.08, 0.7 } };

/** One file: which path and set it is, and its length, channels, seed and first sound. */
struct Recording
{
    const char* file;
    int frames, channels;
    juce::int64 seed;
    int onset, path, set;

    /** Where the render's fade-in ends. */
    int fadeLength() const { return frames / 100; }
};

/** The energy per third octave, in dB, of a shape that falls below lowHz, stays flat up to
    tiltHz, tilts from there and falls faster above the set's shelf. */
struct Colour
{
    double lowHz, lowDbPerOctave, tiltHz, tiltDbPerOctave;

    double bandDb (double f, const SetVoicing& set) const
    {
        auto db = 0.0;
        if (f < lowHz)
            db -= lowDbPerOctave * std::log2 (lowHz / f);
        if (f > tiltHz)
            db += tiltDbPerOctave * std::log2 (f / tiltHz);
        if (f > set.shelfHz)
            db += set.shelfDbPerOctave * std::log2 (f / set.shelfHz);
        return db;
    }

    /** The energy of the third octave around f. */
    double bandEnergy (double f, const SetVoicing& set) const { return std::pow (10.0, bandDb (f, set) / 10.0); }
};

/** Energy of a decaying sine of unit amplitude, t60 seconds, at the response's rate. */
double modeEnergy (double t60) { return 0.5 * irRate * t60 / (2.0 * ln1000); }

double energyOf (const std::vector<double>& x)
{
    double sum = 0.0;
    for (auto s : x)
        sum += s * s;
    return sum;
}

void addScaled (std::vector<double>& out, const std::vector<double>& part, double share)
{
    const auto gain = std::sqrt (share / std::max (1.0e-30, energyOf (part)));
    for (size_t n = 0; n < out.size(); ++n)
        out[n] += part[n] * gain;
}

const auto thirdOctave = std::pow (2.0, 1.0 / 3.0);

/** Independent noise in third-octave bands, each starting at its own time, swelling and then
    dying at its own rate, with the band's energy of the colour; from leadStart on each band
    already sounds softly (leadLevelOf its centre) until it starts. */
template <typename Start, typename Decay>
std::vector<double> decayingNoise (int frames, const Colour& colour, const SetVoicing& set, Start startOf, double swellSeconds, Decay t60Of, juce::int64 seed,
                                   int leadStart = -1, double (*leadLevelOf) (double) = nullptr)
{
    std::vector<double> out ((size_t) frames, 0.0), bandSignal ((size_t) frames);
    Noise noise (seed);

    for (double centre = 31.5; centre < 18000.0; centre *= thirdOctave)
    {
        std::fill (bandSignal.begin(), bandSignal.end(), 0.0);
        const auto swell = swellSeconds * noise.between (0.7, 1.3);
        addDecayingNoiseBand (bandSignal, startOf (centre), centre, 2.2, 1.0, swell, t60Of (centre), irRate, noise, leadStart,
                              leadLevelOf != nullptr ? leadLevelOf (centre) : 0.0);

        const auto gain = std::sqrt (colour.bandEnergy (centre, set) / std::max (1.0e-30, energyOf (bandSignal)));
        for (size_t n = 0; n < out.size(); ++n)
            out[n] += bandSignal[n] * gain;
    }
    return out;
}

//==============================================================================
/** One resonance of the body or a partial of a string. */
struct Partial
{
    double freq, t60, energy, attack;
};

/** What one microphone hears of a set of partials: each with its own strength and phase. */
std::vector<double> renderPartials (int frames, int start, const std::vector<Partial>& partials, Noise& pickup)
{
    std::vector<double> out ((size_t) frames, 0.0);
    for (auto& p : partials)
    {
        const auto amplitude = std::sqrt (p.energy / modeEnergy (p.t60)) * std::pow (10.0, pickup.gaussian() * 0.5 / 20.0);
        addMode (out, start, p.freq, amplitude, p.t60, irRate, p.attack, pickup.between (0.0, twoPi));
    }
    return out;
}

// The body's strong modes: the air inside, then the plates. Loss factors of 1.5-3 %; each holds
// most of the energy of its third octave, so that it stands 6-12 dB above its surroundings.
struct BodyMode
{
    double freq, loss, share;
};
const BodyMode strongModes[] = { { 101.0, 0.034, 1.5 }, { 203.0, 0.016, 5.0 }, { 291.0, 0.016, 5.0 }, { 388.0, 0.017, 5.0 }, { 576.0, 0.018, 3.0 } };

const Colour bodyColour { 130.0, 12.0, 700.0, 1.0 };
const Curve bodyDecay { { { 63.0, 0.3 }, { 125.0, 0.4 }, { 250.0, 0.36 }, { 500.0, 0.27 }, { 1000.0, 0.15 }, { 2000.0, 0.14 }, { 4000.0, 0.13 }, { 8000.0, 0.11 }, { 16000.0, 0.08 } } };

/** How loud the wood already sounds at f between the onset and the arrival of its full sound:
    enough that a response never starts with a silence, which a new convolver would play as a
    gap; -14 dB up to 300 Hz, falling to -30 dB from 1 kHz on, so that the body's early decay
    in the middle is its own. */
double leadLevel (double f) { return std::pow (10.0, (-14.0 - 16.0 * juce::jlimit (0.0, 1.0, std::log (f / 300.0) / std::log (1000.0 / 300.0))) / 20.0); }

/** Where the body's sound at f reaches the microphone: up to 2 kHz 65 % of the fade after the
    onset, the highs a little earlier, at 16 kHz by a tenth of the fade. */
int bodyArrival (const Recording& r, double f)
{
    const auto lag = 1.0 - 0.2 * juce::jlimit (0.0, 1.0, std::log2 (f / 2000.0) / 3.0);
    return r.onset + (int) std::round (lag * 0.65 * r.fadeLength());
}

/** One microphone's view of the body. */
std::vector<double> renderBody (const Recording& r, juce::int64 pickupSeed)
{
    const auto& set = setVoicings[r.set];
    const auto swell = 0.012;
    auto out = decayingNoise (
        r.frames, bodyColour, set, [&r] (double f)
        { return bodyArrival (r, f); },
        swell, [&set] (double f)
        { return bodyDecay.at (f) * set.decayScale; },
        pickupSeed * 977 + 5, r.onset, leadLevel);

    std::vector<Partial> modes;
    for (auto& m : strongModes)
    {
        const auto t60 = 2.2 / (m.loss * m.freq) * set.decayScale;
        modes.push_back ({ m.freq, t60, m.share * bodyColour.bandEnergy (m.freq, set), swell });
    }
    Noise pickup (pickupSeed);
    const auto modal = renderPartials (r.frames, bodyArrival (r, 100.0), modes, pickup);
    for (size_t n = 0; n < out.size(); ++n)
        out[n] += modal[n];
    return out;
}

//==============================================================================
const Colour roomColour { 130.0, 6.0, 400.0, 1.8 };
const Curve roomDecay { { { 63.0, 0.5 }, { 125.0, 0.75 }, { 250.0, 1.15 }, { 500.0, 0.95 }, { 1000.0, 0.76 }, { 2000.0, 0.68 }, { 4000.0, 0.56 }, { 8000.0, 0.4 }, { 16000.0, 0.28 } } };

/** One microphone in the room: the body, a few early reflections from the walls and the floor,
    and the diffuse tail, which builds up over the first few tens of milliseconds. */
std::vector<double> renderRoom (const Recording& r, juce::int64 pickupSeed)
{
    const auto& set = setVoicings[r.set];
    auto body = renderBody (r, pickupSeed);

    // Reflections: delayed, duller copies of the body.
    Noise pickup (pickupSeed * 31 + 7);
    std::vector<double> reflected (body.size(), 0.0), dull (body.size());
    double state = 0.0;
    const auto coeff = std::exp (-twoPi * 4000.0 / irRate);
    for (size_t n = 0; n < body.size(); ++n)
        dull[n] = state = (1.0 - coeff) * body[n] + coeff * state;
    for (int k = 0; k < 8; ++k)
    {
        const auto ms = 3.0 + 22.0 * pickup.uniform();
        const auto delay = (size_t) (ms * 0.001 * irRate);
        const auto gain = 0.45 * std::sqrt (3.0 / ms) * pickup.sign();
        for (size_t n = delay; n < body.size(); ++n)
            reflected[n] += gain * dull[n - delay];
    }

    const auto start = bodyArrival (r, 100.0) + (int) (0.004 * irRate);
    const auto tail = decayingNoise (
        r.frames, roomColour, set, [start] (double)
        { return start; },
        0.025, [&set] (double f)
        { return roomDecay.at (f) * set.decayScale; },
        pickupSeed * 613 + 11);

    std::vector<double> out ((size_t) r.frames, 0.0);
    addScaled (out, body, 0.3);
    addScaled (out, reflected, 0.15);
    addScaled (out, tail, 0.55);
    return out;
}

//==============================================================================
/** Fourth-order high-pass: what the microphones hear differently starts above the given frequency. */
void highPass (std::vector<double>& x, double hz)
{
    for (int stage = 0; stage < 2; ++stage)
    {
        auto filter = Biquad::highPass (hz, stage == 0 ? 0.5412 : 1.3066, irRate);
        for (auto& s : x)
            s = filter.process (s);
    }
}

/** The first touch: a millisecond of bright noise at the onset, a fiftieth of a percent of the
    energy, so that the response starts where the sound starts even though the body swells later. */
void addContact (const Recording& r, std::vector<double>& x, int which)
{
    Noise noise (r.seed * 53 + which);
    std::vector<double> burst (x.size(), 0.0);
    auto filter = Biquad::highPass (2000.0, 0.707, irRate);
    const auto length = (int) (0.001 * irRate);
    for (int n = 0; n < length; ++n)
        burst[(size_t) (r.onset + n)] = filter.process (noise.gaussian() * (1.0 - (double) n / length));
    addScaled (x, burst, 0.0002 * energyOf (x));
}

const Curve stringDecay { { { 63.0, 0.6 }, { 125.0, 0.65 }, { 240.0, 0.75 }, { 280.0, 1.2 }, { 320.0, 4.6 }, { 500.0, 4.6 }, { 1000.0, 4.0 }, { 2000.0, 2.0 }, { 4000.0, 0.7 }, { 8000.0, 0.35 }, { 16000.0, 0.2 } } };

constexpr double stringSideHz = 350.0;
constexpr double boardShareInStrings = 2.5;

// The board the strings run over: struck by the sound that reaches the strings, it answers
// brightly and briefly before the strings take over.
const Colour boardColour { 400.0, 6.0, 1500.0, 1.5 };
const Curve boardDecay { { { 250.0, 0.35 }, { 1000.0, 0.3 }, { 4000.0, 0.2 }, { 8000.0, 0.12 }, { 16000.0, 0.08 } } };

/** How much the two microphones over the strings differ at f: not at all in the bass, fully
    from a few hundred hertz on (the response of a fourth-order high-pass, without its phase). */
double sideWeight (double f) { return 1.0 / std::sqrt (1.0 + std::pow (stringSideHz / f, 8.0)); }

/** Strings on every semitone over four octaves from E2, each up to a third of a semitone off its
    equal-tempered pitch, with almost harmonic partials in two planes of vibration about a hertz
    apart.
    Their strengths follow a bell over the octaves around C#5, and what rings on is made the same
    for every pitch class, so that none sounds as a key or a drone. */
std::vector<Partial> strings (const Recording& r, Noise& shared)
{
    const auto& set = setVoicings[r.set];
    std::vector<Partial> partials;
    for (int note = 40; note < 88; ++note)
    {
        const auto fundamental = 440.0 * std::pow (2.0, (note - 69 + shared.between (-0.3, 0.3)) / 12.0);
        const auto octavesFromCentre = std::log2 (fundamental / 550.0);
        const auto weight = std::exp (-0.5 * octavesFromCentre * octavesFromCentre);
        const auto stretch = shared.between (0.0001, 0.0004);
        const auto attack = 0.04 * shared.between (0.7, 1.3);

        for (int k = 1; k <= 60; ++k)
        {
            const auto f = fundamental * k * std::sqrt (1.0 + stretch * k * k);
            if (f > 7000.0)
                break;
            const auto highs = f > set.shelfHz ? std::pow (10.0, (set.shelfDbPerOctave - 3.0) * std::log2 (f / set.shelfHz) / 10.0) : 1.0;
            const auto energy = weight / std::pow ((double) k, set.partialSlope) * highs * std::pow (10.0, shared.gaussian() * 0.5 / 10.0);
            const auto split = shared.between (0.4, 1.2);
            const auto t60 = stringDecay.at (f) * set.decayScale * shared.between (0.95, 1.05);
            partials.push_back ({ f - split * 0.5, t60, energy * 0.5, attack });
            partials.push_back ({ f + split * 0.5, t60 * shared.between (0.85, 1.0), energy * 0.5, attack });
        }
    }

    // What a channel hears ringing on after the first half second below 2 kHz, per pitch class,
    // made equal.
    double classEnergy[12] = {};
    const auto classOf = [] (double f)
    { return ((int) std::lround (12.0 * std::log2 (f / 440.0)) % 12 + 12) % 12; };
    const auto lasting = [] (const Partial& p)
    { return p.energy * std::exp (-2.0 * ln1000 * 0.5 / p.t60); };
    for (auto& p : partials)
        if (p.freq >= 55.0 && p.freq < 2000.0)
            classEnergy[classOf (p.freq)] += lasting (p) * (1.0 + sideWeight (p.freq) * sideWeight (p.freq));
    double mean = 0.0;
    for (auto e : classEnergy)
        mean += e / 12.0;
    for (auto& p : partials)
        p.energy *= mean / classEnergy[classOf (p.freq)];
    return partials;
}

/** The pair of microphones over the strings as their sum and difference: each partial reaches
    the difference a quarter of a cycle apart from the sum, so that both channels hear every
    partial equally strongly but differently. The board under the strings answers first. */
std::pair<std::vector<double>, std::vector<double>> renderStrings (const Recording& r, const std::vector<Partial>& partials)
{
    Noise pickup (r.seed * 31 + 3);
    const auto start = bodyArrival (r, 100.0);
    std::vector<double> mid ((size_t) r.frames, 0.0), side ((size_t) r.frames, 0.0);
    auto phase = 0.0, turn = 0.0;
    for (size_t i = 0; i < partials.size(); ++i)
    {
        // The two planes of a partial start together, as one pluck sets both going.
        if (i % 2 == 0)
        {
            phase = pickup.between (0.0, twoPi);
            turn = pickup.sign() * twoPi / 4.0;
        }
        const auto& p = partials[i];
        const auto amplitude = std::sqrt (p.energy / modeEnergy (p.t60));
        addMode (mid, start, p.freq, amplitude, p.t60, irRate, p.attack, phase);
        addMode (side, start, p.freq, amplitude * sideWeight (p.freq), p.t60, irRate, p.attack, phase + turn);
    }

    const auto stringEnergy = energyOf (mid);
    const auto& set = setVoicings[r.set];
    const auto board = [&] (juce::int64 seed)
    {
        return decayingNoise (
            r.frames, boardColour, set, [start] (double)
            { return start; },
            0.012, [&set] (double f)
            { return boardDecay.at (f) * set.decayScale; },
            seed, r.onset, leadLevel);
    };
    auto boardMid = board (r.seed * 7 + 1), boardSide = board (r.seed * 7 + 2);
    highPass (boardSide, stringSideHz);
    addScaled (mid, boardMid, boardShareInStrings * stringEnergy);
    addScaled (side, boardSide, boardShareInStrings * stringEnergy);
    return { std::move (mid), std::move (side) };
}

//==============================================================================
using Channels = std::vector<std::vector<double>>;

double louderEnergy (const Channels& channels)
{
    double loudest = 0.0;
    for (auto& c : channels)
        loudest = std::max (loudest, energyOf (c));
    return loudest;
}

void balanceChannels (Channels& channels)
{
    if (channels.size() != 2)
        return;

    const auto balance = std::sqrt (energyOf (channels[0]) / std::max (1.0e-30, energyOf (channels[1])));
    for (auto& s : channels[1])
        s *= balance;
}

/** The response of one recording: one microphone for Mono; for the others a coincident pair,
    one sound in the bass and two ever more different ones above a few hundred hertz. */
Channels renderRecording (const Recording& r)
{
    Noise shared (r.seed);
    const auto stringPartials = r.path == 2 ? strings (r, shared) : std::vector<Partial>();
    std::vector<double> mid, side;
    if (r.path == 2)
    {
        std::tie (mid, side) = renderStrings (r, stringPartials);
    }
    else
    {
        mid = r.path == 0 ? renderBody (r, r.seed * 7 + 1) : renderRoom (r, r.seed * 7 + 1);
        if (r.channels == 2)
        {
            side = renderRoom (r, r.seed * 7 + 2);
            highPass (side, 500.0);
        }
    }

    Channels channels;
    addContact (r, mid, 0);
    if (r.channels == 1)
    {
        channels.push_back (std::move (mid));
    }
    else
    {
        addContact (r, side, 1);
        std::vector<double> left (mid.size()), right (mid.size());
        for (size_t n = 0; n < mid.size(); ++n)
        {
            left[n] = mid[n] + side[n];
            right[n] = mid[n] - side[n];
        }
        channels.push_back (std::move (left));
        channels.push_back (std::move (right));
    }

    for (auto& out : channels)
    {
        // No DC.
        auto dcBlock = Biquad::highPass (18.0, 0.707, irRate);
        for (size_t n = (size_t) r.onset; n < out.size(); ++n)
            out[n] = dcBlock.process (out[n]);
    }

    balanceChannels (channels);
    return channels;
}

/** The finished file: silent before the onset, a gentle fade into digital silence over the last
    300 ms, both channels equally loud, the louder one at the energy of every response (the engine
    normalises it again) and the peak below full scale. */
juce::AudioBuffer<float> finish (const Recording& r, Channels& channels)
{
    for (auto& out : channels)
    {
        std::fill (out.begin(), out.begin() + r.onset, 0.0);

        const auto fade = (int) (0.3 * irRate);
        for (int n = 0; n < fade; ++n)
            out[out.size() - 1 - (size_t) n] *= 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * n / fade);
    }
    balanceChannels (channels);

    juce::AudioBuffer<float> ir (r.channels, r.frames);
    const auto gain = 6.0 / std::max (1.0e-12, std::sqrt (louderEnergy (channels)));
    for (int ch = 0; ch < r.channels; ++ch)
        toChannel (channels[(size_t) ch], ir, ch, gain);

    const auto peak = peakOf (ir);
    if (peak > 0.95)
        ir.applyGain ((float) (0.95 / peak));

    return ir;
}

// clang-format off
const Recording recordings[] = {
    //  file                  frames  ch  seed  onset path set
    { "ir_mono_lo.flac",      530831, 1, 2101, 7,    0,   0 },
    { "ir_mono_hi.flac",      620779, 1, 2102, 5,    0,   1 },
    { "ir_stereo_lo.flac",    612459, 2, 2201, 8,    1,   0 },
    { "ir_stereo_hi.flac",    611336, 2, 2202, 6,    1,   1 },
    { "ir_resonate_lo.flac",  619901, 2, 2301, 8,    2,   0 },
    { "ir_resonate_hi.flac",  720000, 2, 2302, 6,    2,   1 },
};
// clang-format on
} // namespace

void makeImpulseResponses (Output& out)
{
    std::vector<std::thread> workers;
    for (auto& r : recordings)
        workers.emplace_back ([&out, &r]
                              {
                                  auto channels = renderRecording (r);
                                  out.flac (r.file, finish (r, channels), irRate, 24); });
    for (auto& w : workers)
        w.join();
}
} // namespace maker
