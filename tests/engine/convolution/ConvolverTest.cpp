/*
 * Checks the partitioned convolvers against a plain double-precision convolution, for response
 * lengths, partition sizes and call sizes around the points where one stage hands over to the
 * next. Most tests build a response with testImpulse, prepare a convolver, push noise through it
 * with runBlocks in a given schedule and compare with expectNear. The same bodies run on
 * DoubleConvolver, on Convolver with its thread and on Convolver without one, since the sound must
 * not depend on where the tail is computed. Later tests cover silence, resets and a tail task that
 * is late.
 */
#include "engine/convolution/Convolver.h"
#include "support/TestSignals.h"

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using quelvo::test::directConvolution;
using quelvo::test::noise;

// An impulse response of unit energy whose every sample, the last included, matters.
std::vector<float> testImpulse (size_t length, unsigned seed)
{
    // Noise spread evenly over -A to A has a mean square of A * A / 3. With A = sqrt (3 / length)
    // the sum over the length is about 1, so long and short responses have a similar level.
    auto ir = noise (length, seed, std::sqrt (3.0f / (float) length));
    // Half-scale is far above the level at which trailing samples are dropped, so the used length
    // stays the full one. The length must be at least 1, as back() needs an element.
    ir.back() = ir.back() >= 0.0f ? 0.5f : -0.5f;
    return ir;
}

// The sum of the absolute values is the most the response can amplify an input within -1 to 1, so
// the allowed rounding error grows with it. The 1 keeps a floor for very small responses.
double tolerance (const std::vector<float>& h)
{
    double sum = 0.0;
    for (auto v : h)
        sum += std::abs (v);
    return 1e-5 * (1.0 + sum);
}

// A named rule for the size of each call. It must return at least 1, as a size of 0 would keep
// runBlocks from ever moving on.
struct Schedule
{
    std::string name;
    std::function<int (std::mt19937&)> nextBlock;
};

// The order is part of the contract: tests pick [1] for random sizes up to the head and [3] for
// sizes above it. For a head of 16 the latter gives 17 to 83 samples.
std::vector<Schedule> schedulesFor (int head)
{
    return {
        { "constant head", [head] (std::mt19937&)
          { return head; } },
        { "random 1..head", [head] (std::mt19937& rng)
          { return std::uniform_int_distribution<int> (1, head) (rng); } },
        { "single samples", [] (std::mt19937&)
          { return 1; } },
        { "larger than head", [head] (std::mt19937& rng)
          { return std::uniform_int_distribution<int> (head + 1, 5 * head + 3) (rng); } },
    };
}

// Feeds the whole input through in blocks of the schedule; a sentinel shows samples never written.
template <typename ConvolverType>
std::vector<float> runBlocks (ConvolverType& convolver, const std::vector<float>& x, const Schedule& schedule, unsigned seed)
{
    std::mt19937 rng (seed);
    std::vector<float> y (x.size(), 1.0e9f);
    size_t pos = 0;
    while (pos < x.size())
    {
        // The last block is cut to what is left. Input and output are separate vectors, so these
        // runs do not cover processing in place.
        const auto n = std::min ((size_t) schedule.nextBlock (rng), x.size() - pos);
        convolver.process (x.data() + pos, y.data() + pos, (int) n);
        pos += n;
    }
    return y;
}

void expectNear (const std::vector<float>& y, const std::vector<double>& reference, double tol, const std::string& what)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The size check comes
    // first so that the loop cannot read past the reference.
    ASSERT_EQ (y.size(), reference.size());
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR (y[i], reference[i], tol) << what << ", sample " << i;
}

/** Builds a Convolver without its thread, as when the thread cannot be started. */
struct ThreadlessConvolver : public wexel::Convolver
{
    ThreadlessConvolver()
        : wexel::Convolver (WithoutBackgroundThread {})
    {
    }
};

// A factory rather than an object, because each case needs a convolver with no history. It returns
// the base type, so one test body can drive every variant.
struct Variant
{
    const char* name;
    std::function<std::unique_ptr<wexel::DoubleConvolver>()> make;
};

const std::vector<Variant> variants {
    { "DoubleConvolver", []
      { return std::make_unique<wexel::DoubleConvolver>(); } },
    { "Convolver", []
      { return std::make_unique<wexel::Convolver>(); } },
    { "Convolver without thread", []
      { return std::make_unique<ThreadlessConvolver>(); } },
};
} // namespace

