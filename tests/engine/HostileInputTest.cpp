// Audio that is huge but finite, hostile host positions and out-of-range unit settings: the
// processor returns from every block, its output stays finite, and nothing sticks.
#include "support/ProcessorFixture.h"
#include "support/ProcessorProbe.h"

#include <cfloat>
#include <cmath>

namespace
{
using namespace quelvo::test;

constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

/** A peak filter at 44.1 kHz, settled at its settings. */
BiquadFilter peakFilter (double hz, double q, double gainDb)
{
    BiquadFilter filter;
    filter.setType (BiquadFilter::peak);
    filter.prepare (44100.0, 0.0f);
    filter.setFrequency (hz);
    filter.setQ (q);
    filter.setGain (gainDb);
    filter.jumpToTargets();
    return filter;
}

TEST (HostileUnitSettings, BiquadKeepsItsLastGoodSettings)
{
    auto filter = peakFilter (700.0, 2.0, -6.0);

    for (const auto bad : { nan, inf, -inf })
    {
        filter.setFrequency (bad);
        filter.setQ (bad);
        filter.setGain (bad);
        EXPECT_EQ (filter.getFrequencyHz(), 700.0) << bad;
        EXPECT_EQ (filter.getQ(), 2.0) << bad;
        EXPECT_EQ (filter.getGainDb(), -6.0) << bad;
    }
}

TEST (HostileUnitSettings, WavetableRateKeepsItsLastGoodValueAndReadsInsideItsTable)
{
    WavetableLfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (3.0f);

    for (const auto bad : { (float) nan, (float) inf, 22051.0f, 44100.0f, 1.0e9f })
    {
        lfo.setRate (bad);
        EXPECT_EQ (lfo.getRate(), 3.0f) << bad;
    }

    // At half the sample rate, the fastest the oscillator takes, every read stays in its table.
    lfo.setRate (22050.0f);
    EXPECT_EQ (lfo.getRate(), 22050.0f);

    for (int i = 0; i < 10000; ++i)
    {
        const auto square = lfo.getValue (WavetableLfo::square);
        const auto steps = lfo.getValue (WavetableLfo::randomSteps);
        const auto tick = lfo.tick();
        ASSERT_TRUE (square >= 0.0f && square <= 1.0f && steps >= 0.0f && steps <= 1.0f) << i;
        ASSERT_TRUE (tick >= -1.0f && tick <= 1.0f) << i;
    }
}

TEST (HostileUnitSettings, PhasesWrapByArithmeticWhateverTheStep)
{
    // A huge rate (the Howl wobble follows its input's level) returns at once and keeps its phase in range.
    ShapeLfo shape;
    shape.prepare (44100.0);
    shape.setRate (1.0e12);

    SyncedLfo synced;
    synced.prepare (44100.0);
    synced.setRate (1.0e15);

    for (int i = 0; i < 4000; ++i)
    {
        ASSERT_TRUE (std::isfinite (shape.tick())) << i;
        ASSERT_TRUE (std::isfinite (synced.tick())) << i;
    }

    EXPECT_TRUE (synced.getPhase() >= 0.0 && synced.getPhase() < twoPi);

    // Positions far out are found by arithmetic; a phase the position cannot give stays.
    SyncedLfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (2.0);

    for (int i = 0; i < 3000; ++i)
        lfo.tick();

    struct Case
    {
        double seconds;
        bool moves;
    };

    const Case cases[] = { { -1.0e8, true }, { 1.0e12, true }, { -0.25, true }, { nan, false }, { inf, false }, { -inf, false } };

    for (const auto& c : cases)
    {
        lfo.setPhase (1.0);
        lfo.syncToPosition (c.seconds, 0.0);
        const auto phase = lfo.getPhase();
        EXPECT_TRUE (phase >= 0.0 && phase < twoPi) << c.seconds << ": " << phase;

        if (! c.moves)
        {
            EXPECT_EQ (phase, 1.0) << c.seconds;
        }
    }

    // The arithmetic gives what the loop gave for an ordinary negative position.
    lfo.syncToPosition (-0.25, 0.0);
    auto expected = std::round (-0.25 * 44100.0) * lfo.getIncrement();
    while (expected < 0.0)
        expected += twoPi;
    EXPECT_NEAR (lfo.getPhase(), std::fmod (expected, twoPi), 1.0e-12);
}

TEST (HostileUnitSettings, FiltersAndFollowersStartAgainAfterANonFiniteState)
{
    // The first of the fixed peak filters.
    auto filter = peakFilter (440.0, 10.0, -14.0);

    BiquadFilter perSample = filter;
    EnvelopeFollower follower;
    follower.setup (44100, 5.0, 100.0, 1.0f);

    std::vector<float> left (64, FLT_MAX), right (64, -FLT_MAX);
    filter.processBlock (left.data(), right.data(), 64);

    for (int i = 0; i < 64; ++i)
    {
        perSample.processSample (i % 2 == 0 ? FLT_MAX : -FLT_MAX, 0);
        follower.processSample ((float) inf);
    }

    follower.update (64, left.data(), right.data());

    // Ordinary input afterwards gives ordinary output from the next block on.
    std::vector<float> l2 (256), r2 (256);
    juce::Random random (3);

    for (int i = 0; i < 256; ++i)
        l2[(size_t) i] = r2[(size_t) i] = random.nextFloat() - 0.5f;

    filter.processBlock (l2.data(), r2.data(), 256);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE (std::isfinite (l2[(size_t) i]) && std::isfinite (r2[(size_t) i])) << i;
        ASSERT_TRUE (std::isfinite (perSample.processSample (l2[(size_t) i], 0))) << i;
        ASSERT_TRUE (std::isfinite (follower.processSample (l2[(size_t) i]))) << i;
    }

