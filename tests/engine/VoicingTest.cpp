// How the embedded impulse responses sound through the whole processor at the defaults, 48 kHz:
// levels, narrow-band gains, the paths' balance, brightness and the stereo image, and for each
// path the decay per octave (Schroeder), its resonances, partials, colour and what a kick leaves
// behind, each measured here with FFTW and filters of the test's own on what the processor puts
// out. The test also draws a spectrogram of each set's wet response into the build tree
// (voicing/), for listening with the eyes.
#include "engine/QuelvoAudioProcessor.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorProbe.h"
#include "support/Spectra.h"

#include <iostream>
#include <map>

namespace
{
using namespace quelvo::test;

constexpr double voicingRate = 48000.0;
constexpr int voicingBlock = 512;
constexpr double wetScale = 0.98 * 0.25; // the path mix at the default levels

struct Rise
{
    double decibels, frequency;
};

/** The highest rise of one bin's power above the mean power of the third octave around it. */
Rise largestNarrowBandRise (const Spectrum& s, double rate, double low, double high)
{
    const auto size = (double) (s.size() - 1) * 2.0;
    std::vector<double> cumulative (s.size() + 1, 0.0);
    for (size_t k = 0; k < s.size(); ++k)
        cumulative[k + 1] = cumulative[k] + std::norm (s[k]);

    Rise worst { -1000.0, 0.0 };
    for (auto k = (size_t) std::ceil (low * size / rate); k < s.size() && (double) k * rate / size <= high; ++k)
    {
        const auto a = (size_t) std::floor ((double) k * std::pow (2.0, -1.0 / 6.0));
        const auto b = std::min (s.size(), (size_t) std::ceil ((double) k * std::pow (2.0, 1.0 / 6.0)) + 1);
        const auto mean = (cumulative[b] - cumulative[a]) / (double) (b - a);
        const auto rise = decibels (std::norm (s[k]) / mean);
        if (rise > worst.decibels)
            worst = { rise, (double) k * rate / size };
    }
    return worst;
}

/** A plucked string (Karplus-Strong with a pick's burst and the usual two-point loop filter) playing a
    phrase, mono; the same phrase at the same level for every measurement. */
std::vector<double> pluckedPhrase (double rate, double seconds)
{
    std::vector<double> out ((size_t) (rate * seconds), 0.0);
    juce::Random random (2718);
    const double notes[] = { 196.0, 246.94, 293.66, 392.0, 329.63, 220.0 };
    const auto noteLength = (size_t) (rate * seconds / 6.0);

    for (size_t n = 0; n < 6; ++n)
    {
        // A pick rather than a hammer: the burst that starts the string is a little dull.
        std::vector<double> loop ((size_t) std::round (rate / notes[n]));
        double smooth = 0.0;
        for (auto& v : loop)
            v = smooth = 0.5 * smooth + 0.5 * (random.nextDouble() * 2.0 - 1.0);
        double previous = 0.0;
        for (size_t i = 0; i < noteLength; ++i)
        {
            auto& v = loop[i % loop.size()];
            const auto current = v;
            v = 0.998 * (0.5 * current + 0.5 * previous);
            previous = current;
            out[n * noteLength + i] = current * 0.3;
        }
    }
    return out;
}

/** A band-limited sawtooth with its peak at the given level. */
std::vector<double> saw (double frequency, double peak, double rate, double seconds)
{
    std::vector<double> out ((size_t) (rate * seconds), 0.0);
    for (int h = 1; frequency * h < rate * 0.45; ++h)
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += std::sin (juce::MathConstants<double>::twoPi * frequency * h * (double) i / rate) / h;

    double largest = 0.0;
    for (auto v : out)
        largest = std::max (largest, std::abs (v));
    for (auto& v : out)
        v *= peak / largest;
    return out;
}

/** The processor at the defaults, 48 kHz, with the engines loaded and every ramp settled. */
struct Voiced
{
    explicit Voiced (bool highSet = false)
    {
        processor.setPlayConfigDetails (2, 2, voicingRate, voicingBlock);
        processor.prepareToPlay (voicingRate, voicingBlock);
        if (highSet)
            set (processor, "Dynamic", 1.0f);
        settle (processor);
    }

    /** Only the given paths (Mono 0, Stereo 1, Resonate 2) sound; the ramps settle. */
    void usePaths (std::initializer_list<int> paths)
    {
        const char* ids[] = { "MonoEnable", "StereoEnable", "ResonateEnable" };
        for (int p = 0; p < 3; ++p)
            set (processor, ids[p], std::find (paths.begin(), paths.end(), p) != paths.end() ? 1.0f : 0.0f);
        run (std::vector<double> ((size_t) (0.1 * voicingRate), 0.0));
    }

