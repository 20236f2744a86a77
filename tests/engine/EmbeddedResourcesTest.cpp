// The embedded resources, decoded as the plug-in decodes them: formats, sizes, layouts, the
// recolour black of the vector icons, and the character the engine relies on in the sounds.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "resources/ResourceNames.h"
#include "support/Spectra.h"

namespace
{
// An unknown name gives an empty block rather than a null pointer, so the failure shows up in the
// caller's check of the size, the image or the parsed document.
juce::MemoryBlock resource (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// The default values stand for a failed decode. Tests assert the format name or the number of
// channels before they touch the samples, as an empty buffer has none to read.
struct Decoded
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bits = 0;
    juce::String format;
};

// Goes through JUCE's registered formats, which recognise the data by its content. The sound keeps
// its own sample rate and channel count; nothing is resampled or mixed.
Decoded decode (const char* name)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    Decoded d;
    if (data == nullptr)
        return d;

    // The last argument tells the stream not to copy the data. That works because embedded
    // resources are static and outlive the reader.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));
    if (reader == nullptr)
        return d;

    d.format = reader->getFormatName();
    d.sampleRate = reader->sampleRate;
    d.bits = (int) reader->bitsPerSample;
    d.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&d.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return d;
}

// The sum of squares, not a mean, so it grows with the length. Squaring and adding in double keeps
// the quiet end of a long response from being lost next to the loud start.
double energy (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

/** The mean frequency of the power spectrum of the first 2^16 samples, by a slow but plain DFT
    on a decimated grid of bins. */
double spectralCentroid (const float* x, int n, double rate)
{
    // The code looks at 16384 samples at the most. At 48 kHz the bins are then 2.93 Hz apart, and
    // taking every sixteenth gives a grid of about 47 Hz, enough to compare brightness at an
    // affordable cost.
    const int length = std::min (n, 1 << 14);
    double weighted = 0.0, total = 0.0;
    // Starting at bin 1 leaves out the constant offset, and stopping below length / 2 keeps to the
    // frequencies under half the sample rate.
    for (int bin = 1; bin < length / 2; bin += 16)
    {
        double re = 0.0, im = 0.0;
        const auto w = juce::MathConstants<double>::twoPi * bin / length;
        for (int i = 0; i < length; ++i)
        {
            re += x[i] * std::cos (w * i);
            im -= x[i] * std::sin (w * i);
        }
        const auto power = re * re + im * im;
        weighted += power * bin * rate / length;
        total += power;
    }
    // Silence has no power to divide by and counts as a centroid of 0 Hz.
    return total > 0.0 ? weighted / total : 0.0;
}

/** Seconds until the energy still to come has fallen by 30 dB (backward integration). */
double decaySeconds (const float* x, int n, double rate)
{
    const auto all = energy (x, n);
    double remaining = all;
    for (int i = 0; i < n; ++i)
    {
        remaining -= (double) x[i] * x[i];
        // A thousandth of the energy is -30 dB. The comparison is strict, so a silent input never
        // meets it and gets its full length as the result.
        if (remaining < all * 0.001)
            return i / rate;
    }
    return n / rate;
}

// Widens one channel to double, the form the spectrum and level helpers in quelvo::test are given.
std::vector<double> samples (const juce::AudioBuffer<float>& audio, int channel)
{
    const auto* x = audio.getReadPointer (channel);
    return std::vector<double> (x, x + audio.getNumSamples());
}

// Normalised correlation without any time shift: 1 for equal shapes whatever their levels, -1 for
// inverted ones. The small constant keeps two silent inputs from dividing zero by zero.
double correlation (const float* a, const float* b, int n)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb + 1.0e-30);
}
} // namespace

