// The chain's small DSP units per sample at 44.1 kHz, next to JUCE's own units where JUCE has one.
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DriveStage.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Lfos.h"
#include "engine/dsp/Modulation.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Times each unit on blocks of 512 noise samples and reports the cost per sample. A benchmark sets
// up its unit once, outside the timing, then hands a lambda to runBlocks, which owns the buffers
// and the timed loop, or to runPerSample, which adapts a one-sample function to it. The buffers
// are processed in place and never refilled, so a unit that reads its input gets its own previous
// output from the second iteration on.
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;

void reportPerSample (benchmark::State& state)
{
    // Inverted rate: time divided by iterations times 512, so a block of 5.12 microseconds reads
    // as 10 ns. A sample here is one position in the block; where the body handles both channels,
    // the figure covers the pair.
    state.counters["time/sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct StereoNoise
{
    StereoNoise()
    {
        // A fixed seed gives every benchmark the same noise, scaled from 0..1 to -1..1, with left
        // and right drawn in turn.
        juce::Random random (1);
        for (int i = 0; i < blockSize; ++i)
        {
            left.push_back (random.nextFloat() * 2.0f - 1.0f);
            right.push_back (random.nextFloat() * 2.0f - 1.0f);
        }
    }

    std::vector<float> left, right;
};

template <typename Body>
void runBlocks (benchmark::State& state, Body&& body)
{
    StereoNoise input;
    auto left = input.left, right = input.right;

    for (auto _ : state)
    {
        body (left.data(), right.data());
        // These calls make the compiler treat the buffers as read and memory as changed, so it
        // can't drop the body's writes or move the work out of the loop.
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}

/** Runs a one-sample body over the left channel of every block. */
template <typename Body>
void runPerSample (benchmark::State& state, Body&& body)
{
    // The right channel stays untouched, so the reported time is for one channel only. Generators
    // ignore the argument, and their result overwrites the sample.
    runBlocks (state, [&] (float* l, float*)
               {
                   for (int i = 0; i < blockSize; ++i)
                       l[i] = body (l[i]); });
}

//==============================================================================
BiquadFilter makePeakFilter()
{
    BiquadFilter filter;
    filter.setType (BiquadFilter::peak);
    filter.prepare (sampleRate, 0.01f);
    filter.setFrequency (440.0);
    filter.setQ (10.0);
    filter.setGain (-14.0);
    // Comes last, once type, rate, frequency, Q and gain are set: juceIirBlock reads the
    // coefficients directly afterwards, without a sample having been processed.
    filter.jumpToTargets();
    return filter;
}

/** A fixed peak filter on both channels, as the chain runs its three. */
void biquadBlock (benchmark::State& state)
{
    auto filter = makePeakFilter();
    runBlocks (state, [&] (float* l, float* r)
               { filter.processBlock (l, r, blockSize); });
}
BENCHMARK (biquadBlock);

/** JUCE's IIR filter with the same coefficients, one per channel. */
void juceIirBlock (benchmark::State& state)
{
    const auto c = makePeakFilter().getCoefficients (0);
    // JUCE takes a0 as the fourth value and divides the others by it; 1 leaves them as they are.
    // The object is reference-counted and shared by both filters, which keep separate states and
    // release it with the last of them.
    auto coefficients = new juce::dsp::IIR::Coefficients<float> ((float) c.b0, (float) c.b1, (float) c.b2, 1.0f, (float) c.a1, (float) c.a2);
    juce::dsp::IIR::Filter<float> left (coefficients), right (coefficients);

    runBlocks (state, [&] (float* l, float* r)
               {
                   for (int i = 0; i < blockSize; ++i)
                   {
                       l[i] = left.processSample (l[i]);
                       r[i] = right.processSample (r[i]);
                   } });
}
BENCHMARK (juceIirBlock);

/** A band-pass retargeted every sample, so that it redesigns every sample (the voices' case). */
void biquadGlidingPerSample (benchmark::State& state)
{
    BiquadFilter filter;
    filter.setType (BiquadFilter::bandPass);
    filter.prepare (sampleRate, 1.0f);
    juce::Random random (2);

    runBlocks (state, [&] (float* l, float*)
               {
                   for (int i = 0; i < blockSize; ++i)
                   {
                       // Frequency moves at random between 1000 and 1600 and Q between 0.6 and
                       // 0.8, both set before the sample is filtered. The two random draws per
                       // sample are part of the measured time.
                       filter.setFrequency (1000.0 + random.nextFloat() * 600.0);
                       filter.setQ (0.6 + random.nextFloat() * 0.2);
                       l[i] = filter.processSample (l[i], 0);
                   } });
}
BENCHMARK (biquadGlidingPerSample);

void envelopeFollowerUpdate (benchmark::State& state)
{
    EnvelopeFollower follower;
    follower.setup ((int) sampleRate, 250.0, 1600.0, 1.0f);
    // The level is read after each update and kept from the optimiser, so that the follower's
    // result counts as used.
    runBlocks (state, [&] (float* l, float* r)
               { follower.update (blockSize, l, r); benchmark::DoNotOptimize (follower.getLevel()); });
}
BENCHMARK (envelopeFollowerUpdate);

void noiseGenerator (benchmark::State& state)
{
    NoiseGenerator noise;
    runPerSample (state, [&] (float)
                  { return noise.nextSample (0.15f); });
}
BENCHMARK (noiseGenerator);

//==============================================================================
void wavetableLfoSquare (benchmark::State& state)
{
    WavetableLfo lfo;
    lfo.prepare (sampleRate);
    lfo.setRate (11.5f);
    // Asks for the waveform by name through getValue, whereas wavetableLfoRandomSteps times the
    // same class through tick.
    runPerSample (state, [&] (float)
                  { return lfo.getValue (WavetableLfo::square); });
}
BENCHMARK (wavetableLfoSquare);

void wavetableLfoRandomSteps (benchmark::State& state)
{
    WavetableLfo lfo;
    lfo.prepare (sampleRate);
    lfo.setRate (1.5f);
    runPerSample (state, [&] (float)
                  { return lfo.tick(); });
}
BENCHMARK (wavetableLfoRandomSteps);

void syncedLfoTriangle (benchmark::State& state)
{
    SyncedLfo lfo;
    lfo.prepare (sampleRate);
    lfo.setWaveform (SyncedLfo::triangle);
    lfo.setRate (4.0);
    runPerSample (state, [&] (float)
                  { return lfo.tick(); });
}
BENCHMARK (syncedLfoTriangle);

/** JUCE's table-free sine oscillator at the same rate. */
void juceOscillatorSine (benchmark::State& state)
{
    // No table size is passed, so JUCE calls std::sin for each sample instead of looking values
    // up.
    juce::dsp::Oscillator<float> oscillator ([] (float x)
                                             { return std::sin (x); });
    oscillator.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });
    // true sets the frequency at once; otherwise the oscillator would glide towards it during the
    // first samples.
    oscillator.setFrequency (4.0f, true);
    // processSample adds its argument to the oscillator's output, so 0 yields the bare sine.
    runPerSample (state, [&] (float)
                  { return oscillator.processSample (0.0f); });
}
BENCHMARK (juceOscillatorSine);

void shapeLfoWobble (benchmark::State& state)
{
    ShapeLfo lfo;
    lfo.setWaveform (ShapeLfo::powerFall);
    lfo.prepare (sampleRate);
    lfo.setRate (0.3);
    runPerSample (state, [&] (float)
                  { return lfo.tick(); });
}
BENCHMARK (shapeLfoWobble);

//==============================================================================
void fastTanhFloat (benchmark::State& state)
{
    // The three tanh benchmarks share this expression and differ only in the function called, so
    // their times compare directly.
    runPerSample (state, [] (float x)
                  { return fastTanh (x * 1.5f) * 0.99f; });
}
BENCHMARK (fastTanhFloat);

void stdTanhFloat (benchmark::State& state)
{
    // Small samples grow by 1.5 * 0.99 = 1.485 per pass, so repeated passes don't fade to silence:
    // nonzero samples settle near 0.84 or -0.84, where 0.99 * tanh (1.5 * x) equals x.
    runPerSample (state, [] (float x)
                  { return std::tanh (x * 1.5f) * 0.99f; });
}
BENCHMARK (stdTanhFloat);

void juceFastMathTanh (benchmark::State& state)
{
    // Arguments are at most 1.5 in size, well inside the range of -5 to 5 for which JUCE's
    // approximation is meant.
    runPerSample (state, [] (float x)
                  { return juce::dsp::FastMathApproximations::tanh (x * 1.5f) * 0.99f; });
}
BENCHMARK (juceFastMathTanh);

/** The drive stage with the plug-in's settings record, both channels. */
void driveStage (benchmark::State& state)
{
    DriveStage stage;
    stage.prepare (sampleRate);
    stage.applySettings (DriveSettings {});
    // The stage takes its last argument as a callable, not a number; a constant 0.7 keeps the cost
    // of producing the value out of the comparison.
    runBlocks (state, [&] (float* l, float* r)
               { stage.process (l, r, blockSize, []
                                { return 0.7f; }); });
}
BENCHMARK (driveStage);

void tremoloUnit (benchmark::State& state)
{
    TremoloUnit tremolo;
    tremolo.prepare (sampleRate);
    tremolo.setDepth (1.5f);
    // Depth is set once before the loop, so only the running effect is timed, on both channels in
    // one call.
    runBlocks (state, [&] (float* l, float* r)
               { tremolo.process (l, r, blockSize); });
}
BENCHMARK (tremoloUnit);

void vibratoUnit (benchmark::State& state)
{
    VibratoUnit vibrato;
    vibrato.prepare (sampleRate);
    vibrato.setModulation (7.5f);
    runBlocks (state, [&] (float* l, float* r)
               { vibrato.process (l, r, blockSize); });
}
BENCHMARK (vibratoUnit);

void simpleComp (benchmark::State& state)
{
    chunkware_simple::SimpleComp comp;
    comp.setRateHz (sampleRate);
    comp.setRatioValue (0.4942);
    comp.setAttackMs (10.0);
    comp.setReleaseMs (120.0);
    comp.setThresholdDb (-12.0);

    runBlocks (state, [&] (float* l, float* r)
               {
                   for (int i = 0; i < blockSize; ++i)
                   {
                       // The compressor works on doubles and changes both in place, one pair per
                       // call. The conversions from float and back are therefore part of its time.
                       double a = l[i], b = r[i];
                       comp.process (a, b);
                       l[i] = (float) a;
                       r[i] = (float) b;
                   } });
}
BENCHMARK (simpleComp);
} // namespace