    EXPECT_TRUE (std::isfinite (follower.getLevel()));
}

//==============================================================================
struct VoiceSetUp
{
    const char* name;
    std::vector<const char*> switchesOn;
};

const VoiceSetUp voiceSetUps[] = {
    { "defaults", {} },
    { "Howl", { "Howl" } },
    { "Chain 1", { "Chain1" } },
    { "Chain 2", { "Chain2" } },
    { "every voice", { "Howl", "Chain1", "Chain2", "Pillow", "TripEnable", "SoftClip" } },
};

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;

    return true;
}

TEST (HugeInput, BurstsLeaveTheOutputFiniteInEveryVoiceSetUp)
{
    for (const auto& setUp : voiceSetUps)
    {
        PreparedProcessor p;
        auto& processor = p.processor;

        for (auto* id : setUp.switchesOn)
            set (processor, id, 1.0f);

        settle (processor);

        for (const auto level : { 1.0e12f, 1.0e20f, 3.0e38f, FLT_MAX })
        {
            SCOPED_TRACE (std::string (setUp.name) + ", burst of " + std::to_string (level));

            // A tenth of a second of the burst with both signs, then silence for longer than
            // the longest response and every voice's release.
            auto burst = noise ((int) (0.1 * rate), 7, 1.0f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < burst.getNumSamples(); ++i)
                    burst.setSample (ch, i, burst.getSample (ch, i) >= 0.0f ? level : -level);

            process (processor, burst);
            EXPECT_TRUE (allFinite (burst));

            juce::AudioBuffer<float> after (2, (int) (4.0 * rate));
            after.clear();
            process (processor, after);
            EXPECT_TRUE (allFinite (after));

            // Nothing stuck: the responses die away (the paths ring for seconds, and the chain
            // voices follow a level far above any audio), half a second after half a second.
            const auto first = after.getMagnitude (0, (int) (0.5 * rate));
            const auto earlier = after.getMagnitude ((int) (2.5 * rate), (int) (0.5 * rate));
            const auto last = after.getMagnitude ((int) (3.5 * rate), (int) (0.5 * rate));
            EXPECT_LE (last, first / 10.0f);
            EXPECT_LE (last, earlier);
        }
    }
}

/** A square burst of +-level (441 Hz) over the first 50 ms of the audio, silence after. */
juce::AudioBuffer<float> squareBurst (float level, int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    audio.clear();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < juce::jmin (numSamples, (int) (0.05 * rate)); ++i)
            audio.setSample (ch, i, (i / 50) % 2 == 0 ? level : -level);

    return audio;
}