TEST (SpectrumKernels, MultiplyAccumulateMatchesComplexProductAlsoInPlace)
{
    // Multiples of four and their neighbours, so that elements left over after whole groups are
    // checked as well.
    for (int count : { 1, 3, 4, 5, 17, 64, 65 })
    {
        const auto ar = noise ((size_t) count, 1), ai = noise ((size_t) count, 2);
        const auto br = noise ((size_t) count, 3), bi = noise ((size_t) count, 4);
        // The outputs start with noise, not zeros, so that overwriting instead of adding would be
        // noticed.
        auto outR = noise ((size_t) count, 5), outI = noise ((size_t) count, 6);

        std::vector<std::complex<double>> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back (std::complex<double> (outR[(size_t) i], outI[(size_t) i])
                                + std::complex<double> (ar[(size_t) i], ai[(size_t) i]) * std::complex<double> (br[(size_t) i], bi[(size_t) i]));

        wexel::accumulateSpectrumProduct (outR.data(), outI.data(), ar.data(), ai.data(), br.data(), bi.data(), count);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_NEAR (outR[(size_t) i], expected[(size_t) i].real(), 1e-6);
            EXPECT_NEAR (outI[(size_t) i], expected[(size_t) i].imag(), 1e-6);
        }

        // a *= (1 + b) written back into a itself.
        auto inR = ar, inI = ai;
        // The output is also the first operand. Both parts of a value have to be read before
        // either is written, or the new real part would end up in the imaginary one.
        wexel::accumulateSpectrumProduct (inR.data(), inI.data(), inR.data(), inI.data(), br.data(), bi.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const auto a = std::complex<double> (ar[(size_t) i], ai[(size_t) i]);
            const auto e = a + a * std::complex<double> (br[(size_t) i], bi[(size_t) i]);
            EXPECT_NEAR (inR[(size_t) i], e.real(), 1e-6);
            EXPECT_NEAR (inI[(size_t) i], e.imag(), 1e-6);
        }
    }

    std::vector<float> result (4, 7.0f), a (4, 1.0f);
    // With a null second input the call leaves the result alone, so the 7 stays. With both inputs
    // the sum 1 + 1 replaces the 7 rather than being added to it.
    wexel::addBuffers (result.data(), a.data(), nullptr, 4);
    EXPECT_EQ (result, std::vector<float> (4, 7.0f));
    wexel::addBuffers (result.data(), a.data(), a.data(), 4);
    EXPECT_EQ (result, std::vector<float> (4, 2.0f));
}

TEST (SingleConvolver, MatchesDirectConvolutionForAnyBlocks)
{
    for (int part : { 1, 2, 16, 64 })
        for (size_t length : { (size_t) 1, (size_t) part, (size_t) part + 1, (size_t) (5 * part - 1), (size_t) 200 })
        {
            const auto h = testImpulse (length, (unsigned) (part * 1000 + (int) length));
            const auto x = noise (700, 11);
            const auto reference = directConvolution (x, h);

            for (const auto& schedule : schedulesFor (part))
            {
                // Made anew for each schedule, so the history starts empty as the reference
                // assumes.
                wexel::SingleConvolver convolver;
                ASSERT_TRUE (convolver.prepare (part, h.data(), (int) length));
                // Rounded up, so a partly filled last partition counts: 200 samples in partitions
                // of 64 give (200 + 63) / 64 = 4.
                EXPECT_EQ (convolver.getPartitionCount(), (int) ((length + (size_t) part - 1) / (size_t) part));
                expectNear (runBlocks (convolver, x, schedule, 3), reference, tolerance (h),
                            "partition " + std::to_string (part) + ", length " + std::to_string (length) + ", " + schedule.name);
            }
        }
}

TEST (DoubleConvolver, RoundsPartitionSizesUpToPowersOfTwo)
{
    struct Case
    {
        int head, tail, expectedHead, expectedTail;
    };
    // Sizes of 0 and below become 1; 300 goes up to 512 and 3 to 4, while exact powers of two
    // stay.
    for (const auto& c : { Case { 256, 8192, 256, 8192 }, Case { 300, 5000, 512, 8192 }, Case { 1, 2, 1, 2 }, Case { 0, 3, 1, 4 }, Case { -5, 64, 1, 64 } })
    {
        const auto h = testImpulse (10, 1);
        wexel::DoubleConvolver convolver;
        ASSERT_TRUE (convolver.prepare (c.head, c.tail, h.data(), 10));
        EXPECT_EQ (convolver.getHeadSize(), c.expectedHead) << c.head;
        EXPECT_EQ (convolver.getTailSize(), c.expectedTail) << c.tail;
    }
}