TEST (EmbeddedResources, ImpulseResponsesHaveTheirFormatAndLieInTheNormalisationRange)
{
    // The responses are ordered by path and then by set, two for each path: the first path is mono
    // and the other two are stereo.
    const int expectedChannels[] = { 1, 1, 2, 2, 2, 2 };

    for (int e = 0; e < 6; ++e)
    {
        SCOPED_TRACE (ResourceNames::impulseResponses[e]);
        const auto ir = decode (ResourceNames::impulseResponses[e]);
        ASSERT_EQ (ir.format, "FLAC file");
        EXPECT_EQ (ir.sampleRate, 48000.0);
        EXPECT_EQ (ir.bits, 24);
        ASSERT_EQ (ir.audio.getNumChannels(), expectedChannels[e]);

        const auto n = ir.audio.getNumSamples();
        EXPECT_GE (n, 11 * 48000);
        EXPECT_LE (n, 15 * 48000);

        // The engine normalises by the louder channel and clamps the gain to 0.005..2.
        double loudest = 0.0;
        for (int ch = 0; ch < ir.audio.getNumChannels(); ++ch)
            loudest = std::max (loudest, energy (ir.audio.getReadPointer (ch), n));
        // This gain brings the louder channel to an energy of 1. The limits mean an energy between
        // 1 / 2^2 = 0.25 and 1 / 0.005^2 = 40000; outside them the clamp would act and the
        // responses would no longer be equally loud.
        const auto gain = 1.0 / std::sqrt (loudest);
        EXPECT_GT (gain, 0.005);
        EXPECT_LT (gain, 2.0);
        EXPECT_LE (ir.audio.getMagnitude (0, n), 1.0f);

        const auto* x = ir.audio.getReadPointer (0);
        // The onset is the first sample within 60 dB of the channel's peak. It must not be the
        // very first sample, which would start with a step, nor come later than sample 32, about
        // 0.67 ms at 48 kHz, which would delay the wet sound.
        const auto threshold = ir.audio.getMagnitude (0, 0, n) * 1.0e-3f;
        int onset = 0;
        while (onset < n && std::abs (x[onset]) < threshold)
            ++onset;
        EXPECT_GE (onset, 1);
        EXPECT_LE (onset, 32);

        // "Pillow" keeps the first 30 %: the body must live there.
        EXPECT_GT (energy (x, (int) (n * 0.3)) / energy (x, n), 0.95);
        EXPECT_EQ (x[n - 1], 0.0f);
    }
}

TEST (EmbeddedResources, ImpulseResponsesDifferAsTheirNamesSay)
{
    std::vector<Decoded> irs;
    for (auto* name : ResourceNames::impulseResponses)
        irs.push_back (decode (name));
    // The indices below reach up to 5, so a missing response has to stop the test here.
    ASSERT_EQ (irs.size(), 6u);

    auto centroid = [] (const Decoded& d)
    { return spectralCentroid (d.audio.getReadPointer (0), d.audio.getNumSamples(), d.sampleRate); };
    auto decay = [] (const Decoded& d)
    { return decaySeconds (d.audio.getReadPointer (0), d.audio.getNumSamples(), d.sampleRate); };

    // For each path the even entry is the soft sweep and the odd one the medium. The factor asks
    // for a clear gap: a soft centroid of 1000 Hz needs a medium one above 1150 Hz.
    for (int path = 0; path < 3; ++path)
    {
        SCOPED_TRACE ("path " + std::to_string (path));
        // The soft sweeps are darker than the medium ones.
        EXPECT_LT (centroid (irs[(size_t) (2 * path)]) * 1.15, centroid (irs[(size_t) (2 * path + 1)]));
    }

    // The same set is compared across the paths, so for set 1 the decay times of entries 1, 3 and
    // 5 must rise in that order. Comparing a soft with a medium response would mix two
    // differences.
    for (int set = 0; set < 2; ++set)
    {
        SCOPED_TRACE ("set " + std::to_string (set));
        // Mono is dry and close, Resonate rings longest.
        EXPECT_LT (decay (irs[(size_t) set]), decay (irs[(size_t) (2 + set)]));
        EXPECT_LT (decay (irs[(size_t) (2 + set)]), decay (irs[(size_t) (4 + set)]));
    }

    // Both microphones hear the bass alike; above 1 kHz "Stereo" is wide.
    for (int e = 2; e < 6; ++e)
    {
        SCOPED_TRACE (ResourceNames::impulseResponses[e]);
        const auto left = samples (irs[(size_t) e].audio, 0), right = samples (irs[(size_t) e].audio, 1);
        EXPECT_GE (quelvo::test::correlation (quelvo::test::band (left, 63.0, 250.0, 48000.0), quelvo::test::band (right, 63.0, 250.0, 48000.0)), 0.6);
        if (e < 4)
        {
            // The absolute value matters, because channels in opposite phase are as strongly
            // related as equal ones and would not sound wide. Only entries 2 and 3, the "Stereo"
            // path, are held to this.
            EXPECT_LE (std::abs (quelvo::test::correlation (quelvo::test::band (left, 1000.0, 20000.0, 48000.0), quelvo::test::band (right, 1000.0, 20000.0, 48000.0))), 0.3);
        }
    }
}