TEST (HugeInput, ABurstFarAboveFullScaleRingsNoLouderThanOneAtPlus24dBFS)
{
    // The Chain voices follow the square of their envelopes, so the effect hears its input bounded
    // at +24 dBFS (16), far above any mix: a louder burst then leaves the tail of one at that
    // bound, where one near the +60 dBFS guard rang on at +120 dBFS for seconds. Chain 1 plays
    // its loop from a random place, so its level differs from one processor to the next; its
    // rattle lasts as long as its envelope (from at most 32 at the bound) takes to fall, which
    // is not random: 2.3 s, and some 3.6 s from the guard.
    const auto burstEnd = (int) (0.05 * rate);

    for (const auto& setUp : { voiceSetUps[1], voiceSetUps[2], voiceSetUps[3] })
    {
        SCOPED_TRACE (setUp.name);
        const auto sameEveryTime = std::string (setUp.name) != "Chain 1";
        float tailAtBound = 0.0f;

        for (const auto level : { 16.0f, 1000.0f, 1.0e20f })
        {
            PreparedProcessor p;
            auto& processor = p.processor;
            processor.setNonRealtime (true);

            for (auto* id : setUp.switchesOn)
                set (processor, id, 1.0f);

            settle (processor);
            auto audio = squareBurst (level, (int) (5.0 * rate));
            process (processor, audio);

            const auto tail = audio.getMagnitude (burstEnd, audio.getNumSamples() - burstEnd);
            const auto late = audio.getMagnitude ((int) (4.0 * rate), (int) rate);

            if (level == 16.0f)
            {
                tailAtBound = tail;
            }
            else if (sameEveryTime)
            {
                EXPECT_LT (tail, tailAtBound * 2.0f) << "burst of " << level;
            }

            EXPECT_LT (late, 1.0f) << "burst of " << level << ": still above full scale after 4 s";
        }
    }

    // The dry signal is the host's own and passes unbounded below the guard.
    PreparedProcessor p;
    auto& processor = p.processor;
    set (processor, "Wet", 0.0f);
    set (processor, "Dry", 0.5f);
    settle (processor);

    const auto input = squareBurst (1000.0f, block);
    auto output = input;
    process (processor, output);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << ":" << i;
}

//==============================================================================
TEST (HostPosition, HostileValuesAreIgnoredBlockByBlock)
{
    struct Case
    {
        const char* name;
        double bpm;
        int numerator, denominator;
        double seconds;
    };

    const Case cases[] = {
        { "time NaN", 120.0, 4, 4, nan },
        { "time inf", 120.0, 4, 4, inf },
        { "time -inf", 120.0, 4, 4, -inf },
        { "time -1e8 s", 120.0, 4, 4, -1.0e8 },
        { "time 1e12 s", 120.0, 4, 4, 1.0e12 },
        { "tempo 0", 0.0, 4, 4, 0.0 },
        { "tempo NaN", nan, 4, 4, 0.0 },
        { "tempo -120", -120.0, 4, 4, 0.0 },
        { "tempo 1e6", 1.0e6, 4, 4, 0.0 },
        { "metre 0/0", 120.0, 0, 0, 0.0 },
        { "metre -3/4", 120.0, -3, 4, 0.0 },
        { "metre 4/100000", 120.0, 4, 100000, 0.0 },
    };

    // What the processor does with the values it falls back to: 120 BPM, 4/4, time 0.
    const auto run = [] (QuelvoAudioProcessor& processor, FixedPlayHead& playHead)
    {
        processor.setPlayHead (&playHead);
        set (processor, "TripEnable", 1.0f);
        set (processor, "TripSync", 1.0f);
        set (processor, "TripSpeed", 0.7f);

        auto audio = noise (4 * block, 5);
        process (processor, audio);
        processor.setPlayHead (nullptr);
        return audio;
    };

    FixedPlayHead sane;
    sane.info.setBpm (120.0);
    sane.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    sane.info.setTimeInSeconds (0.0);
    sane.info.setIsPlaying (true);

    PreparedProcessor reference;
    run (reference.processor, sane);

    for (const auto& c : cases)
    {
        FixedPlayHead playHead;
        playHead.info.setBpm (c.bpm);
        playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
        playHead.info.setTimeInSeconds (c.seconds);
        playHead.info.setIsPlaying (true);

        PreparedProcessor p;
        const auto audio = run (p.processor, playHead);
        EXPECT_TRUE (allFinite (audio)) << c.name;

        const ProcessorProbe inside (p.processor), referenceInside (reference.processor);
        for (size_t k = 0; k < 3; ++k)
        {
            const auto& lfo = inside.tripLfos[k];
            EXPECT_EQ (lfo.getRate(), referenceInside.tripLfos[k].getRate()) << c.name;
            EXPECT_TRUE (lfo.getPhase() >= 0.0 && lfo.getPhase() < twoPi) << c.name;
            EXPECT_NEAR (lfo.getPhase(), referenceInside.tripLfos[k].getPhase(), 1.0e-9) << c.name;
        }
    }
}
} // namespace
