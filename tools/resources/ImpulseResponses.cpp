// The six impulse responses of the three convolution paths, two sets each. Every response is a
// struck wooden instrument heard through one or two microphones: the body's modes, the diffuse
// sound of the case and the room, and for "Resonate" the undamped strings of every pitch ringing
// along. Each part is voiced to one energy spectrum per set, so that the paths stay balanced
// against each other, and each decays at its own rate per frequency until the file ends.
#include "Synthesis.h"

#include <fftw3.h>

#include <complex>
#include <mutex>
#include <thread>

namespace maker
{
namespace
{
// FFTW's planner is not thread-safe (only fftw_execute is): the recordings render on several
// threads, so plans are made and destroyed one at a time.
std::mutex& fftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

using namespace synth;

constexpr double irRate = 48000.0;

/** How one recording sounds. */
struct Voicing
{
    const char* file;
    int frames;
    int channels;
    juce::int64 seed;

    double t60Low, t60Mid, t60High; // decay at 125 Hz, 1 kHz and 8 kHz, seconds
    double buildMs; // how long the sound takes to swell after the onset (the sweeps' softness)
    double shelfHz; // where the energy spectrum starts to fall
    double shelfDbPerOctave; // how fast it falls above that
    double modeShare, stringShare; // energy of the body modes and of the strings; the rest is diffuse
    double modeDensity; // modes per hertz and second of decay
    int reflections; // early reflections of the body per channel
    double reflectionMs, reflectionLevel;
    double sideHz; // below it both microphones hear the same sound (0: a single microphone)
    double targetNorm; // square root of the summed squares of the louder channel
    int onset; // first sample of sound
};

/** The decay time at a frequency, between the three given points on a log-frequency scale. */
double t60At (const Voicing& v, double f)
{
    const auto octave = juce::jlimit (-3.0, 3.0, std::log2 (f / 1000.0));
    return octave < 0.0 ? v.t60Mid + (v.t60Low - v.t60Mid) * (-octave / 3.0)
                        : v.t60Mid + (v.t60High - v.t60Mid) * (octave / 3.0);
}

/** The energy per hertz the set aims at: rising below 200 Hz, flat up to the shelf, falling above. */
double energyDensity (const Voicing& v, double f)
{
    const auto low = f < 200.0 ? std::pow (f / 200.0, 1.0) * (f < 70.0 ? std::pow (f / 70.0, 2.0) : 1.0) : 1.0;
    const auto high = f > v.shelfHz ? std::pow (10.0, v.shelfDbPerOctave * std::log2 (f / v.shelfHz) / 10.0) : 1.0;
    return low * high;
}

/** Energy of a decaying sine of unit amplitude, t60 seconds, at the response's rate. */
double modeEnergy (double t60) { return 0.5 * irRate * t60 / (2.0 * ln1000); }

double energyOf (const std::vector<double>& x)
{
    double sum = 0.0;
    for (auto s : x)
        sum += s * s;
    return sum;
}

/** The diffuse sound: independent noise in third-octave bands, each swelling and then dying at
    its own rate, with the band's share of the energy spectrum. */
std::vector<double> renderDiffuse (const Voicing& v, juce::int64 seed)
{
    std::vector<double> out ((size_t) v.frames, 0.0), bandSignal ((size_t) v.frames);
    Noise noise (seed);

    for (double centre = 31.5; centre < 17000.0; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        std::fill (bandSignal.begin(), bandSignal.end(), 0.0);
        const auto build = v.buildMs * 0.001 * noise.between (0.7, 1.3) * (centre < 500.0 ? 1.5 : 1.0);
        addDecayingNoiseBand (bandSignal, v.onset, centre, 4.3, 1.0, build, t60At (v, centre), irRate, noise);

        const auto target = energyDensity (v, centre) * centre * 0.2316;
        const auto gain = std::sqrt (target / std::max (1.0e-30, energyOf (bandSignal)));
        for (size_t n = 0; n < out.size(); ++n)
            out[n] += bandSignal[n] * gain;
    }
    return out;
}

/** One partial of the body or of a string: where it rings, how long and how strongly. */
struct Partial
{
    double freq, t60, energy, attack;
};

/** The body's modes from 60 Hz to 14 kHz. They lie closer together the longer they ring, so that
    every band holds enough of them for none to stand out alone. */
std::vector<Partial> bodyModes (const Voicing& v, Noise& shared)
{
    std::vector<Partial> modes;
    for (auto f = 60.0; f < 14000.0;)
    {
        const auto perHertz = v.modeDensity * t60At (v, f);
        modes.push_back ({ f, t60At (v, f) * shared.between (0.7, 1.2), energyDensity (v, f) / perHertz * std::pow (10.0, shared.gaussian() * 2.0 / 10.0),
                           v.buildMs * 0.001 * shared.between (0.2, 0.8) });
        f += shared.between (0.4, 1.6) / perHertz;
    }
    return modes;
}

/** Strings on every semitone from E1 to C6, each a little off the equal-tempered pitch, with
    slightly stretched partials that ring longer than the body. */
std::vector<Partial> strings (const Voicing& v, Noise& shared)
{
    std::vector<Partial> partials;
    for (int note = 28; note <= 84; ++note)
    {
        const auto fundamental = 440.0 * std::pow (2.0, (note - 69 + shared.between (-0.3, 0.3)) / 12.0);
        const auto stretch = shared.between (0.0001, 0.0006);
        for (int k = 1; k <= 40; ++k)
        {
            const auto f = fundamental * k * std::sqrt (1.0 + stretch * k * k);
            if (f > 11000.0)
                break;
            const auto level = energyDensity (v, f) * f / std::pow ((double) k, 0.6) * std::pow (10.0, shared.gaussian() * 2.0 / 10.0);
            // Two planes of vibration a fraction of a hertz apart: the partial breathes as it dies.
            const auto split = shared.between (0.05, 0.3);
            const auto t60 = 1.3 * t60At (v, f) * shared.between (0.8, 1.2);
            const auto attack = v.buildMs * 0.001 * shared.between (0.5, 1.5);
            partials.push_back ({ f - split * 0.5, t60, level * 0.5, attack });
            partials.push_back ({ f + split * 0.5, t60 * shared.between (0.7, 1.0), level * 0.5, attack });
        }
    }
    return partials;
}

/** What one microphone hears of a set of partials: each with its own strength and phase. */
std::vector<double> renderPartials (const Voicing& v, const std::vector<Partial>& partials, Noise& pickup)
{
    std::vector<double> out ((size_t) v.frames, 0.0);
    for (auto& p : partials)
    {
        const auto amplitude = std::sqrt (p.energy / modeEnergy (p.t60)) * std::pow (10.0, pickup.gaussian() * 2.0 / 20.0);
        addMode (out, v.onset, p.freq, amplitude, p.t60, irRate, p.attack, pickup.between (0.0, twoPi));
    }
    return out;
}

void addScaled (std::vector<double>& out, const std::vector<double>& part, double share)
{
    const auto gain = std::sqrt (share / std::max (1.0e-30, energyOf (part)));
    for (size_t n = 0; n < out.size(); ++n)
        out[n] += part[n] * gain;
}

/** One microphone's whole response, before the stereo image is made. */
std::vector<double> renderPickup (const Voicing& v, const std::vector<Partial>& modes, const std::vector<Partial>& stringPartials, int which)
{
    Noise pickup (v.seed * 31 + which + 1);
    std::vector<double> out ((size_t) v.frames, 0.0);

    auto body = renderPartials (v, modes, pickup);

    // Early reflections from the walls and floor: delayed, duller copies of the body.
    if (v.reflections > 0)
    {
        std::vector<double> dull (body.size());
        double state = 0.0;
        const auto coeff = std::exp (-twoPi * 3500.0 / irRate);
        for (size_t n = 0; n < body.size(); ++n)
            dull[n] = state = (1.0 - coeff) * body[n] + coeff * state;

        for (int r = 0; r < v.reflections; ++r)
        {
            const auto ms = 2.0 + (v.reflectionMs - 2.0) * pickup.uniform();
            const auto delay = (size_t) (ms * 0.001 * irRate);
            const auto gain = v.reflectionLevel * std::pow (2.0 / ms, 0.5) * pickup.sign();
            for (size_t n = delay; n < body.size(); ++n)
                body[n] += gain * dull[n - delay];
        }
    }

    addScaled (out, body, v.modeShare);
    if (v.stringShare > 0.0)
        addScaled (out, renderPartials (v, stringPartials, pickup), v.stringShare);
    addScaled (out, renderDiffuse (v, v.seed * 977 + which * 13 + 5), 1.0 - v.modeShare - v.stringShare);
    return out;
}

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

/** One signal as a listener hears it in a mix: the plug-in scales every response to the same
    energy, so the weight is that scale. */
struct Heard
{
    std::vector<double>* signal;
    double weight;
};

/** Lowers every narrow peak of each mix's spectrum to at most maxRiseDb above the mean of the
    third octave around it, as an equaliser would tame single ringing resonances; every signal of
    a mix gets the same correction, so that the mix and each signal alone are tamed alike. The
    peaks are found as the plug-in plays the responses, faded in over their first hundredth, where
    the long resonances stand out most. Only a few bins change, so each response keeps its shape
    in time. */
void tamePeaks (const std::vector<std::vector<Heard>>& mixes, double maxRiseDb)
{
    size_t longest = 0;
    for (auto& mix : mixes)
        for (auto& h : mix)
            longest = std::max (longest, h.signal->size());

    const auto size = (int) juce::nextPowerOfTwo ((int) (longest + longest / 4));
    const auto numBins = (size_t) size / 2 + 1;
    std::vector<double> time ((size_t) size, 0.0);
    std::vector<fftw_complex> bins (numBins), sum (numBins);
    std::unique_lock<std::mutex> planning (fftwPlannerLock());
    auto forward = fftw_plan_dft_r2c_1d (size, time.data(), bins.data(), FFTW_ESTIMATE);
    auto inverse = fftw_plan_dft_c2r_1d (size, bins.data(), time.data(), FFTW_ESTIMATE);
    planning.unlock();
    const auto power = [] (const fftw_complex& c)
    { return c[0] * c[0] + c[1] * c[1]; };

    std::vector<double> gains (numBins, 1.0), cumulative (numBins + 1, 0.0);
    const auto limit = std::pow (10.0, maxRiseDb / 10.0);

    for (auto& mix : mixes)
    {
        for (auto& c : sum)
            c[0] = c[1] = 0.0;
        for (auto& h : mix)
        {
            const auto& x = *h.signal;
            const auto fadeLength = (double) x.size() * 0.01;
            std::fill (time.begin(), time.end(), 0.0);
            for (size_t n = 0; n < x.size(); ++n)
                time[n] = x[n] * std::min (1.0, (double) n / fadeLength);
            fftw_execute (forward);
            for (size_t k = 0; k < numBins; ++k)
                for (int part = 0; part < 2; ++part)
                    sum[k][part] += h.weight * bins[k][part];
        }

        for (size_t k = 0; k < numBins; ++k)
            cumulative[k + 1] = cumulative[k] + power (sum[k]);

        for (size_t k = 16; k < numBins; ++k)
        {
            const auto a = (size_t) std::floor ((double) k * std::pow (2.0, -1.0 / 6.0));
            const auto b = std::min (numBins, (size_t) std::ceil ((double) k * std::pow (2.0, 1.0 / 6.0)) + 1);
            const auto mean = (cumulative[b] - cumulative[a]) / (double) (b - a);
            if (power (sum[k]) > mean * limit)
                gains[k] = std::min (gains[k], std::sqrt (mean * limit / power (sum[k])));
        }
    }

    // Smoothed across neighbouring bins (in dB, with a Gaussian of four bins), the correction is
    // a short filter in time: nothing leaks ahead of the onset or lingers after the decay.
    std::vector<double> logGains (numBins), weights;
    for (int j = -12; j <= 12; ++j)
        weights.push_back (std::exp (-0.5 * j * j / 16.0));
    for (size_t k = 0; k < numBins; ++k)
    {
        double sumLog = 0.0, sumWeights = 0.0;
        for (int j = -12; j <= 12; ++j)
            if (k + (size_t) j < numBins)
            {
                sumLog += weights[(size_t) (j + 12)] * std::log (gains[k + (size_t) j]);
                sumWeights += weights[(size_t) (j + 12)];
            }
        logGains[k] = std::exp (sumLog / sumWeights);
    }
    gains.swap (logGains);

    std::vector<std::vector<double>*> done;
    for (auto& mix : mixes)
        for (auto& h : mix)
        {
            if (std::find (done.begin(), done.end(), h.signal) != done.end())
                continue;
            done.push_back (h.signal);

            auto& x = *h.signal;
            std::fill (time.begin(), time.end(), 0.0);
            std::copy (x.begin(), x.end(), time.begin());
            fftw_execute (forward);
            for (size_t k = 0; k < numBins; ++k)
                for (int part = 0; part < 2; ++part)
                    bins[k][part] *= gains[k];
            fftw_execute (inverse);
            for (size_t n = 0; n < x.size(); ++n)
                x[n] = time[n] / size;
        }

    const std::lock_guard<std::mutex> destroying (fftwPlannerLock());
    fftw_destroy_plan (forward);
    fftw_destroy_plan (inverse);
}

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

/** The response of one recording, each channel tamed alone, both equally loud. */
Channels renderRecording (const Voicing& v)
{
    Noise shared (v.seed);
    const auto modes = bodyModes (v, shared);
    const auto stringPartials = v.stringShare > 0.0 ? strings (v, shared) : std::vector<Partial>();

    Channels channels;
    auto mid = renderPickup (v, modes, stringPartials, 0);

    if (v.channels == 1)
    {
        channels.push_back (std::move (mid));
    }
    else
    {
        // A coincident pair: one sound in the bass, two ever more different ones above sideHz.
        auto side = renderPickup (v, modes, stringPartials, 1);
        highPass (side, v.sideHz);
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
        for (size_t n = (size_t) v.onset; n < out.size(); ++n)
            out[n] = dcBlock.process (out[n]);

        tamePeaks ({ { { &out, 1.0 } } }, 8.0);
    }

    balanceChannels (channels);
    return channels;
}

/** The finished file: silent before the onset, a gentle fade into digital silence over the last 300 ms, both channels
    equally loud, the louder one at the target energy and the peak below full scale. */
juce::AudioBuffer<float> finish (const Voicing& v, Channels& channels)
{
    for (auto& out : channels)
    {
        // Silence before the onset, whatever the equaliser spread there.
        std::fill (out.begin(), out.begin() + v.onset, 0.0);

        const auto fade = (int) (0.3 * irRate);
        for (int n = 0; n < fade; ++n)
            out[out.size() - 1 - (size_t) n] *= 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * n / fade);
    }
    balanceChannels (channels);

