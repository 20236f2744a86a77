/*
 * Checks three low-frequency oscillators against closed formulas and against juce::Random
 * sequences started from the same seed. WavetableLfo is tested through its stored tables and then
 * through its interpolated, smoothed output. SyncedLfo is tested mainly by placing its phase and
 * reading one tick, and ShapeLfo by running a model of its phase and smoother beside it. Where a
 * reference generator is used, the draws must come one per level and in the same order. Rate tests
 * at 44100 Hz run 2205 ticks, or 50 ms, to let the rate glide finish.
 */
#include "engine/dsp/Lfos.h"

#include <cmath>
#include <set>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;

//==============================================================================
TEST (WavetableLfo, TablesHoldTheirWaveforms)
{
    WavetableLfo lfo;

    const auto& sine = lfo.getTable (WavetableLfo::sine);
    const auto& triangle = lfo.getTable (WavetableLfo::triangle);
    const auto& ramp = lfo.getTable (WavetableLfo::ramp);
    const auto& square = lfo.getTable (WavetableLfo::square);
    const auto& constant = lfo.getTable (WavetableLfo::constant);

    // Index 1024 is a closing entry after the 1024 points of the cycle, read when interpolating
    // upwards from 1023. It is 0 for the sine, triangle, ramp and square but -1 for the constant.
    for (int i = 0; i <= 1024; ++i)
    {
        const auto idx = (size_t) i;
        ASSERT_NEAR (sine[idx], std::sin (twoPi * i / 1024.0), 1.0e-6) << i;

        // A sine-phase triangle: 0 up to 1 at a quarter, -1 at three quarters.
        const auto quarterPhase = std::fmod (i / 256.0, 4.0);
        // quarterPhase counts quarter cycles: i = 256 gives 1 and the peak 1, i = 512 gives 2 and
        // the value 0, i = 768 gives 3 and the trough -1.
        const auto expectedTriangle = i == 1024 ? 0.0 : quarterPhase < 1.0 ? quarterPhase
                                                    : quarterPhase < 3.0   ? 2.0 - quarterPhase
                                                                           : quarterPhase - 4.0;
        ASSERT_NEAR (triangle[idx], expectedTriangle, 1.0e-6) << i;
        ASSERT_NEAR (ramp[idx], i == 1024 ? 0.0 : -1.0 + 2.0 * i / 1023.0, 1.0e-6) << i;
        ASSERT_EQ (square[idx], i == 1024 ? 0.0f : (i < 512 ? 1.0f : -1.0f)) << i;
        ASSERT_EQ (constant[idx], -1.0f);
    }
}

TEST (WavetableLfo, RandomStepTableHoldsTwoSeededDrawsPerCycle)
{
    WavetableLfo lfo;
    lfo.setRandomSeed (1234);

    juce::Random reference (1234);
    const auto first = reference.nextFloat() * 2.0f - 1.0f;
    const auto second = reference.nextFloat() * 2.0f - 1.0f;

    const auto& table = lfo.getTable (WavetableLfo::randomSteps);
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ (table[(size_t) i], i < 512 ? first : second) << i;
}

TEST (WavetableLfo, RandomStepsChangeEveryHalfCycleThroughTheSmoother)
{
    constexpr double sampleRate = 44100.0;
    WavetableLfo lfo;
    lfo.prepare (sampleRate);
    lfo.setRandomSeed (99);

    juce::Random reference (99);
    std::vector<float> levels;
    for (int i = 0; i < 8; ++i)
        levels.push_back (reference.nextFloat() * 2.0f - 1.0f);

    // The rate is left at its starting 1 Hz, so a half cycle lasts 22050 samples and three seconds
    // hold six of them. getValue maps the range -1 to 1 onto 0 to 1.
    std::vector<float> out;
    for (int i = 0; i < 44100 * 3; ++i)
        out.push_back (lfo.getValue (WavetableLfo::randomSteps));

    // Settled near the end of each half cycle; a new pair is drawn at every wrap.
    for (int half = 0; half < 6; ++half)
        EXPECT_NEAR (out[(size_t) (half * 22050 + 22000)], (levels[(size_t) half] + 1.0f) * 0.5f, 1.0e-5f) << half;

    // Between the levels the output moves as the 100 Hz one-pole does.
    const auto a = std::exp (-twoPi * 100.0 / sampleRate);
    const auto target = (levels[1] + 1.0f) * 0.5f;
    // The search starts shortly before the expected edge, where the output has settled and repeats
    // its value; the first change marks the new level.
    int changed = 22040;
    while (out[(size_t) changed] == out[(size_t) changed - 1])
        ++changed;
    EXPECT_NEAR (changed, 22050, 4) << "the phase sums its increment in single precision";

    for (int i = changed + 1; i < changed + 20; ++i)
    {
        // A one-pole smoother shrinks the distance to its target by the factor a per sample, here
        // about 0.986.
        const auto ratio = (out[(size_t) i] - target) / (out[(size_t) i - 1] - target);
        EXPECT_NEAR (ratio, a, 1.0e-3) << i;
    }
}