TEST (EmbeddedResources, ImpulseResponsesDecayIntoTheirLength)
{
    for (auto* name : ResourceNames::impulseResponses)
    {
        SCOPED_TRACE (name);
        const auto ir = decode (name);
        const auto x = samples (ir.audio, 0);

        // The level of each half second after the swell falls below the one before, until the
        // response has gone 100 dB down: no plateau of noise.
        const auto window = (size_t) (0.5 * ir.sampleRate);
        // Each level is the mean power of a full window in dB, 24000 samples at 48 kHz. A
        // remainder shorter than a window is left out, as the silence at its end would distort the
        // figure.
        std::vector<double> levels;
        for (size_t start = 0; start + window <= x.size(); start += window)
            levels.push_back (quelvo::test::decibels (quelvo::test::energy (x, start, start + window) / (double) window));
        const auto loudest = *std::max_element (levels.begin(), levels.end());
        EXPECT_GE (loudest, levels[0] - 0.01) << "the response is loudest at its start";
        // The comparison begins with the third window against the second, so the swell may still
        // rise early on. It ends once the previous window lies 100 dB below the loudest, where
        // tiny differences no longer mean anything.
        for (size_t w = 2; w < levels.size() && levels[w - 1] > loudest - 100.0; ++w)
            EXPECT_LT (levels[w], levels[w - 1] - 1.0) << "half second " << w;
        EXPECT_LT (levels.back(), loudest - 90.0);

        // Every octave band decays, none stops dead (the wooden body dies within a few tenths of a
        // second above 500 Hz); the highs no slower than the bass.
        double previous = 1.0e9;
        // The bands run from low to high, each measured against the one before. The huge starting
        // value lets the first pass; after that a band may ring up to 10 % longer, so 3 s at 250
        // Hz allows just under 3.3 s at 1 kHz.
        for (auto centre : { 250.0, 1000.0, 4000.0 })
        {
            const auto t60 = quelvo::test::decayTime (x, centre, ir.sampleRate);
            EXPECT_GT (t60, 0.1) << centre;
            EXPECT_LT (t60, previous * 1.1) << centre;
            previous = t60;
        }
    }
}

TEST (EmbeddedResources, ResonateRingsOnEveryPitchInNoKey)
{
    for (auto* name : { ResourceNames::impulseResponses[4], ResourceNames::impulseResponses[5] })
    {
        SCOPED_TRACE (name);
        const auto ir = decode (name);
        auto x = samples (ir.audio, 0);
        // What rings on after the body's first half second.
        x.erase (x.begin(), x.begin() + (long) (0.5 * ir.sampleRate));
        // About a million points give bins of 0.046 Hz at 48 kHz. A semitone at 55 Hz is only 3.3
        // Hz wide and still gets some 70 bins, so the low pitches are told apart cleanly.
        const auto size = 1 << 20;
        const auto s = quelvo::test::spectrumOf (x, size);
        const auto binHz = ir.sampleRate / size;

        // The energy of each pitch class (semitones from A, within half a semitone) from 55 Hz to 2 kHz.
        double pitchClass[12] = {}, total = 0.0, strongest = 0.0;
        for (auto k = (size_t) (55.0 / binHz); k < (size_t) (2000.0 / binHz); ++k)
        {
            const auto semitones = 12.0 * std::log2 ((double) k * binHz / 440.0);
            // The remainder of a negative number is negative in C++, hence the second step: 415.3
            // Hz is one semitone below A, -1 % 12 stays -1, and adding 12 makes it class 11.
            const auto index = ((int) std::lround (semitones) % 12 + 12) % 12;
            pitchClass[index] += std::norm (s[k]);
            total += std::norm (s[k]);
            strongest = std::max (strongest, std::norm (s[k]));
        }

        const auto [quietest, loudest] = std::minmax_element (std::begin (pitchClass), std::end (pitchClass));
        // Between the strongest and the weakest pitch class the energy may differ by a factor of
        // about 2.5. A response tuned to a chord or a scale would leave some classes far emptier
        // than others.
        EXPECT_LT (quelvo::test::decibels (*loudest / *quietest), 4.0) << "a key stands out";

        // Many resonances: the strongest single bin holds a tiny part of the ringing.
        EXPECT_LT (strongest / total, 0.005);
    }
}

