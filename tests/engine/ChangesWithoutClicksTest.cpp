// A steady two-tone input through the whole processor, and the level above 4 kHz while a
// setting changes: whatever changes must not add a click, and the reverberation would ring
// one on for seconds.
#include "engine/QuelvoAudioProcessor.h"
#include "support/ProcessorFixture.h"

#include <cmath>
#include <functional>

namespace
{
using namespace quelvo::test;

constexpr double pi = juce::MathConstants<double>::pi;

/** An 8th-order Butterworth high-pass: four second-order sections whose Q values place the
    poles of the analogue prototype, each mapped by the bilinear transform with prewarping. */
class HighPass8
{
public:
    HighPass8 (double cutoff, double sampleRate)
    {
        const auto k = std::tan (pi * cutoff / sampleRate);

        for (int s = 0; s < 4; ++s)
        {
            const auto q = 1.0 / (2.0 * std::cos ((2.0 * s + 1.0) * pi / 16.0));
            const auto norm = 1.0 / (1.0 + k / q + k * k);
            sections[(size_t) s] = { norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm };
        }
    }

    double process (double x) noexcept
    {
        for (auto& s : sections)
        {
            const auto y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }

        return x;
    }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    };

    std::array<Section, 4> sections {};
};

/** The level above 4 kHz in dBFS (RMS) of each 5 ms window, the louder channel's. */
std::vector<double> windowLevelsAbove4k (const juce::AudioBuffer<float>& audio)
{
    const auto window = (int) (0.005 * rate);
    const auto numWindows = audio.getNumSamples() / window;
    std::vector<double> levels ((size_t) numWindows, -400.0);

    for (int ch = 0; ch < 2; ++ch)
    {
        HighPass8 filter (4000.0, rate);
        const auto* x = audio.getReadPointer (ch);

        for (int w = 0; w < numWindows; ++w)
        {
            double sum = 0.0;

            for (int i = w * window; i < (w + 1) * window; ++i)
            {
                const auto y = filter.process ((double) x[i]);
                sum += y * y;
            }

            levels[(size_t) w] = std::max (levels[(size_t) w], 10.0 * std::log10 (sum / window + 1.0e-30));
        }
    }

    return levels;
}

double loudest (const std::vector<double>& levels, double fromSeconds, double toSeconds)
{
    const auto window = 0.005;
    auto result = -400.0;

    for (auto w = (size_t) (fromSeconds / window); w < std::min (levels.size(), (size_t) (toSeconds / window)); ++w)
        result = std::max (result, levels[w]);

    return result;
}

/** 220 Hz and 1 kHz, each at a quarter of full scale (peaks at -6 dBFS), faded in over 0.2 s. */
juce::AudioBuffer<float> twoTones (int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    const auto fade = 0.2 * rate;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) i / rate;
        const auto onset = i < fade ? 0.5 - 0.5 * std::cos (pi * i / fade) : 1.0;
        const auto x = (float) (onset * 0.25 * (std::sin (2.0 * pi * 220.0 * t) + std::sin (2.0 * pi * 1000.0 * t)));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }

    return audio;
}

/** Plays the tones through the processor, calling beforeBlock with each block's start time in
    seconds; returns the output. */
juce::AudioBuffer<float> play (QuelvoAudioProcessor& processor, double seconds, const std::function<void (double)>& beforeBlock)
{
    auto audio = twoTones ((int) (seconds * rate));
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        beforeBlock ((double) start / rate);
        const auto n = juce::jmin (block, audio.getNumSamples() - start);
        juce::AudioBuffer<float> section (audio.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (section, midi);
    }

    return audio;
}

/** A preset that differs from the processor's current settings only in "Modulation". */
juce::File presetWithModulation (QuelvoAudioProcessor& processor, float modulation)
{
    auto element = processor.createSettingsXml();
    element->setAttribute ("Modulation", (double) modulation);
    const auto file = scratchDocuments().getChildFile ("modulation.qvp");
    EXPECT_TRUE (element->writeTo (file));
    return file;
}

/** True in the one block that starts at or just after the time. */
bool blockAt (double blockStart, double time) { return blockStart >= time && blockStart < time + (double) block / rate; }