    /** Clears what the paths still hold of earlier input, once the filters before them have
        fallen silent. */
    void silenceTails()
    {
        run (std::vector<double> ((size_t) (0.2 * voicingRate), 0.0));
        processor.reset();
        run (std::vector<double> ((size_t) voicingBlock, 0.0));
    }

    /** Runs a mono input through the processor; the outputs of both channels. */
    std::array<std::vector<double>, 2> run (const std::vector<double>& input)
    {
        juce::AudioBuffer<float> audio (2, (int) input.size());
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < input.size(); ++i)
                audio.setSample (ch, (int) i, (float) input[i]);

        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += voicingBlock)
        {
            juce::AudioBuffer<float> section (audio.getArrayOfWritePointers(), 2, start, juce::jmin (voicingBlock, audio.getNumSamples() - start));
            processor.processBlock (section, midi);
        }

        std::array<std::vector<double>, 2> out;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < input.size(); ++i)
                out[(size_t) ch].push_back (audio.getSample (ch, (int) i));
        return out;
    }

    /** The wet part alone: the output less the dry input, which the defaults pass at unity. */
    std::array<std::vector<double>, 2> wet (const std::vector<double>& input)
    {
        auto out = run (input);
        for (auto& channel : out)
            for (size_t i = 0; i < input.size(); ++i)
                channel[i] -= input[i];
        return out;
    }

    /** The wet response to a unit impulse, seconds long. */
    std::array<std::vector<double>, 2> wetImpulseResponse (double seconds)
    {
        silenceTails();
        std::vector<double> impulse ((size_t) (seconds * voicingRate), 0.0);
        impulse[0] = 1.0;
        return wet (impulse);
    }

    QuelvoAudioProcessor processor;
};

/** A spectrogram of the first 6.4 s of each response (log frequency 30 Hz..20 kHz upwards with
    grey lines at 100 Hz, 1 kHz and 10 kHz, time to the right with a tick every second, 0 to -90 dB of the loudest cell
    from red through green to black), stacked. */