TEST (EmbeddedResources, SoundsHaveTheirFormats)
{
    // The bounds are in seconds at the loop's own rate, two to eight, so the loop may be stored at
    // another sample rate without changing the test.
    const auto loop = decode (ResourceNames::chainLoop);
    ASSERT_EQ (loop.format, "FLAC file");
    EXPECT_GE (loop.audio.getNumSamples(), (int) (2 * loop.sampleRate));
    EXPECT_LE (loop.audio.getNumSamples(), (int) (8 * loop.sampleRate));

    // Seamless: the step from the last sample back to the first is no bigger than the loop's own steps.
    const auto* x = loop.audio.getReadPointer (0);
    const auto n = loop.audio.getNumSamples();
    double stepPower = 0.0;
    // Gathers the squares of the steps between neighbouring samples. The jump at the seam may be
    // four times their root mean square, because single steps in ordinary material also exceed the
    // average.
    for (int i = 1; i < n; ++i)
        stepPower += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    EXPECT_LT (std::abs (x[0] - x[n - 1]), 4.0 * std::sqrt (stepPower / (n - 1)));
    EXPECT_GT (spectralCentroid (x, n, loop.sampleRate), 2000.0); // metal, not wood

    const auto click = decode (ResourceNames::tripleClick);
    ASSERT_EQ (click.format, "Ogg-Vorbis file");
    EXPECT_GT (click.audio.getNumSamples(), 0);
    EXPECT_LE (click.audio.getNumSamples(), (int) (2 * click.sampleRate));

    std::vector<juce::AudioBuffer<float>> strikes;
    for (auto* name : ResourceNames::strikeSounds)
    {
        SCOPED_TRACE (name);
        const auto strike = decode (name);
        ASSERT_EQ (strike.format, "Ogg-Vorbis file");
        EXPECT_EQ (strike.sampleRate, 44100.0); // the strike player assumes it
        // The player reads a single channel, so a stereo file would lose one side.
        ASSERT_EQ (strike.audio.getNumChannels(), 1);
        EXPECT_GE (strike.audio.getNumSamples(), 4410);
        EXPECT_LE (strike.audio.getNumSamples(), 44100);
        EXPECT_GT (strike.audio.getMagnitude (0, 0, strike.audio.getNumSamples()), 0.3f);
        strikes.push_back (strike.audio);
    }

    for (size_t a = 0; a < strikes.size(); ++a)
        for (size_t b = a + 1; b < strikes.size(); ++b)
        {
            // The lengths differ, so only the common part is compared. The same recording stored
            // twice would give 1 even at another level, well over the limit.
            const auto n2 = std::min (strikes[a].getNumSamples(), strikes[b].getNumSamples());
            EXPECT_LT (correlation (strikes[a].getReadPointer (0), strikes[b].getReadPointer (0), n2), 0.9) << a << " and " << b;
        }
}