TEST (DoubleConvolver, ATailRequestBelowTheHeadIsRaisedToIt)
{
    const auto h = testImpulse (700, 71);
    const auto x = noise (2000, 72);
    const auto reference = directConvolution (x, h);

    for (const auto& variant : variants)
    {
        auto convolver = variant.make();
        // A tail of 16 below a head of 64 cannot work as asked, so both become 64. The output is
        // compared too, since the stages then have equal sizes.
        convolver->prepare (64, 16, h.data(), (int) h.size());
        EXPECT_EQ (convolver->getTailSize(), 64);
        expectNear (runBlocks (*convolver, x, schedulesFor (64)[3], 2), reference, tolerance (h), variant.name);
    }
}

TEST (DoubleConvolver, UsesOnlyTheStagesTheLengthNeeds)
{
    struct Case
    {
        int length;
        bool near, far;
    };
    // With a tail of 64, the head stage covers samples 0 to 63, the near tail 64 to 127 and the
    // far tail the rest. Lengths 64 and 128 just fill a stage; one sample more brings in the next.
    for (const auto& c : { Case { 1, false, false }, Case { 64, false, false }, Case { 65, true, false }, Case { 128, true, false }, Case { 129, true, true }, Case { 1000, true, true } })
    {
        const auto h = testImpulse ((size_t) c.length, 2);
        wexel::DoubleConvolver convolver;
        convolver.prepare (16, 64, h.data(), c.length);
        EXPECT_TRUE (convolver.isPrepared());
        EXPECT_EQ (convolver.hasNearTail(), c.near) << c.length;
        EXPECT_EQ (convolver.hasFarTail(), c.far) << c.length;
    }
}

// Impulse-response lengths at and around every stage boundary (head 16, tail 64).
TEST (DoubleConvolver, MatchesDirectConvolutionAroundEveryStageBoundary)
{
    constexpr int head = 16, tail = 64;
    const std::vector<int> lengths { 1, 2, 15, 16, 17, 63, 64, 65, 127, 128, 129, 191, 192, 193, 255, 256, 257, 450 };
    // Well beyond the longest response of 450 samples, so the output also includes a long stretch
    // in which the whole response takes part.
    const auto x = noise (1400, 21);

    for (const auto& variant : variants)
        for (int length : lengths)
        {
            const auto h = testImpulse ((size_t) length, (unsigned) length);
            const auto reference = directConvolution (x, h);

            for (const auto& schedule : schedulesFor (head))
            {
                auto convolver = variant.make();
                ASSERT_TRUE (convolver->prepare (head, tail, h.data(), length));
                // Nothing may be trimmed here: a response shortened by one sample would no longer
                // test the boundary it was chosen for.
                EXPECT_EQ (convolver->getUsedLength(), length);
                expectNear (runBlocks (*convolver, x, schedule, (unsigned) length), reference, tolerance (h),
                            std::string (variant.name) + ", length " + std::to_string (length) + ", " + schedule.name);
            }
        }
}

TEST (DoubleConvolver, MatchesDirectConvolutionWithBlocksLongerThanATailBlock)
{
    constexpr int head = 32, tail = 128;
    const auto h = testImpulse (1000, 5);
    const auto x = noise (3000, 6);
    const auto reference = directConvolution (x, h);
    // Each call is longer than the tail block of 128, so it crosses at least one tail boundary,
    // and up to 700 samples cross five or more. The tail work then has to be handed over several
    // times within one call.
    const Schedule longBlocks { "longer than the tail", [] (std::mt19937& rng)
                                { return std::uniform_int_distribution<int> (129, 700) (rng); } };

    for (const auto& variant : variants)
    {
        auto convolver = variant.make();
        convolver->prepare (head, tail, h.data(), (int) h.size());
        expectNear (runBlocks (*convolver, x, longBlocks, 8), reference, tolerance (h), variant.name);
    }
}

TEST (DoubleConvolver, DiracGivesTheInputBackWithoutDelay)
{
    const std::vector<float> dirac { 1.0f, 0.0f, 0.0f };
    const auto x = noise (500, 31);

    for (int headRequest : { 1, 4, 64 })
        for (const auto& schedule : schedulesFor (headRequest))
        {
            wexel::Convolver convolver;
            convolver.prepare (headRequest, 2 * headRequest, dirac.data(), (int) dirac.size());
            // The two zeros at the end are dropped, which leaves a response of a single sample.
            EXPECT_EQ (convolver.getUsedLength(), 1);

            const auto y = runBlocks (convolver, x, schedule, 9);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR (y[i], x[i], 1e-6) << "head " << headRequest << ", " << schedule.name << ", sample " << i;
        }
}