void drawSpectrogram (const std::vector<std::vector<double>>& responses, const juce::File& file)
{
    constexpr int width = 600, rows = 200, hop = 512, size = 4096;
    juce::Image image (juce::Image::RGB, width, rows * (int) responses.size(), true);

    for (size_t r = 0; r < responses.size(); ++r)
    {
        const auto& x = responses[r];
        const auto columns = std::min (width, (int) (x.size() / hop));
        std::vector<std::vector<double>> cells ((size_t) columns, std::vector<double> (rows, 0.0));
        double loudest = 1.0e-30;

        for (int c = 0; c < columns; ++c)
        {
            std::vector<double> frame ((size_t) size, 0.0);
            for (int i = 0; i < size && (size_t) (c * hop + i) < x.size(); ++i)
                frame[(size_t) i] = x[(size_t) (c * hop + i)] * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
            const auto s = spectrumOf (frame, size);
            for (int row = 0; row < rows; ++row)
            {
                const auto f0 = 30.0 * std::pow (20000.0 / 30.0, (double) row / rows), f1 = 30.0 * std::pow (20000.0 / 30.0, (double) (row + 1) / rows);
                double sum = 0.0;
                int count = 0;
                for (auto k = (size_t) (f0 * size / voicingRate); k <= (size_t) (f1 * size / voicingRate) && k < s.size(); ++k, ++count)
                    sum += std::norm (s[k]);
                cells[(size_t) c][(size_t) row] = sum / std::max (1, count);
                loudest = std::max (loudest, cells[(size_t) c][(size_t) row]);
            }
        }

        for (int c = 0; c < columns; ++c)
            for (int row = 0; row < rows; ++row)
            {
                const auto db = decibels (cells[(size_t) c][(size_t) row] / loudest);
                const auto level = (float) juce::jlimit (0.0, 1.0, 1.0 + db / 90.0);
                image.setPixelAt (c, (int) r * rows + rows - 1 - row, juce::Colour::fromHSV (0.7f - 0.7f * level, 0.8f, level, 1.0f));
            }

        // A grey line at 100 Hz, 1 kHz and 10 kHz, a tick every second.
        for (auto hz : { 100.0, 1000.0, 10000.0 })
        {
            const auto row = (int) std::round (rows * std::log (hz / 30.0) / std::log (20000.0 / 30.0));
            for (int c = 0; c < width; c += 2)
                image.setPixelAt (c, (int) r * rows + rows - 1 - row, juce::Colours::grey);
        }
        for (int second = 1; second * voicingRate / hop < width; ++second)
            for (int y = 0; y < 6; ++y)
                image.setPixelAt ((int) (second * voicingRate / hop), (int) r * rows + rows - 1 - y, juce::Colours::white);
    }

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

const char* const pathNames[] = { "Mono", "Stereo", "Resonate" };
const char* const setNames[] = { "Lo", "Hi" };

/** The signal through a third-order Butterworth octave band-pass around centre, applied to its
    spectrum (zero phase, zero-padded so that nothing wraps around). */
std::vector<double> octaveBand (const std::vector<double>& x, double centre, double rate)
{
    const auto q = 1.0 / (std::sqrt (2.0) - 1.0 / std::sqrt (2.0));
    return shaped (x, 2 * (int) juce::nextPowerOfTwo ((int) x.size()), rate, [centre, q] (double frequency)
                   {
                       const auto f = std::max (1.0e-3, frequency);
                       return 1.0 / std::sqrt (1.0 + std::pow (q * (f / centre - centre / f), 6.0)); });
}

struct Decay
{
    double t30, edt;
};

/** Schroeder's backward-integrated decay of a band's power (summed over the channels) from where
    it first comes within 20 dB of its loudest sample: T30 from the fit between -5 and -35 dB, EDT from 0 to -10 dB. */
Decay schroederDecay (const std::vector<double>& power, double rate)
{
    const auto loudest = *std::max_element (power.begin(), power.end());
    size_t onset = 0;
    while (onset < power.size() && power[onset] < loudest * 0.01)
        ++onset;

    std::vector<double> level (power.size() - onset);
    double remaining = 0.0;
    for (auto i = power.size(); i-- > onset;)
        level[i - onset] = remaining += power[i];
    const auto total = level[0];
    for (auto& l : level)
        l = decibels (l / total);

    // The least-squares slope of the curve between two levels, as a 60 dB decay time.
    const auto fit = [&level, rate] (double from, double to)
    {
        double n = 0.0, st = 0.0, sl = 0.0, stt = 0.0, stl = 0.0;
        for (size_t i = 0; i < level.size() && level[i] >= to; ++i)
            if (level[i] <= from)
            {
                const auto t = (double) i / rate;
                n += 1.0;
                st += t;
                sl += level[i];
                stt += t * t;
                stl += t * level[i];
            }
        const auto slope = (n * stl - st * sl) / (n * stt - st * st);
        return n > 2.0 && slope < 0.0 ? -60.0 / slope : 0.0;
    };
    return { fit (-5.0, -35.0), fit (0.0, -10.0) };
}

/** Mean power per bin over the fraction of an octave around each bin, from a running sum. */
struct SmoothedPower
{
    explicit SmoothedPower (const Spectrum& s)
        : cumulative (s.size() + 1, 0.0)
    {
        for (size_t k = 0; k < s.size(); ++k)
            cumulative[k + 1] = cumulative[k] + std::norm (s[k]);
    }

    double around (size_t k, double octaves) const
    {
        const auto bins = cumulative.size() - 1;
        const auto a = std::min (bins - 1, (size_t) std::floor ((double) k * std::pow (2.0, -octaves / 2.0)));
        const auto b = std::min (bins, std::max (a + 1, (size_t) std::ceil ((double) k * std::pow (2.0, octaves / 2.0)) + 1));
        return (cumulative[b] - cumulative[a]) / (double) (b - a);
    }

    double between (double low, double high, double binHz) const
    {
        const auto a = std::min (cumulative.size() - 1, (size_t) std::ceil (low / binHz));
        const auto b = std::min (cumulative.size() - 1, (size_t) std::ceil (high / binHz));
        return cumulative[b] - cumulative[a];
    }

    std::vector<double> cumulative;
};

constexpr int spectrumSize = 1 << 20;

/** The largest rise of the response smoothed to fraction octaves over the response smoothed to a
    third octave, between low and high. */
Rise largestSmoothedRise (const std::vector<double>& x, double fraction, double low, double high)
{
    const SmoothedPower power (spectrumOf (x, spectrumSize));
    const auto binHz = voicingRate / spectrumSize;
    Rise worst { -1000.0, 0.0 };
    for (auto k = (size_t) std::ceil (low / binHz); (double) k * binHz <= high; ++k)
    {
        const auto rise = decibels (power.around (k, fraction) / power.around (k, 1.0 / 3.0));
        if (rise > worst.decibels)
            worst = { rise, (double) k * binHz };
    }
    return worst;
}

/** The decay of both channels in the octave band around centre. */
Decay octaveDecay (const std::array<std::vector<double>, 2>& response, double centre)
{
    std::vector<double> power (response[0].size(), 0.0);
    for (auto& channel : response)
    {
        const auto y = octaveBand (channel, centre, voicingRate);
        for (size_t i = 0; i < y.size(); ++i)
            power[i] += y[i] * y[i];
    }
    return schroederDecay (power, voicingRate);
}

/** The wet response of each path alone and of all three together, per set, at the defaults with
    Dry off: made once, measured by every test below. */
struct WetResponses
{
    static constexpr double seconds = 15.5; // past the end of the longest response

    WetResponses()
    {
        for (int s = 0; s < 2; ++s)
        {
            Voiced v (s == 1);
            set (v.processor, "Dry", 0.0f);
            for (int p = 0; p <= 3; ++p)
            {
                if (p < 3)
                    v.usePaths ({ p });
                else
                    v.usePaths ({ 0, 1, 2 });
                v.silenceTails();
                std::vector<double> impulse ((size_t) (seconds * voicingRate), 0.0);
                impulse[0] = 1.0;
                responses[(size_t) s][(size_t) p] = v.run (impulse);
            }
        }
    }

    /** Path 0..2, or 3 for the three together. */
    const std::array<std::vector<double>, 2>& of (int set, int path) const { return responses[(size_t) set][(size_t) path]; }

    std::array<std::array<std::array<std::vector<double>, 2>, 4>, 2> responses;
};

const WetResponses& wetResponses()
{
    static const WetResponses made;
    return made;
}

/** The energy of x in each third octave from 100 Hz to 8 kHz, in dB. */
std::vector<double> thirdOctaveLevels (const std::vector<double>& x)
{
    const SmoothedPower power (spectrumOf (x, spectrumSize));
    std::vector<double> levels;
    for (int b = 0; b <= 19; ++b)
    {
        const auto centre = 100.0 * std::pow (2.0, b / 3.0);
        levels.push_back (decibels (power.between (centre * std::pow (2.0, -1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0), voicingRate / spectrumSize)));
    }
    return levels;
}
} // namespace