TEST (EmbeddedResources, StrikesHaveBrightAttacksAtOneLoudness)
{
    std::vector<double> loudness, attackCentroids;
    for (auto* name : ResourceNames::strikeSounds)
    {
        SCOPED_TRACE (name);
        const auto strike = decode (name);
        auto x = samples (strike.audio, 0);
        // Leading silence is cut, otherwise it would lower the measured loudness and push part of
        // the attack out of the 20 ms window. A sample counts as sound once it exceeds -60 dBFS.
        const auto onset = (size_t) std::distance (x.begin(), std::find_if (x.begin(), x.end(), [] (double v)
                                                                            { return std::abs (v) > 1.0e-3; }));
        x.erase (x.begin(), x.begin() + (long) onset);

        // A fixed tenth of a second, 4410 samples at 44.1 kHz, makes the levels comparable: a long
        // ringing tail neither adds to the loudness nor dilutes it.
        const auto tenth = (size_t) (0.1 * strike.sampleRate);
        loudness.push_back (quelvo::test::decibels (quelvo::test::energy (x, 0, tenth) / (double) tenth));

        // The first 20 ms: the hand on the wood, not a dull thud.
        const std::vector<double> attack (x.begin(), x.begin() + (long) (0.02 * strike.sampleRate));
        const auto bright = quelvo::test::brightnessOf (attack, strike.sampleRate);
        EXPECT_GT (bright.centroid, 1500.0);
        EXPECT_GT (bright.above4k, 0.05);
        attackCentroids.push_back (bright.centroid);
    }

    const auto [quietest, loudest] = std::minmax_element (loudness.begin(), loudness.end());
    EXPECT_LE (*loudest - *quietest, 6.0);

    // Six different hands: no two attacks alike in colour.
    std::sort (attackCentroids.begin(), attackCentroids.end());
    // Once sorted, neighbours are enough: the ratio of two values further apart is the product of
    // the ratios between them, so it is larger still.
    for (size_t i = 1; i < attackCentroids.size(); ++i)
        EXPECT_GT (attackCentroids[i] / attackCentroids[i - 1], 1.03) << attackCentroids[i - 1] << " and " << attackCentroids[i];
}

TEST (EmbeddedResources, DriveLampBrightensInEvenSteps)
{
    const auto data = resource ("drive_indicator_png");
    const auto strip = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    // 41 square frames of 46 pixels lie one below the other. The loops below find a frame at frame
    // * 46, so a strip of another height would be read across the frame borders.
    ASSERT_EQ (strip.getHeight(), 41 * 46);

    // Each frame as it shows on the panel: the mean brightness of the lens and its bezel (12
    // pixels around the centre) over the panel's colour.
    const juce::Colour panel (0xffc7c2b6);
    std::vector<double> brightness;
    for (int frame = 0; frame < 41; ++frame)
    {
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < 46; ++y)
            for (int x = 0; x < 46; ++x)
                if ((x - 23) * (x - 23) + (y - 23) * (y - 23) <= 144)
                {
                    // Laying each pixel over the panel colour takes its transparency into account.
                    // A faint glow in a nearly clear pixel counts for as little as it does on
                    // screen.
                    sum += panel.overlaidWith (strip.getPixelAt (x, frame * 46 + y)).getPerceivedBrightness();
                    ++count;
                }
        brightness.push_back (sum / count);
    }

    // 41 frames have 40 steps between them. If the brightness rises from 0.2 to 0.6 the mean step
    // is 0.01, and each single step must lie between 0.005 and 0.015.
    const auto meanStep = (brightness.back() - brightness.front()) / 40.0;
    // The limits are multiples of the mean step, so they only make sense while it is positive.
    ASSERT_GT (meanStep, 0.0);
    for (size_t i = 1; i < brightness.size(); ++i)
    {
        const auto step = brightness[i] - brightness[i - 1];
        EXPECT_GT (step, 0.5 * meanStep) << "frame " << i;
        EXPECT_LT (step, 1.5 * meanStep) << "frame " << i;
    }
}