TEST (DoubleConvolver, TrailingNearSilenceIsDropped)
{
    auto h = testImpulse (300, 41);
    // Just below 1e-6, where samples count as silence. Being noise and not zeros, it shows that
    // the cut goes by level.
    const auto belowThreshold = noise (10000, 42, 0.9e-6f);
    h.insert (h.end(), belowThreshold.begin(), belowThreshold.end());

    wexel::Convolver convolver;
    convolver.prepare (16, 64, h.data(), (int) h.size());
    EXPECT_EQ (convolver.getUsedLength(), 300);

    // The reference uses only the first 300 samples, so this checks that the kept part is still
    // convolved correctly after the cut.
    const std::vector<float> trimmed (h.begin(), h.begin() + 300);
    const auto x = noise (800, 43);
    expectNear (runBlocks (convolver, x, schedulesFor (16)[1], 1), directConvolution (x, trimmed), tolerance (trimmed), "trimmed");
}

TEST (DoubleConvolver, SilentOrEmptyResponseLeavesItUnpreparedAndOutputUntouched)
{
    const auto quiet = noise (5000, 51, 0.99e-6f);
    const std::vector<float> zeros (100, 0.0f);

    struct Case
    {
        const float* ir;
        int length;
    };
    for (const auto& c : { Case { quiet.data(), (int) quiet.size() }, Case { zeros.data(), 100 }, Case { zeros.data(), 0 }, Case { nullptr, 0 } })
    {
        wexel::Convolver convolver;
        // Silence is no failure, so prepare returns true although nothing is prepared. A caller
        // has to ask isPrepared to learn whether process will write anything.
        EXPECT_TRUE (convolver.prepare (64, 128, c.ir, c.length));
        EXPECT_FALSE (convolver.isPrepared());

        const auto x = noise (256, 52);
        // Filled with 3 to tell an output left alone from one set to 0. The caller must therefore
        // put something sensible there itself.
        std::vector<float> y (256, 3.0f);
        convolver.process (x.data(), y.data(), 256);
        EXPECT_EQ (y, std::vector<float> (256, 3.0f));
    }
}

TEST (DoubleConvolver, AfterResetOutputDependsOnlyOnNewInput)
{
    struct Sizes
    {
        int head, tail;
    };

    // The second and third have heads of several partitions, whose older spectra a reset leaves
    // stale; the first has a direct-form head.
    for (const auto sizes : { Sizes { 16, 64 }, Sizes { 16, 512 }, Sizes { 128, 256 } })
    {
        // Longer than three tail blocks, so the near and the far tail are both in use when the
        // reset comes.
        const auto h = testImpulse ((size_t) (3 * sizes.tail + 37), 61);
        const auto before = noise ((size_t) (4 * sizes.tail), 62);
        const auto after = noise ((size_t) (4 * sizes.tail), 63);
        const auto reference = directConvolution (after, h);

        // The reset comes before any input, in the middle of a block, exactly at a tail boundary
        // and after four tail blocks. The reference knows only the input after it, so any leftover
        // history shows as an error.
        for (const auto& variant : variants)
            for (size_t resetAt : { (size_t) 0, (size_t) 37, (size_t) sizes.tail, before.size() })
            {
                auto convolver = variant.make();
                convolver->prepare (sizes.head, sizes.tail, h.data(), (int) h.size());

                std::vector<float> scratch (before.size());
                convolver->process (before.data(), scratch.data(), (int) resetAt);
                convolver->reset();
                EXPECT_TRUE (convolver->isPrepared());

                expectNear (runBlocks (*convolver, after, schedulesFor (sizes.head)[1], 4), reference, tolerance (h),
                            std::string (variant.name) + ", head " + std::to_string (sizes.head) + ", tail "
                                + std::to_string (sizes.tail) + ", reset after " + std::to_string (resetAt));
            }
    }
}