TEST (Voicing, TheDefaultsKeepLevelsFlatAndBalanced)
{
    for (int set = 0; set < 2; ++set)
    {
        SCOPED_TRACE (setNames[set]);
        Voiced v (set == 1);

        // A -7 dBFS sawtooth on A2 leaves at or below full scale.
        const auto sawOut = v.run (saw (110.0, std::pow (10.0, -7.0 / 20.0), voicingRate, 3.0));
        double sawPeak = 0.0;
        for (auto& channel : sawOut)
            for (auto value : channel)
                sawPeak = std::max (sawPeak, std::abs (value));
        std::cout << "saw peak " << 20.0 * std::log10 (sawPeak) << " dBFS\n";
        EXPECT_LE (sawPeak, 1.0);

        // No narrow band of the wet sum, smoothed to 1/24 octave, stands more than 12 dB above its
        // third octave (the strings' single partials do, as they should).
        const auto response = v.wetImpulseResponse (11.0);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto rise = largestSmoothedRise (response[(size_t) ch], 1.0 / 24.0, 30.0, 18000.0);
            std::cout << "wet sum, channel " << ch << ": largest rise at 1/24 octave " << rise.decibels << " dB at " << rise.frequency << " Hz\n";
            EXPECT_LE (rise.decibels, 12.0) << "channel " << ch;
        }

        const auto whole = brightnessOf (response[0], voicingRate);
        std::cout << "wet response centroid " << whole.centroid << " Hz, " << whole.above4k * 100.0 << " % above 4 kHz\n";

        // The three paths within 3 dB of each other for the same plucked phrase.
        const auto phrase = pluckedPhrase (voicingRate, 3.0);
        double levels[3] = {};
        for (int p = 0; p < 3; ++p)
        {
            v.usePaths ({ p });
            v.silenceTails();
            auto phraseWithTail = phrase;
            phraseWithTail.resize (phrase.size() + (size_t) voicingRate, 0.0);
            const auto out = v.wet (phraseWithTail);
            levels[p] = decibels ((energy (out[0]) + energy (out[1])) / 2.0 / (double) out[0].size());
            std::cout << pathNames[p] << ": wet level " << levels[p] << " dB\n";
        }
        const auto [lowest, highest] = std::minmax_element (std::begin (levels), std::end (levels));
        EXPECT_LE (*highest - *lowest, 3.0);

        // "Stereo" keeps its bass in phase and centred and opens up above 1 kHz.
        v.usePaths ({ 1 });
        const auto stereo = v.wetImpulseResponse (6.0);
        const auto lowLeft = band (stereo[0], 63.0, 250.0, voicingRate), lowRight = band (stereo[1], 63.0, 250.0, voicingRate);
        const auto highCorrelation = correlation (band (stereo[0], 1000.0, 20000.0, voicingRate), band (stereo[1], 1000.0, 20000.0, voicingRate));
        const auto lowBalance = decibels (energy (lowLeft) / energy (lowRight));
        const auto balance = decibels (energy (stereo[0]) / energy (stereo[1]));
        std::cout << "Stereo: low-band correlation " << correlation (lowLeft, lowRight) << ", above 1 kHz " << highCorrelation
                  << ", left/right " << balance << " dB (low band " << lowBalance << " dB)\n";
        EXPECT_GE (correlation (lowLeft, lowRight), 0.6);
        EXPECT_LE (std::abs (lowBalance), 0.5);
        EXPECT_LE (std::abs (balance), 0.5);
        EXPECT_LE (std::abs (highCorrelation), 0.3);
    }
}