TEST (EmbeddedResources, PicturesHaveTheirSizesAndWholeFrames)
{
    // The rows follow the order of ResourceNames::pictures, and both lists have to change
    // together. Film strips are stacked vertically: 24252 / 129 gives frames of 188 pixels, 1886 /
    // 41 gives 46.
    struct Expected
    {
        int width, height, frames;
    };
    // clang-format off
    const Expected expected[35] = {
        { 1266, 1360, 1 }, { 188, 24252, 129 }, { 174, 22446, 129 }, { 116, 14964, 129 }, { 106, 132, 3 }, { 46, 1886, 41 },
        { 78, 44, 1 }, { 78, 44, 1 }, { 78, 44, 1 },
        { 40, 40, 1 }, { 40, 40, 1 }, { 40, 40, 1 }, { 40, 40, 1 },
        { 80, 88, 1 }, { 80, 88, 1 }, { 80, 88, 1 }, { 80, 88, 1 }, { 80, 88, 1 }, { 80, 88, 1 }, { 80, 88, 1 }, { 80, 88, 1 },
        { 72, 84, 1 }, { 72, 84, 1 }, { 72, 84, 1 }, { 72, 84, 1 }, { 72, 84, 1 }, { 72, 84, 1 },
        { 846, 870, 1 }, { 846, 870, 1 }, { 846, 870, 1 }, { 846, 870, 1 }, { 846, 870, 1 }, { 846, 870, 1 }, { 846, 870, 1 }, { 846, 870, 1 },
    };
    // clang-format on

    for (int i = 0; i < 35; ++i)
    {
        const juce::String name (ResourceNames::pictures[i]);
        SCOPED_TRACE (name);
        const auto data = resource (ResourceNames::pictures[i]);
        // Makes sure the signature bytes exist before they are read.
        ASSERT_GT (data.getSize(), 16u);

        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        // The image loader goes by content and would accept a JPEG stored under a PNG name. The
        // first bytes are therefore checked against the ending of the resource name.
        if (name.endsWith ("_jpg"))
            EXPECT_TRUE (bytes[0] == 0xff && bytes[1] == 0xd8);
        else
            EXPECT_TRUE (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G');

        const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected[i].width);
        EXPECT_EQ (image.getHeight(), expected[i].height);
        EXPECT_EQ (image.getHeight() % expected[i].frames, 0);
    }
}

TEST (EmbeddedResources, BackgroundIsOpaqueAndLightWhereCaptionsSit)
{
    const auto data = resource ("background_png");
    const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    ASSERT_TRUE (image.isValid());

    // Looks at a grid of points instead of the whole picture, which would take well over a hundred
    // times as many checks.
    for (int y = 0; y < image.getHeight(); y += 17)
        for (int x = 0; x < image.getWidth(); x += 13)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;

    // Window points (design units, drawn at half the picture's size) under dark captions.
    const juce::Point<int> captions[] = { { 67, 665 }, { 169, 665 }, { 587, 665 }, { 485, 220 }, { 483, 138 }, { 100, 20 } };
    // The picture has twice the resolution of the window, so the caption at 67, 665 is looked up
    // at pixel 134, 1330.
    for (auto p : captions)
        EXPECT_GT (image.getPixelAt (p.x * 2, p.y * 2).getPerceivedBrightness(), 0.7f) << p.x << ", " << p.y;
}

TEST (EmbeddedResources, IconsHaveTheirSizes)
{
    const juce::Point<int> sizes[8] = { { 42, 24 }, { 42, 24 }, { 62, 50 }, { 62, 50 }, { 62, 50 }, { 40, 40 }, { 40, 40 }, { 40, 40 } };
    // The icons come in pairs of one size, so i / 2 picks the row: icons 0 and 1 are 42 by 24,
    // icons 4 to 9 are 62 by 50.
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (ResourceNames::topBarIcons[i]);
        const auto data = resource (ResourceNames::topBarIcons[i]);
        const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), sizes[i / 2].x);
        EXPECT_EQ (image.getHeight(), sizes[i / 2].y);
        EXPECT_TRUE (image.hasAlphaChannel());
    }

    const auto data = resource (ResourceNames::lockPicture);
    const auto padlock = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    ASSERT_TRUE (padlock.isValid());
    EXPECT_EQ (padlock.getWidth(), 64);
    EXPECT_EQ (padlock.getHeight(), 64);
    // A clear corner shows that the padlock has a transparent background and can lie on top of
    // other pictures.
    EXPECT_EQ (padlock.getPixelAt (0, 0).getAlpha(), 0);
    const auto body = padlock.getPixelAt (18, 50); // yellow: much red and green, little blue
    EXPECT_GT (body.getRed(), 200);
    EXPECT_GT (body.getGreen(), 150);
    EXPECT_LT (body.getBlue(), 120);
}