struct Change
{
    const char* name;
    std::function<void (QuelvoAudioProcessor&, double)> beforeBlock; // given each block's start in seconds
};

/** Plays the tones for 6 s, offline so that every run is alike, making the case's changes from
    2.5 s on; the level above 4 kHz from then on stays within 20 dB of the steady level before. */
void expectNoClick (const Change& change)
{
    SCOPED_TRACE (change.name);
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    processor.setNonRealtime (true);
    settle (processor);

    const auto output = play (processor, 6.0, [&] (double t)
                              { change.beforeBlock (processor, t); });
    const auto levels = windowLevelsAbove4k (output);
    const auto steady = loudest (levels, 1.5, 2.5);
    const auto changing = loudest (levels, 2.5, 6.0);

    // The steady tones leave almost nothing above 4 kHz, so a click would stand out clearly.
    EXPECT_LT (steady, -95.0);
    EXPECT_LT (changing, steady + 20.0) << "steady " << steady << " dB";
}

//==============================================================================
TEST (ChangesWithoutClicks, TheHighPassIsAnEighthOrderButterworthAt4kHz)
{
    // The digital Butterworth response after the bilinear transform, written out.
    const auto warped = [] (double f)
    { return std::tan (pi * f / rate); };

    for (double f : { 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 8000.0, 15000.0 })
    {
        HighPass8 filter (4000.0, rate);
        double sum = 0.0;
        const int length = (int) rate;

        for (int i = 0; i < length; ++i)
        {
            const auto y = filter.process (std::sin (2.0 * pi * f * i / rate));
            if (i >= length / 2)
                sum += y * y;
        }

        const auto measured = 10.0 * std::log10 (sum / (length / 2) * 2.0);
        const auto expected = -10.0 * std::log10 (1.0 + std::pow (warped (4000.0) / warped (f), 16.0));
        EXPECT_NEAR (measured, expected, 0.05) << f << " Hz";
    }
}

TEST (ChangesWithoutClicks, ModulationChangesAddNothingAbove4kHz)
{
    const Change changes[] = {
        { "jump from 0.5 to 0", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 0.0))
                  set (p, "Modulation", 0.5f);
              if (blockAt (t, 3.0))
                  set (p, "Modulation", 0.0f);
          } },
        { "jump from 1 to 0", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 0.0))
                  set (p, "Modulation", 1.0f);
              if (blockAt (t, 3.0))
                  set (p, "Modulation", 0.0f);
          } },
        { "jump from 0 to 0.5", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 3.0))
                  set (p, "Modulation", 0.5f);
          } },
        { "sweep 0-1-0 in 200 host steps", [] (QuelvoAudioProcessor& p, double t)
          {
              const auto step = (int) std::lround ((t - 3.0) * rate / block);
              if (t >= 3.0 && step <= 200)
                  set (p, "Modulation", (float) (step <= 100 ? step : 200 - step) / 100.0f);
          } },
        { "preset load from 0 to 0.5", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 3.0))
                  p.loadPresetFile (presetWithModulation (p, 0.5f));
          } },
        { "preset load from 0.5 to 0", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 0.0))
                  set (p, "Modulation", 0.5f);
              if (blockAt (t, 3.0))
                  p.loadPresetFile (presetWithModulation (p, 0.0f));
          } },
    };

    for (const auto& change : changes)
        expectNoClick (change);
}

TEST (ChangesWithoutClicks, BypassCrossfadesAddNothingAbove4kHz)
{
    const Change changes[] = {
        { "into bypass", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 3.0))
                  set (p, "Bypass", 0.0f);
          } },
        { "back from full bypass", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 2.5))
                  set (p, "Bypass", 0.0f);
              if (blockAt (t, 3.0))
                  set (p, "Bypass", 1.0f);
          } },
        { "back halfway into bypass", [] (QuelvoAudioProcessor& p, double t)
          {
              if (blockAt (t, 3.0))
                  set (p, "Bypass", 0.0f);
              if (blockAt (t, 3.01))
                  set (p, "Bypass", 1.0f);
          } },
    };

    for (const auto& change : changes)
        expectNoClick (change);
}
} // namespace