TEST (Voicing, EachPathKeepsItsAttackAndAPluckedStringSoundsBright)
{
    const auto folder = juce::File (QUELVO_VOICING_DIR);
    double centroids[2] = {};

    for (int set = 0; set < 2; ++set)
    {
        SCOPED_TRACE (set == 0 ? "Lo" : "Hi");
        Voiced v (set == 1);

        // The render fades each response in over its first hundredth; it may cost 3 dB at most.
        for (int p = 0; p < 3; ++p)
        {
            auto& engine = ProcessorProbe (v.processor).engine (p, set);
            const auto& source = engine.getSourceImpulse();
            const auto& rendered = engine.getRenderedImpulse();
            ASSERT_EQ (rendered.getNumSamples(), source.getNumSamples()); // 48 kHz: no resampling
            double before = 0.0, after = 0.0, first = 0.0;
            for (int ch = 0; ch < source.getNumChannels(); ++ch)
                for (int i = 0; i < source.getNumSamples(); ++i)
                {
                    before += (double) source.getSample (ch, i) * source.getSample (ch, i);
                    after += (double) rendered.getSample (ch, i) * rendered.getSample (ch, i);
                    first += i < source.getNumSamples() / 100 ? (double) source.getSample (ch, i) * source.getSample (ch, i) : 0.0;
                }
            const auto loss = decibels (before / after);
            std::cout << (set == 0 ? "Lo " : "Hi ") << pathNames[p] << ": " << first / before * 100.0 << " % of the energy in the first 1 %, fade-in costs " << loss << " dB\n";
            EXPECT_LE (loss, 3.0) << pathNames[p];
        }

        v.usePaths ({ 0, 1, 2 });
        auto phrase = pluckedPhrase (voicingRate, 3.0);
        const auto dry = brightnessOf (phrase, voicingRate);
        phrase.resize (phrase.size() + (size_t) voicingRate, 0.0);
        v.silenceTails();
        const auto out = v.wet (phrase);
        const auto b = brightnessOf (out[0], voicingRate);
        centroids[set] = b.centroid;
        std::cout << (set == 0 ? "Lo" : "Hi") << " plucked string: dry centroid " << dry.centroid << " Hz, " << dry.above4k * 100.0 << " % above 4 kHz; wet centroid " << b.centroid << " Hz, "
                  << b.above4k * 100.0 << " % above 4 kHz\n";
        EXPECT_GE (b.centroid, 600.0);
        EXPECT_GE (b.above4k, 0.01);

        // Each path's wet response on its own, for the record: its narrowest peak, its decay per
        // octave, its colour and its stereo image, and a picture of its left channel for the eye.
        std::vector<std::vector<double>> responses;
        for (int p = 0; p < 3; ++p)
        {
            v.usePaths ({ p });
            const auto response = v.wetImpulseResponse (12.0);
            responses.push_back (response[0]);
            const auto rise = largestNarrowBandRise (spectrumOf (response[0], 1 << 19), voicingRate, 30.0, 18000.0);
            const auto colour = brightnessOf (response[0], voicingRate);
            std::cout << "  " << pathNames[p] << " alone: largest narrow-band rise " << rise.decibels << " dB at " << rise.frequency << " Hz; centroid "
                      << colour.centroid << " Hz; correlation 63-250 Hz "
                      << correlation (band (response[0], 63.0, 250.0, voicingRate), band (response[1], 63.0, 250.0, voicingRate))
                      << "; T60 per octave from 125 Hz:";
            for (auto centre : { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
                std::cout << " " << decayTime (response[0], centre, voicingRate);
            std::cout << " s\n";
        }
        drawSpectrogram (responses, folder.getChildFile (juce::String ("wet-") + (set == 0 ? "lo" : "hi") + ".png"));
    }

    EXPECT_GT (centroids[1], centroids[0]) << "\"Hi\" is the brighter set";
}

TEST (Voicing, TheDecayMeasureReadsKnownDecays)
{
    // Noise dying exponentially at a known rate, 50 ms after its start: what the octave filters
    // and the Schroeder fit read back, from a short body's decay to a long string's, wherever
    // the filter rings for a small part of the decay (bandwidth times decay at least 16).
    for (auto t60 : { 0.15, 0.4, 1.0, 4.0 })
        for (auto centre : { 125.0, 1000.0, 8000.0 })
        {
            if (centre / std::sqrt (2.0) * t60 < 16.0)
                continue;

            juce::Random random (7);
            std::array<std::vector<double>, 2> x;
            x[0].assign ((size_t) (1.5 * t60 * voicingRate + voicingRate), 0.0);
            for (auto i = (size_t) (0.05 * voicingRate); i < x[0].size(); ++i)
                x[0][i] = (random.nextDouble() * 2.0 - 1.0) * std::exp (-6.907755 * ((double) i / voicingRate - 0.05) / t60);
            x[1] = x[0];
            const auto decay = octaveDecay (x, centre);
            EXPECT_NEAR (decay.t30, t60, 0.05 * t60 + 0.02) << t60 << " s at " << centre << " Hz";
            EXPECT_NEAR (decay.edt, t60, 0.1 * t60 + 0.02) << t60 << " s at " << centre << " Hz";
        }
}

TEST (Voicing, EachPathDecaysAsItsKindOfSpaceDoes)
{
    // The wooden body dies within half a second above 500 Hz; the small room rings for about a
    // second and dulls as it dies; the strings ring on for seconds in the middle, not in the bass.
    struct Target
    {
        int path;
        double centre, shortest, longest;
    };
    const Target targets[] = {
        { 0, 125.0, 0.0, 0.8 },
        { 0, 250.0, 0.0, 0.8 },
        { 0, 500.0, 0.0, 0.5 },
        { 0, 1000.0, 0.0, 0.5 },
        { 0, 2000.0, 0.0, 0.5 },
        { 0, 4000.0, 0.0, 0.5 },
        { 0, 8000.0, 0.0, 0.5 },
        { 1, 125.0, 0.0, 1.2 },
        { 1, 250.0, 0.5, 1.2 },
        { 1, 500.0, 0.5, 1.2 },
        { 1, 1000.0, 0.5, 1.2 },
        { 1, 2000.0, 0.5, 1.2 },
        { 1, 4000.0, 0.5, 1.2 },
        { 2, 63.0, 0.0, 1.5 },
        { 2, 125.0, 0.0, 1.5 },
        { 2, 250.0, 3.0, 8.0 },
        { 2, 500.0, 3.0, 8.0 },
        { 2, 1000.0, 3.0, 8.0 },
    };
    const double centres[] = { 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

    const auto& wet = wetResponses();
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 3; ++p)
        {
            std::map<double, Decay> decays;
            std::cout << setNames[s] << " " << pathNames[p] << ": T30";
            for (auto centre : centres)
            {
                decays[centre] = octaveDecay (wet.of (s, p), centre);
                std::cout << " " << centre << " Hz " << decays[centre].t30;
            }
            std::cout << " s; EDT 1 kHz " << decays[1000.0].edt << " s\n";

            for (auto& t : targets)
                if (t.path == p)
                {
                    const auto t30 = decays[t.centre].t30;
                    EXPECT_GT (t30, std::max (t.shortest, 0.0)) << setNames[s] << " " << pathNames[p] << " " << t.centre << " Hz";
                    EXPECT_LE (t30, t.longest) << setNames[s] << " " << pathNames[p] << " " << t.centre << " Hz";
                }

            if (p == 0)
            {
                EXPECT_LE (decays[1000.0].edt, 0.35) << setNames[s] << " Mono's early decay at 1 kHz";
            }
            if (p == 1)
            {
                EXPECT_LE (decays[8000.0].t30 * 1.5, decays[1000.0].t30) << setNames[s] << " Stereo dulls as it dies";
            }
        }
}

TEST (Voicing, MonoHasAFewStrongBodyResonances)
{
    // A peak of the response at 1/48 octave over the response smoothed to a third octave; peaks
    // closer than a twelfth of an octave count as one.
    const auto& wet = wetResponses();
    for (int s = 0; s < 2; ++s)
    {
        const SmoothedPower power (spectrumOf (wet.of (s, 0)[0], spectrumSize));
        const auto binHz = voicingRate / spectrumSize;
        std::vector<std::pair<double, double>> resonances; // frequency, rise in dB
        for (auto k = (size_t) std::ceil (90.0 / binHz); (double) k * binHz <= 600.0; ++k)
        {
            const auto rise = decibels (power.around (k, 1.0 / 48.0) / power.around (k, 1.0 / 3.0));
            const auto f = (double) k * binHz;
            if (rise < 6.0)
                continue;
            if (! resonances.empty() && f < resonances.back().first * std::pow (2.0, 1.0 / 12.0))
                resonances.back() = rise > resonances.back().second ? std::make_pair (f, rise) : resonances.back();
            else
                resonances.emplace_back (f, rise);
        }

        std::cout << setNames[s] << " Mono resonances:";
        int withinRange = 0;
        for (auto& [f, rise] : resonances)
        {
            std::cout << " " << f << " Hz +" << rise << " dB";
            withinRange += rise <= 12.0 ? 1 : 0;
            EXPECT_LE (rise, 12.0) << setNames[s] << " at " << f << " Hz";
        }
        std::cout << "\n";
        EXPECT_GE (withinRange, 3) << setNames[s];
    }
}

TEST (Voicing, StereoKeepsItsBassTogetherAndItsHighsApart)
{
    struct Band
    {
        double low, high, least, most;
    };
    const Band bands[] = {
        { 63.0, 125.0, 0.6, 1.0 },
        { 125.0, 250.0, 0.6, 1.0 },
        { 63.0, 250.0, 0.6, 1.0 },
        { 1000.0, 2000.0, -1.0, 0.3 },
        { 2000.0, 4000.0, -1.0, 0.3 },
        { 4000.0, 8000.0, -1.0, 0.3 },
        { 8000.0, 16000.0, -1.0, 0.3 },
        { 1000.0, 20000.0, -1.0, 0.3 },
    };

    const auto& wet = wetResponses();
    for (int s = 0; s < 2; ++s)
        for (auto& b : bands)
        {
            const auto& r = wet.of (s, 1);
            const auto c = correlation (band (r[0], b.low, b.high, voicingRate), band (r[1], b.low, b.high, voicingRate));
            std::cout << setNames[s] << " Stereo: correlation " << b.low << "-" << b.high << " Hz " << c << "\n";
            EXPECT_GE (c, b.least) << setNames[s] << " " << b.low << " Hz";
            EXPECT_LE (c, b.most) << setNames[s] << " " << b.low << " Hz";
        }
}

TEST (Voicing, ResonateRingsInClearPartialsOfEveryPitchClass)
{
    const auto& wet = wetResponses();
    for (int s = 0; s < 2; ++s)
    {
        const auto& x = wet.of (s, 2)[0];

        // From 0.5 s to 3 s, Hann-windowed: partials stand far above what lies between them.
        const auto from = (size_t) (0.5 * voicingRate), length = (size_t) (2.5 * voicingRate);
        std::vector<double> segment (length);
        for (size_t i = 0; i < length; ++i)
            segment[i] = x[from + i] * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) length));
        const auto size = 1 << 18;
        const auto spectrum = spectrumOf (segment, size);
        std::vector<double> powers;
        for (auto k = (size_t) (125.0 * size / voicingRate); k < (size_t) (2000.0 * size / voicingRate); ++k)
            powers.push_back (std::norm (spectrum[k]));
        std::sort (powers.begin(), powers.end());
        const auto peaky = decibels (powers[(size_t) (0.999 * (double) powers.size())] / powers[powers.size() / 2]);

        // Everything after 0.5 s, gathered per pitch class (semitones from A, within half of one).
        std::vector<double> tail (x.begin() + (long) from, x.end());
        const auto all = spectrumOf (tail, spectrumSize);
        const auto binHz = voicingRate / spectrumSize;
        double pitchClass[12] = {};
        for (auto k = (size_t) (55.0 / binHz); k < (size_t) (2000.0 / binHz); ++k)
            pitchClass[((int) std::lround (12.0 * std::log2 ((double) k * binHz / 440.0)) % 12 + 12) % 12] += std::norm (all[k]);
        const auto [quietest, loudest] = std::minmax_element (std::begin (pitchClass), std::end (pitchClass));
        const auto spread = decibels (*loudest / *quietest);

        std::cout << setNames[s] << " Resonate: 99.9th percentile " << peaky << " dB over the median; pitch classes within " << spread << " dB\n";
        EXPECT_GE (peaky, 25.0) << setNames[s];
        EXPECT_LE (spread, 6.0) << setNames[s];
    }
}