TEST (WavetableLfo, SquareIsInterpolatedUpToTheClosingEntry)
{
    // At a rate of 1024 Hz the increment is exactly 0.5, so phase 1023.5 is read.
    constexpr double sampleRate = 1024.0;
    WavetableLfo lfo;
    lfo.prepare (sampleRate);
    lfo.setRate (0.5f);

    const auto a = std::exp (-twoPi * 100.0 / sampleRate);
    // Works out a read between two table entries. At 1023.5 that is half of -1 and half of the
    // closing 0, so -0.5.
    const auto squareAt = [] (double phase)
    {
        const auto value = [] (int i)
        { return i >= 1024 ? 0.0 : (i < 512 ? 1.0 : -1.0); };
        const auto k = (int) std::floor (phase);
        const auto f = phase - k;
        return (1.0 - f) * value (k) + f * value (k + 1);
    };

    EXPECT_EQ (squareAt (1023.5), -0.5);

    double smoothed = 0.0;
    // 2048 calls make one cycle at half an entry per call, so the second cycle checks the wrap
    // with the smoother's state carried over.
    for (int n = 0; n < 2048 * 2; ++n)
    {
        const auto phase = std::fmod (n * 0.5, 1024.0);
        smoothed = squareAt (phase) * (1.0 - a) + a * smoothed;
        const auto expected = ((float) smoothed + 1.0f) * 0.5f;
        ASSERT_NEAR (lfo.getValue (WavetableLfo::square), expected, 2.0e-6f) << n;
    }
}

TEST (WavetableLfo, RateHasAFloorAndTickSpansMinusGainToGain)
{
    WavetableLfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (0.001f);
    EXPECT_EQ (lfo.getRate(), 0.01f);
    lfo.setRate (7.5f);
    EXPECT_EQ (lfo.getRate(), 7.5f);

    lfo.setRandomSeed (5);
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 44100; ++i)
    {
        const auto v = lfo.tick();
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    EXPECT_GE (lowest, -1.0f);
    EXPECT_LE (highest, 1.0f);
    EXPECT_LT (lowest, 0.0f) << "tick is centred on 0";
}

//==============================================================================
double triangleReference (double p)
{
    // 0 at 0, 1 at a quarter turn, -1 at three quarters.
    const auto turns = p / twoPi;
    // Holds for one turn, from 0 up to 2 pi, because p is not wrapped here. A half turn gives 2 -
    // 4 * 0.5 = 0.
    return turns < 0.25 ? 4.0 * turns : turns < 0.75 ? 2.0 - 4.0 * turns
                                                     : 4.0 * turns - 4.0;
}