TEST (EmbeddedResources, VectorIconsCarryTheRecolourBlack)
{
    struct Svg
    {
        const char* name;
        const char* viewBox;
    };
    const Svg svgs[] = {
        { ResourceNames::logo, "0 0 1500 1500" },
        { ResourceNames::resizeCorner, "0 0 512 512" },
        { "download_svg", "0 0 512 512" },
        { "mehblank_svg", "0 0 496 512" },
        { "newspaper_svg", "0 0 576 512" },
        { "social_discord_svg", "0 0 640 512" },
        { "social_instagram_svg", "0 0 448 512" },
        { "social_bluesky_svg", "0 0 512 512" },
        { "social_facebook_svg", "0 0 512 512" },
        { "social_youtube_svg", "0 0 576 512" },
        { ResourceNames::padlockClosed, "0 0 448 512" },
        { ResourceNames::padlockOpen, "0 0 448 512" },
    };

    for (auto& svg : svgs)
    {
        SCOPED_TRACE (svg.name);
        const auto data = resource (svg.name);
        const auto xml = juce::parseXML (data.toString());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "svg");
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), svg.viewBox);

        int painted = 0;
        // Visits only the direct children of the root, and each must name its fill itself. Colour
        // inherited from the root or black by default does not pass, and neither does a group
        // without its own fill.
        for (auto* e : xml->getChildIterator())
        {
            EXPECT_EQ (e->getStringAttribute ("fill"), "#000000");
            ++painted;
        }
        // Without this count a document with no children would pass the loop unchecked.
        EXPECT_GT (painted, 0);

        auto drawable = juce::Drawable::createFromImageData (data.getData(), data.getSize());
        ASSERT_NE (drawable, nullptr);
        // replaceColour reports whether it found the colour. Black in the text alone is not
        // enough; the drawable made from it must take the new colour too.
        EXPECT_TRUE (drawable->replaceColour (juce::Colour (0xff000000), juce::Colour (0xff202020)));
    }
}

TEST (EmbeddedResources, ResizeCornerIsTheRoundedL)
{
    const auto data = resource (ResourceNames::resizeCorner);
    auto drawable = juce::Drawable::createFromImageData (data.getData(), data.getSize());
    ASSERT_NE (drawable, nullptr);

    // The image starts fully transparent, so the alpha value at a point shows directly whether the
    // shape covers it.
    juce::Image image (juce::Image::ARGB, 512, 512, true);
    {
        // The inner block ends the graphics context before the pixels are read, so the drawing is
        // complete by then.
        juce::Graphics g (image);
        drawable->draw (g, 1.0f); // the view box is the canvas: one unit, one pixel
    }

    struct Point
    {
        int x, y;
        bool inside;
    };
    // The inside points follow the two arms, x = 387 and y = 387, and their meeting point. The
    // outside ones lie in the notch, beside the arms and in the outermost corner, which would be
    // filled if it were not rounded. Mirrored pairs check both arms alike.
    const Point points[] = {
        { 387, 200, true },
        { 200, 387, true },
        { 387, 387, true },
        { 387, 45, true },
        { 45, 387, true },
        { 200, 200, false },
        { 310, 45, false },
        { 45, 310, false },
        { 505, 505, false },
        { 480, 250, false },
        { 250, 480, false },
    };
    // Half coverage is the limit, so softened edge pixels fall clearly on one side or the other.
    for (auto p : points)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha() > 128, p.inside) << p.x << ", " << p.y;
}

TEST (EmbeddedResources, FontsAreOpenSans)
{
    for (auto* name : { ResourceNames::fontRegular, ResourceNames::fontBold })
    {
        SCOPED_TRACE (name);
        const auto data = resource (name);
        // The typeface is made from the embedded data, so the test does not depend on the fonts
        // installed on the machine.
        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Open Sans");
        // Wrapping the name in juce::String compares the text; two plain character pointers would
        // be compared by address.
        EXPECT_EQ (typeface->getStyle(), juce::String (name) == ResourceNames::fontBold ? "Bold" : "Regular");
    }
}