TEST (Voicing, EachPathHasAColourOfItsOwnAndLoIsDarker)
{
    const auto& wet = wetResponses();
    for (int s = 0; s < 2; ++s)
    {
        std::vector<double> levels[3];
        for (int p = 0; p < 3; ++p)
        {
            levels[p] = thirdOctaveLevels (wet.of (s, p)[0]);
            const auto right = thirdOctaveLevels (wet.of (s, p)[1]);
            for (size_t b = 0; b < right.size(); ++b)
                levels[p][b] = 10.0 * std::log10 (0.5 * (std::pow (10.0, levels[p][b] / 10.0) + std::pow (10.0, right[b] / 10.0)));
        }

        for (int p = 0; p < 3; ++p)
        {
            std::cout << setNames[s] << " " << pathNames[p] << " third octaves from 100 Hz (dB):";
            for (auto l : levels[p])
                std::cout << " " << juce::roundToInt (l);
            std::cout << "\n";
        }

        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
            {
                int apart = 0;
                for (size_t band = 0; band < levels[a].size(); ++band)
                    apart += std::abs (levels[a][band] - levels[b][band]) >= 4.0 ? 1 : 0;
                std::cout << setNames[s] << " " << pathNames[a] << " and " << pathNames[b] << ": " << apart << " third octaves 4 dB apart\n";
                EXPECT_GE (apart, 3) << setNames[s] << " " << pathNames[a] << " and " << pathNames[b];
            }
    }

    for (int p = 0; p < 3; ++p)
    {
        const auto lo = brightnessOf (wet.of (0, p)[0], voicingRate).centroid, hi = brightnessOf (wet.of (1, p)[0], voicingRate).centroid;
        std::cout << pathNames[p] << ": centroid Lo " << lo << " Hz, Hi " << hi << " Hz\n";
        EXPECT_LT (lo, hi) << pathNames[p];
    }
}