TEST (SyncedLfo, WaveformsFromThePhase)
{
    struct Case
    {
        SyncedLfo::Waveform waveform;
        double (*reference) (double);
    };

    // The half cosines spread half a cosine period over the whole turn, so the Up form goes from
    // -1 to 1. The power pair uses (p + 1) to the power -p: at p = 2 that is 1/9, giving 7/9 for
    // the rise and -7/9 for the fall. Waveform 11 is outside the listed ones and must give 0.
    const Case cases[] = {
        { SyncedLfo::sine, [] (double p)
          { return std::sin (p); } },
        { SyncedLfo::triangle, triangleReference },
        { SyncedLfo::rampUp, [] (double p)
          { return p / pi - 1.0; } },
        { SyncedLfo::rampDown, [] (double p)
          { return 1.0 - p / pi; } },
        { SyncedLfo::pulse, [] (double p)
          { return p < pi ? 1.0 : -1.0; } },
        { SyncedLfo::halfCosineUp, [] (double p)
          { return -std::cos (p / 2.0); } },
        { SyncedLfo::halfCosineDown, [] (double p)
          { return std::cos (p / 2.0); } },
        { SyncedLfo::powerRise, [] (double p)
          { return 1.0 - 2.0 * std::pow (p + 1.0, -p); } },
        { SyncedLfo::powerFall, [] (double p)
          { return 2.0 * std::pow (p + 1.0, -p) - 1.0; } },
        { static_cast<SyncedLfo::Waveform> (11), [] (double)
          { return 0.0; } },
    };

    for (const auto& c : cases)
    {
        SyncedLfo lfo;
        lfo.prepare (44100.0);
        lfo.setWaveform (c.waveform);

        for (double p : { 0.0, 0.3, pi / 2.0, 2.0, 3.0, pi + 0.01, 3.0 * pi / 2.0, 5.5, 6.2 })
        {
            // tick returns the value at the current phase and advances afterwards, so the phase
            // set here is the one evaluated.
            lfo.setPhase (p);
            EXPECT_NEAR (lfo.tick(), c.reference (p), 1.0e-6) << "waveform " << (int) c.waveform << " at " << p;
        }
    }

    EXPECT_EQ (lfo_detail::PhaseOscillator::shape (1, 0.0, 0.5f), 0.0);
    EXPECT_EQ (lfo_detail::PhaseOscillator::shape (1, pi / 2.0, 0.5f), 1.0);
    EXPECT_EQ (lfo_detail::PhaseOscillator::shape (1, 3.0 * pi / 2.0, 0.5f), -1.0);
    EXPECT_EQ (lfo_detail::PhaseOscillator::shape (8, 0.0, 0.5f), 1.0);
    EXPECT_NEAR (lfo_detail::PhaseOscillator::shape (8, 2.0, 0.5f), 2.0 / 9.0 - 1.0, 1.0e-12);
}

TEST (SyncedLfo, EveryFirstRateTakesEffect)
{
    // The constructor's rate field is 1 Hz while its glide starts at 0.01 Hz.
    for (double hz : { 1.0, 4.0, 0.03125, 0.01 })
    {
        SyncedLfo lfo;
        lfo.prepare (44100.0);
        // Asking for 1 Hz matches the starting rate field but must still start the glide; skipping
        // the call as no change would leave the increment wrong.
        lfo.setRate (hz);

        for (int i = 0; i < 2205; ++i)
            lfo.tick();

        EXPECT_NEAR (lfo.getIncrement(), (double) (float) hz * twoPi / 44100.0, 1.0e-15) << hz;
        EXPECT_EQ (lfo.getRate(), hz);
    }

    SyncedLfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (2.0);
    lfo.tick();
    const auto mid = lfo.getIncrement();
    lfo.setRate (2.0);
    lfo.tick();
    EXPECT_GT (lfo.getIncrement(), mid) << "the same rate again keeps the glide going";
}

TEST (SyncedLfo, SetPhaseReducesOnceAndFloorsAtZero)
{
    SyncedLfo lfo;

    // One turn at most is subtracted: 20.0 becomes about 13.72, still more than a turn. Negative
    // phases become 0 rather than wrapping, so -1.0 does not give 5.28.
    for (const auto& [requested, expected] : { std::pair { 7.0, 7.0 - twoPi }, std::pair { -1.0, 0.0 }, std::pair { 20.0, 20.0 - twoPi },
                                               std::pair { twoPi, 0.0 }, std::pair { 1.0, 1.0 } })
    {
        lfo.setPhase (requested);
        EXPECT_DOUBLE_EQ (lfo.getPhase(), expected) << requested;
    }
}

TEST (SyncedLfo, SyncToPositionCountsWholeSamplesAtTheIncrement)
{
    SyncedLfo lfo;
    lfo.prepare (48000.0);
    lfo.setRate (1.0);
    for (int i = 0; i < 2205; ++i)
        lfo.tick();

    const auto increment = twoPi / 48000.0;

    struct Case
    {
        double seconds, offset;
    };

    // At 1 Hz, 0.25 s is a quarter turn. The case of 3 / 96000 s falls between two samples and so
    // tests the rounding. Negative positions wrap upwards: -0.25 s ends at three quarters of a
    // turn.
    for (const auto& c : { Case { 0.25, 0.0 }, Case { 0.25, 1.0 }, Case { 10.5, 0.0 }, Case { 1.0 / 96000.0 * 3.0, 0.0 }, Case { -0.25, 0.0 }, Case { 0.0, -1.0 } })
    {
        lfo.syncToPosition (c.seconds, c.offset);
        auto expected = std::round (c.seconds * 48000.0) * increment + c.offset;
        expected -= twoPi * std::floor (expected / twoPi);
        EXPECT_NEAR (lfo.getPhase(), expected, 1.0e-9) << c.seconds << " " << c.offset;
    }

    lfo.syncToPosition (0.25, 0.0);
    EXPECT_NEAR (lfo.getPhase(), pi / 2.0, 1.0e-9);
}