    juce::AudioBuffer<float> ir (v.channels, v.frames);
    const auto gain = v.targetNorm / std::max (1.0e-12, std::sqrt (louderEnergy (channels)));
    for (int ch = 0; ch < v.channels; ++ch)
        toChannel (channels[(size_t) ch], ir, ch, gain);

    const auto peak = peakOf (ir);
    if (peak > 0.95)
        ir.applyGain ((float) (0.95 / peak));

    return ir;
}

// clang-format off
const Voicing voicings[] = {
    //  file                  frames  ch  seed  t60 low mid  high  build shelfHz dB/oct modes strings density refl reflMs reflLvl sideHz norm onset
    { "ir_mono_lo.flac",      530831, 1, 2101, 2.6,  2.0,  1.3,  22.0, 1500.0, -4.5,  0.45, 0.0,    0.3,      0,   0.0,   0.0,    0.0,   6.0, 7 },
    { "ir_mono_hi.flac",      620779, 1, 2102, 2.8,  2.2,  1.6,  12.0, 2500.0, -3.0,  0.45, 0.0,    0.3,      0,   0.0,   0.0,    0.0,   6.0, 5 },
    { "ir_stereo_lo.flac",    612459, 2, 2201, 3.2,  2.5,  1.5,  28.0, 1500.0, -4.5,  0.25, 0.0,    0.3,      10,  40.0,  0.35,   450.0, 6.0, 8 },
    { "ir_stereo_hi.flac",    611336, 2, 2202, 3.4,  2.7,  1.8,  16.0, 2500.0, -3.0,  0.25, 0.0,    0.3,      10,  40.0,  0.4,    450.0, 6.0, 6 },
    { "ir_resonate_lo.flac",  619901, 2, 2301, 4.8,  3.4,  1.6,  25.0, 1500.0, -4.5,  0.2,  0.4,    0.3,      0,   0.0,   0.0,    250.0, 6.0, 8 },
    { "ir_resonate_hi.flac",  720000, 2, 2302, 5.2,  3.8,  2.0,  14.0, 2500.0, -3.0,  0.2,  0.4,    0.3,      0,   0.0,   0.0,    250.0, 6.0, 6 },
};
// clang-format on
} // namespace

void makeImpulseResponses (Output& out)
{
    // The three paths of one set sound together: their sum is tamed as a whole, per channel (the
    // mono path feeds both).
    const auto makeSet = [&out] (int set)
    {
        const Voicing* paths[3] = { &voicings[set], &voicings[2 + set], &voicings[4 + set] };
        Channels recordings[3];
        std::vector<std::thread> workers;
        for (int p = 0; p < 3; ++p)
            workers.emplace_back ([&recordings, &paths, p]
                                  { recordings[p] = renderRecording (*paths[p]); });
        for (auto& w : workers)
            w.join();

        std::vector<std::vector<Heard>> mixes (2);
        for (int ch = 0; ch < 2; ++ch)
            for (auto& r : recordings)
                mixes[(size_t) ch].push_back ({ &r[(size_t) std::min (ch, (int) r.size() - 1)], 1.0 / std::sqrt (louderEnergy (r)) });
        tamePeaks (mixes, 8.0);

        for (int p = 0; p < 3; ++p)
            out.flac (paths[p]->file, finish (*paths[p], recordings[p]), irRate, 24);
    };

    std::thread low (makeSet, 0), high (makeSet, 1);
    low.join();
    high.join();
}
} // namespace maker