TEST (Voicing, EveryResponseStaysUnderTheNarrowBandLimitAndDecaysPast100Decibels)
{
    const auto& wet = wetResponses();
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p <= 3; ++p)
        {
            const auto name = juce::String (setNames[s]) + " " + (p < 3 ? pathNames[p] : "all paths");
            for (int ch = 0; ch < 2; ++ch)
            {
                // The sum of the paths is held to it by the level test.
                const auto& x = wet.of (s, p)[(size_t) ch];
                const auto rise = largestSmoothedRise (x, 1.0 / 24.0, 30.0, 18000.0);
                if (p < 3)
                {
                    EXPECT_LE (rise.decibels, 12.0) << name << " channel " << ch << " at " << rise.frequency << " Hz";
                }

                // Each quarter second after the loudest is quieter than the one before, until 100 dB down.
                const auto window = (size_t) (0.25 * voicingRate);
                std::vector<double> levels;
                for (size_t start = 0; start + window <= x.size(); start += window)
                    levels.push_back (decibels (energy (x, start, start + window) / (double) window));
                const auto loudest = std::max_element (levels.begin(), levels.end());
                auto w = loudest + 1;
                for (; w != levels.end() && *(w - 1) > *loudest - 100.0; ++w)
                    EXPECT_LT (*w, *(w - 1) - 1.0) << name << " channel " << ch << ", quarter second " << (w - levels.begin());
                EXPECT_LT (levels.back(), *loudest - 100.0) << name << " channel " << ch;
                if (ch == 0)
                    std::cout << name << ": largest rise at 1/24 octave " << rise.decibels << " dB at " << rise.frequency << " Hz; 100 dB down after "
                              << 0.25 * (double) (w - levels.begin()) << " s\n";
            }
        }
}