TEST (DoubleConvolver, PartitionsNeverGoBelowTheFloorAndShortHeadsUseTheDirectForm)
{
    struct Case
    {
        int head, tail, expectedPartition;
    };

    const auto floor = wexel::DoubleConvolver::minimumPartition;
    // The partition is the head size raised to the floor, but no larger than the tail: head 1 with
    // tail 64 gives 64, and with tail 2 it gives 2.
    for (const auto& c : { Case { 1, 8192, floor }, Case { 32, 8192, floor }, Case { floor, 8192, floor }, Case { 512, 8192, 512 }, Case { 1, 64, 64 }, Case { 1, 2, 2 } })
    {
        const auto h = testImpulse (10, 1);
        wexel::DoubleConvolver convolver;
        convolver.prepare (c.head, c.tail, h.data(), 10);
        EXPECT_EQ (convolver.getHeadPartitionSize(), c.expectedPartition) << c.head << " / " << c.tail;
    }

    // Prepared for single samples with the engine's default tail: exact, without delay.
    const auto h = testImpulse (3 * 8192 + 500, 91);
    const auto x = noise (3 * 8192 + 2000, 92);
    const auto reference = directConvolution (x, h);
    // A block of 7 does not divide the partitions, so calls end at ever different places within
    // them; 1 and 32 are powers of two.
    for (int block : { 1, 7, 32 })
    {
        wexel::Convolver convolver;
        convolver.prepare (block, 8192, h.data(), (int) h.size());
        const Schedule fixed { "fixed", [block] (std::mt19937&)
                               { return block; } };
        expectNear (runBlocks (convolver, x, fixed, 1), reference, tolerance (h), "block " + std::to_string (block));
    }
}

/** A convolver whose far-tail task is late once: at the given tail block its wait gives up. */
struct LateOnceConvolver : public wexel::DoubleConvolver
{
    explicit LateOnceConvolver (int lateAtCall)
        : lateAt (lateAtCall)
    {
    }

    // Counts from 1, so lateAt = 3 makes the third wait report failure and the others succeed. It
    // returns at once, which makes the delay repeatable without real timing.
    bool waitForTailTask() override { return ++calls != lateAt; }

    int lateAt, calls = 0;
};

// A late task costs the far tail its history up to that tail block, never the audio thread a
// wait: the far tail starts again from the input of the block it missed.
TEST (DoubleConvolver, ALateTailTaskSilencesOnlyTheFarTailUntilItCatchesUp)
{
    constexpr int head = 16, tail = 64;
    const auto h = testImpulse (6 * tail + 11, 81);
    const auto x = noise (16 * tail, 82);

    LateOnceConvolver convolver (3);
    convolver.prepare (head, tail, h.data(), (int) h.size());
    const auto y = runBlocks (convolver, x, schedulesFor (head)[1], 5);
    EXPECT_EQ (convolver.getLateTailTasks(), 1);

    // The third tail boundary falls after 3 tail blocks: what the far tail had made by then is
    // played, after it only input from there on reaches the far tail.
    const size_t lostBefore = 3 * tail;
    // The first two tail blocks of the response, 128 samples, belong to the stages that do not
    // depend on the late task.
    const std::vector<float> nearPart (h.begin(), h.begin() + 2 * tail);
    std::vector<float> farPart (h.size(), 0.0f);
    // Keeps its 128 leading zeros, so the far part stays at its true delay. Added together, both
    // parts give the whole response again.
    std::copy (h.begin() + 2 * tail, h.end(), farPart.begin() + 2 * tail);
    auto kept = x;
    // Removes the input of the first three tail blocks, 192 samples, which the far tail has lost.
    // Through the 128 zeros of the far part, its sound returns at sample 320 at the earliest.
    std::fill (kept.begin(), kept.begin() + (long) lostBefore, 0.0f);

    const auto whole = directConvolution (x, h);
    const auto a = directConvolution (x, nearPart);
    const auto b = directConvolution (kept, farPart);
    std::vector<double> reference (x.size());
    // Up to sample 192 nothing is missing. From there on the near part still has its full input
    // history, and only the far part works with the reduced one.
    for (size_t i = 0; i < x.size(); ++i)
        reference[i] = i < lostBefore ? whole[i] : a[i] + b[i];

    expectNear (y, reference, tolerance (h), "late once");
}

TEST (Convolver, RunsTheTailOnItsThreadOrInlineWhenItHasNone)
{
    wexel::Convolver threaded;
    // Checked before prepare: the thread belongs to the object from its construction on, not to a
    // loaded response.
    EXPECT_TRUE (threaded.hasBackgroundThread());

    ThreadlessConvolver inlineOnly;
    EXPECT_FALSE (inlineOnly.hasBackgroundThread());
}