TEST (SyncedLfo, RandomHoldDrawsAtEachEdgeFromItsSeed)
{
    SyncedLfo lfo;
    lfo.prepare (1000.0);
    lfo.setWaveform (SyncedLfo::randomLevels);
    lfo.setRandomSeed (77);
    juce::Random reference (77);

    const auto firstDraw = (reference.nextFloat() - 0.5f) * 2.0f;
    EXPECT_EQ (lfo.tick(), firstDraw) << "the first step is an edge from the initial state";

    // A set drops repeats, so a single element means the value was held for 100 ticks. They span
    // 0.1 s, well short of half a turn even at 1 Hz.
    std::set<float> held;
    for (int i = 0; i < 100; ++i)
        held.insert (lfo.tick());
    EXPECT_EQ (held, std::set<float> { firstDraw }) << "at 0.01 Hz no further edge comes";

    // Edges lie at pi and at the start of the turn. Moving the phase across them by hand brings
    // one draw per crossing, in step with the reference generator.
    lfo.setPhase (pi + 0.1);
    EXPECT_EQ (lfo.tick(), (reference.nextFloat() - 0.5f) * 2.0f) << "the falling edge draws again";
    lfo.setPhase (0.1);
    EXPECT_EQ (lfo.tick(), (reference.nextFloat() - 0.5f) * 2.0f) << "and the rising one";
}

TEST (SyncedLfo, RandomShapeStaysInRangeAndRepeatsWithItsSeed)
{
    std::vector<float> runs[2];

    for (auto& run : runs)
    {
        SyncedLfo lfo;
        lfo.prepare (44100.0);
        lfo.setWaveform (SyncedLfo::randomShapes);
        lfo.setRandomSeed (3);
        lfo.setRate (8.0);

        for (int i = 0; i < 44100; ++i)
            run.push_back (lfo.tick());
    }

    EXPECT_EQ (runs[0], runs[1]);
    for (auto v : runs[0])
        ASSERT_LE (std::abs (v), 1.0f);
}

//==============================================================================
TEST (ShapeLfo, SmoothsTheDepthScaledWaveform)
{
    constexpr double sampleRate = 44100.0;
    ShapeLfo lfo;
    lfo.setWaveform (ShapeLfo::powerFall);
    lfo.prepare (sampleRate);

    // After prepare the phase moves at the rate field's 1 Hz until a glide steps.
    const auto a = std::exp (-twoPi * 100.0 / sampleRate);
    const auto increment = twoPi / sampleRate;
    double phase = 0.0, smoothed = 0.0;

    for (int n = 0; n < 5000; ++n)
    {
        // The waveform is read before the phase advances; it is 1 at phase 0, so the first output
        // is 1 - a. 5000 samples are less than the 44100 of one cycle, so the phase needs no wrap.
        smoothed = (2.0 * std::pow (phase + 1.0, -phase) - 1.0) * (1.0 - a) + smoothed * a;
        phase += increment;
        ASSERT_NEAR (lfo.tick(), smoothed, 1.0e-6) << n;
    }
}

TEST (ShapeLfo, EveryFirstRateTakesEffectAndDepthGlides)
{
    ShapeLfo lfo;
    lfo.prepare (44100.0);
    lfo.setRate (1.0);

    // The first retarget glides up from the glide's own 0.01 Hz.
    lfo.tick();
    // One tick has taken one of the 2205 steps from 0.01 to 1 Hz.
    EXPECT_NEAR (lfo.getIncrement(), (0.01 + 0.99 / 2205.0) * twoPi / 44100.0, 1.0e-9);

    for (int i = 1; i < 2205; ++i)
        lfo.tick();

    EXPECT_NEAR (lfo.getIncrement(), twoPi / 44100.0, 1.0e-15);

    // Depth 0 drives the smoothed output towards 0 over its 50 ms glide and the smoother.
    lfo.setDepth (0.0f);
    float v = 1.0f;
    // After the depth glide ends, 2000 more samples let the smoother decay: its factor to the
    // power 2000 is about 4e-13, far below the tolerance.
    for (int i = 0; i < 2205 + 2000; ++i)
        v = lfo.tick();
    EXPECT_NEAR (v, 0.0f, 1.0e-6f);
}
} // namespace