TEST (Voicing, AKickLeavesNoBassWash)
{
    // A 50 Hz sine burst of 0.2 s with a click at its start, peaking at -6 dBFS.
    const auto kickEnd = (size_t) (0.2 * voicingRate);
    std::vector<double> kick ((size_t) (3.0 * voicingRate), 0.0);
    juce::Random random (50);
    for (size_t i = 0; i < kickEnd; ++i)
    {
        const auto t = (double) i / voicingRate;
        const auto edges = std::min (1.0, std::min (t, 0.2 - t) / 0.005);
        kick[i] = std::sin (juce::MathConstants<double>::twoPi * 50.0 * t) * edges + (i < 48 ? (random.nextDouble() * 2.0 - 1.0) * (1.0 - (double) i / 48.0) : 0.0);
    }
    double peak = 0.0;
    for (auto v : kick)
        peak = std::max (peak, std::abs (v));
    for (auto& v : kick)
        v *= std::pow (10.0, -6.0 / 20.0) / peak;

    for (int s = 0; s < 2; ++s)
    {
        Voiced v (s == 1);
        set (v.processor, "Dry", 0.0f);
        v.silenceTails();
        const auto out = v.run (kick);

        // The energy below 250 Hz in windows of 10 ms.
        const auto window = (size_t) (0.01 * voicingRate);
        const auto left = band (out[0], 1.0, 250.0, voicingRate), right = band (out[1], 1.0, 250.0, voicingRate);
        std::vector<double> levels;
        for (size_t start = 0; start + window <= left.size(); start += window)
            levels.push_back (decibels (energy (left, start, start + window) + energy (right, start, start + window)));
        const auto loudest = *std::max_element (levels.begin(), levels.end());
        size_t last = 0;
        for (size_t w = 0; w < levels.size(); ++w)
            last = levels[w] >= loudest - 40.0 ? w : last;
        const auto after = (double) ((last + 1) * window) / voicingRate - 0.2;
        std::cout << setNames[s] << ": the bass falls 40 dB below its peak " << after << " s after the kick\n";
        EXPECT_LE (after, 0.8) << setNames[s];
    }
}
