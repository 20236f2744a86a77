// How the embedded impulse responses sound through the whole processor at the defaults, 48 kHz:
// levels, narrow-band gains, the paths' balance, brightness and the stereo image, each measured
// here with FFTW on what the processor puts out. The test also draws a spectrogram of each set's
// wet response into the build tree (voicing/), for listening with the eyes.
#include "engine/QuelvoAudioProcessor.h"
#include "support/ProcessorFixture.h"
#include "support/ProcessorProbe.h"
#include "support/Spectra.h"

#include <iostream>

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
