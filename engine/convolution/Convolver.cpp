#include "engine/convolution/Convolver.h"
#include "engine/convolution/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace wexel
{
namespace
{
bool rangesOverlap (const float* a, const float* b, int count) noexcept
{
    return a < b + count && b < a + count;
}

// Kept a plain loop over contiguous arrays: with the no-alias promise the compiler
// vectorises it, and it dominates the cost of long impulse responses.
QUELVO_VECTOR_CLONES void multiplyAccumulateDistinct (float* __restrict outReal, float* __restrict outImag,
                                                      const float* __restrict aReal, const float* __restrict aImag,
                                                      const float* __restrict bReal, const float* __restrict bImag, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        outReal[i] += aReal[i] * bReal[i] - aImag[i] * bImag[i];
        outImag[i] += aReal[i] * bImag[i] + aImag[i] * bReal[i];
    }
}

int nextPowerOfTwoAtLeast (int request) noexcept
{
    int size = 1;
    while (size < request)
        size <<= 1;
    return size;
}

void copySamples (float* dest, const float* source, int count) noexcept
{
    std::memcpy (dest, source, (size_t) count * sizeof (float));
}

void addInto (float* dest, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        dest[i] += source[i];
}
} // namespace

//==============================================================================
SpectrumBuffer::SpectrumBuffer (size_t bins)
    : size (bins)
    , real (bins)
    , imag (bins)
{
}

void SpectrumBuffer::resize (size_t bins)
{
    size = bins;
    real.resize (bins);
    imag.resize (bins);
}

void SpectrumBuffer::clear() noexcept
{
    real.clear();
    imag.clear();
}

void accumulateSpectrumProduct (float* outReal, float* outImag,
                                const float* aReal, const float* aImag,
                                const float* bReal, const float* bImag, int count) noexcept
{
    if (count <= 0)
        return;

    bool distinct = true;
    for (const auto* out : { outReal, outImag })
        for (const auto* in : { aReal, aImag, bReal, bImag })
            distinct = distinct && ! rangesOverlap (out, in, count);
    distinct = distinct && ! rangesOverlap (outReal, outImag, count);

    if (distinct)
    {
        multiplyAccumulateDistinct (outReal, outImag, aReal, aImag, bReal, bImag, count);
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        const float ar = aReal[i], ai = aImag[i], br = bReal[i], bi = bImag[i];
        outReal[i] += ar * br - ai * bi;
        outImag[i] += ar * bi + ai * br;
    }
}

void accumulateSpectrumProduct (SpectrumBuffer& out, const SpectrumBuffer& a, const SpectrumBuffer& b) noexcept
{
    accumulateSpectrumProduct (out.real.getData(), out.imag.getData(),
                               a.real.getData(), a.imag.getData(),
                               b.real.getData(), b.imag.getData(), (int) out.size);
}

void addBuffers (float* result, const float* a, const float* b, int count) noexcept
{
    if (a == nullptr || b == nullptr)
        return;

    for (int i = 0; i < count; ++i)
        result[i] = a[i] + b[i];
}

//==============================================================================
namespace
{
using vector::Float8;
using vector::load8;
using vector::store8;

/** Where the partition sums read: spectra of 2 x stride floats each (real parts, then imaginary
    parts), the impulse response's in order, the input's in a ring whose newest slot holds the
    partition being filled and whose next slots hold older and older ones. */
struct PartitionSum
{
    float* outReal;
    const float* startReal; // added to the sum; null for none
    const float* ir;
    const float* input;
    int stride;
    int ringSize;
    int newest;
    int firstPart, endPart; // partitions [firstPart, endPart) of the response
};

// out = start + sum of ir[p] x input[(newest + p) mod ring] over the partitions, eight or sixteen
// bins at a time, with the sums held in registers across all partitions.
template <int lanes>
QUELVO_KERNEL_BODY void sumBins (const PartitionSum& s, int bin) noexcept
{
    constexpr int vectors = lanes / 8;
    const auto stride = (size_t) s.stride;
    Float8 re[(size_t) vectors], im[(size_t) vectors];

    for (int v = 0; v < vectors; ++v)
    {
        const auto at = (size_t) bin + (size_t) v * 8;
        re[v] = s.startReal != nullptr ? load8 (s.startReal + at) : Float8 {};
        im[v] = s.startReal != nullptr ? load8 (s.startReal + stride + at) : Float8 {};
    }

    auto slot = s.newest + s.firstPart;
    if (slot >= s.ringSize)
        slot -= s.ringSize;

    const auto* h = s.ir + (size_t) s.firstPart * 2 * stride + (size_t) bin;

    for (int p = s.firstPart; p < s.endPart; ++p, h += 2 * stride)
    {
        const auto* x = s.input + (size_t) slot * 2 * stride + (size_t) bin;

        for (int v = 0; v < vectors; ++v)
        {
            const auto hr = load8 (h + v * 8), hi = load8 (h + stride + (size_t) v * 8);
            const auto xr = load8 (x + v * 8), xi = load8 (x + stride + (size_t) v * 8);
            re[v] = re[v] + hr * xr;
            re[v] = re[v] - hi * xi;
            im[v] = im[v] + hr * xi;
            im[v] = im[v] + hi * xr;
        }

        if (++slot == s.ringSize)
            slot = 0;
    }

    for (int v = 0; v < vectors; ++v)
    {
        const auto at = (size_t) bin + (size_t) v * 8;
        store8 (s.outReal + at, re[v]);
        store8 (s.outReal + stride + at, im[v]);
    }
}

// The same sum for long spectra: a stretch of bins at a time, partition after partition, so that
// each spectrum is read in one run and the sums stay in the first-level cache.
QUELVO_KERNEL_BODY void sumStretches (const PartitionSum& s) noexcept
{
    constexpr int stretch = 512;
    const auto stride = (size_t) s.stride;
    auto* outIm = s.outReal + stride;

    for (int first = 0; first < s.stride; first += stretch)
    {
        const int end = std::min (s.stride, first + stretch);

        for (int b = first; b < end; b += 8)
        {
            store8 (s.outReal + b, s.startReal != nullptr ? load8 (s.startReal + b) : Float8 {});
            store8 (outIm + b, s.startReal != nullptr ? load8 (s.startReal + stride + (size_t) b) : Float8 {});
        }

        auto slot = s.newest + s.firstPart;
        if (slot >= s.ringSize)
            slot -= s.ringSize;

        for (int p = s.firstPart; p < s.endPart; ++p)
        {
            const auto* h = s.ir + (size_t) p * 2 * stride;
            const auto* x = s.input + (size_t) slot * 2 * stride;

            for (int b = first; b < end; b += 8)
            {
                const auto hr = load8 (h + b), hi = load8 (h + stride + (size_t) b);
                const auto xr = load8 (x + b), xi = load8 (x + stride + (size_t) b);
                auto re = load8 (s.outReal + b), im = load8 (outIm + b);
                re = re + hr * xr;
                re = re - hi * xi;
                im = im + hr * xi;
                im = im + hi * xr;
                store8 (s.outReal + b, re);
                store8 (outIm + b, im);
            }

            if (++slot == s.ringSize)
                slot = 0;
        }
    }
}

QUELVO_KERNEL_BODY void sumPartitionsBody (const PartitionSum& s) noexcept
{
    if (s.stride > 1024 && s.endPart - s.firstPart > 2)
        return sumStretches (s);

    int bin = 0;
    for (; bin + 16 <= s.stride; bin += 16)
        sumBins<16> (s, bin);
    if (bin < s.stride)
        sumBins<8> (s, bin);
}

// y[j] = sum over k of taps[k] x line[j + 1 + k] for j in [first, first + count): the direct
// form of one partition, eight outputs at a time (the line is padded for the last eight), or for
// the last few outputs one at a time.
QUELVO_KERNEL_BODY void directFormBody (float* output, const float* line, const float* taps, int tapCount, int first, int count) noexcept
{
    int j = 0;

    for (; j + 8 <= count; j += 8)
    {
        Float8 sum {};
        const auto* x = line + first + j + 1;
        for (int k = 0; k < tapCount; ++k)
            sum = sum + taps[k] * load8 (x + k);

        store8 (output + j, sum);
    }

    // Fewer than eight outputs left (a block of a few samples): one at a time, eight taps at a
    // time, rather than eight outputs of which most would be thrown away.
    for (; j < count; ++j)
    {
        Float8 sum {};
        const auto* x = line + first + j + 1;
        int k = 0;
        for (; k + 8 <= tapCount; k += 8)
            sum = sum + load8 (taps + k) * load8 (x + k);

        float lanes[8];
        store8 (lanes, sum);
        auto total = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        for (; k < tapCount; ++k)
            total += taps[k] * x[k];

        output[j] = total;
    }
}

QUELVO_AVX2_FMA void sumPartitionsAvx2 (const PartitionSum& s) noexcept { sumPartitionsBody (s); }
void sumPartitionsGeneric (const PartitionSum& s) noexcept { sumPartitionsBody (s); }

QUELVO_AVX2_FMA void directFormAvx2 (float* output, const float* line, const float* taps, int tapCount, int first, int count) noexcept
{
    directFormBody (output, line, taps, tapCount, first, count);
}

void directFormGeneric (float* output, const float* line, const float* taps, int tapCount, int first, int count) noexcept
{
    directFormBody (output, line, taps, tapCount, first, count);
}

const bool useAvx2Fma = vector::hasAvx2Fma();

void sumPartitions (const PartitionSum& s) noexcept
{
    if (useAvx2Fma)
        sumPartitionsAvx2 (s);
    else
        sumPartitionsGeneric (s);
}

void directForm (float* output, const float* line, const float* taps, int tapCount, int first, int count) noexcept
{
    if (useAvx2Fma)
        directFormAvx2 (output, line, taps, tapCount, first, count);
    else
        directFormGeneric (output, line, taps, tapCount, first, count);
}
} // namespace

//==============================================================================
SingleConvolver::SingleConvolver()
    : transform (details::createFFT())
{
}

bool SingleConvolver::prepare (int newPartSize, const float* ir, int length, bool directFirst)
{
    auto made = std::make_shared<StageSpectra>();
    made->partSize = newPartSize;
    made->partCount = (ir != nullptr && length > 0) ? (length + newPartSize - 1) / newPartSize : 0;
    made->stride = (newPartSize + 1 + 7) & ~7;
    made->directFirstPartition = directFirst;

    transform->setSize ((size_t) (2 * newPartSize));
    timeBuffer.resize ((size_t) (2 * newPartSize));
    made->spectra.resize ((size_t) made->partCount * 2 * (size_t) made->stride);

    for (int i = 0; i < made->partCount; ++i)
    {
        const int n = std::min (newPartSize, length - i * newPartSize);
        timeBuffer.clear();
        copySamples (timeBuffer.getData(), ir + (size_t) i * (size_t) newPartSize, n);

        auto* spectrum = made->spectra.getData() + (size_t) i * 2 * (size_t) made->stride;
        transform->forward (timeBuffer.getData(), spectrum, spectrum + made->stride);
    }

    made->taps.resize (directFirst ? (size_t) newPartSize : 0);
    if (directFirst && ir != nullptr)
        for (int k = 0; k < std::min (newPartSize, length); ++k)
            made->taps[(size_t) (newPartSize - 1 - k)] = ir[k];

    return prepare (std::move (made));
}

bool SingleConvolver::prepare (std::shared_ptr<const StageSpectra> spectraToUse)
{
    for (int waits = 0; resetting.load() && waits < 15; ++waits)
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);

    prepared = false;
    response = std::move (spectraToUse);
    directFirstPartition = response->directFirstPartition;
    partSize = response->partSize;
    fftSize = 2 * partSize;
    partCount = response->partCount;
    binCount = (size_t) fftSize / 2 + 1;
    stride = response->stride;
    transform->setSize ((size_t) fftSize);
    timeBuffer.resize ((size_t) fftSize);

    inputSpectra.resize ((size_t) partCount * 2 * (size_t) stride);
    windowOutput.resize (directFirstPartition ? (size_t) partSize : 0);
    olderSum.resize (2 * (size_t) stride);
    fullSum.resize (2 * (size_t) stride);
    carry.resize ((size_t) partSize);
    inputLine.resize (2 * (size_t) partSize + 8);
    newestPart = 0;
    fill = 0;
    filledParts = 1;
    prepared = true;
    return true;
}

void SingleConvolver::transformPartition() noexcept
{
    std::memcpy (timeBuffer.getData(), inputLine.getData() + partSize, (size_t) partSize * sizeof (float));
    std::memset (timeBuffer.getData() + partSize, 0, (size_t) partSize * sizeof (float));
    auto* newest = inputSpectrum (newestPart);
    transform->forward (timeBuffer.getData(), newest, newest + stride);
}

void SingleConvolver::sumOlderPartitions() noexcept
{
    // Partitions older than the last reset hold stale spectra and count as silence.
    sumPartitions ({ olderSum.getData(), nullptr, response->spectra.getData(), inputSpectra.getData(), stride, partCount, newestPart, 1, std::max (1, filledParts) });
}

void SingleConvolver::completePartition() noexcept
{
    auto* line = inputLine.getData();
    copySamples (line, line + partSize, partSize);
    std::memset (line + partSize, 0, (size_t) partSize * sizeof (float));
    fill = 0;
    newestPart = (newestPart > 0 ? newestPart : partCount) - 1;
    filledParts = std::min (filledParts + 1, partCount);
}

void SingleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (partCount == 0 || ! prepared || numSamples < 1)
        return;

    // Decaying tails must not fall into denormals, which are many times slower.
    juce::ScopedNoDenormals noDenormals;

    if (directFirstPartition)
        processDirect (input, output, numSamples);
    else
        processImmediate (input, output, numSamples);
}

void SingleConvolver::processImmediate (const float* input, float* output, int numSamples) noexcept
{
    int done = 0;

    while (done < numSamples)
    {
        const int k = std::min (numSamples - done, partSize - fill);
        copySamples (inputLine.getData() + partSize + fill, input + done, k);
        transformPartition();

        if (fill == 0)
            sumOlderPartitions();

        sumPartitions ({ fullSum.getData(), olderSum.getData(), response->spectra.getData(), inputSpectra.getData(), stride, partCount, newestPart, 0, 1 });
        transform->inverse (timeBuffer.getData(), fullSum.getData(), fullSum.getData() + stride);

        addBuffers (output + done, timeBuffer.getData() + fill, carry.getData() + fill, k);

        fill += k;
        if (fill == partSize)
        {
            copySamples (carry.getData(), timeBuffer.getData() + partSize, partSize);
            completePartition();
        }

        done += k;
    }
}

void SingleConvolver::processDirect (const float* input, float* output, int numSamples) noexcept
{
    int done = 0;

    while (done < numSamples)
    {
        const int k = std::min (numSamples - done, partSize - fill);
        copySamples (inputLine.getData() + partSize + fill, input + done, k);

        // The first partition sample by sample; the older ones were summed when the partition began.
        directForm (output + done, inputLine.getData(), response->taps.getData(), partSize, fill, k);
        addInto (output + done, windowOutput.getData() + fill, k);

        fill += k;
        if (fill == partSize)
        {
            transformPartition();
            completePartition();

            // Everything the next partition needs from older input is known now.
            sumOlderPartitions();
            transform->inverse (timeBuffer.getData(), olderSum.getData(), olderSum.getData() + stride);
            addBuffers (windowOutput.getData(), timeBuffer.getData(), carry.getData(), partSize);
            copySamples (carry.getData(), timeBuffer.getData() + partSize, partSize);
        }

        done += k;
    }
}

void SingleConvolver::reset() noexcept
{
    const bool wasPrepared = prepared;
    prepared = false;
    resetting = true;

    carry.clear();
    inputLine.clear();
    windowOutput.clear();
    newestPart = 0;
    fill = 0;
    filledParts = 1;

    prepared = wasPrepared;
    resetting = false;
}

//==============================================================================
bool DoubleConvolver::prepare (int headRequest, int tailRequest, const float* ir, int length)
{
    prepared = false;

    // Stages that a shorter response does not need stay absent (size 0).
    for (auto* buffer : { &nearTailOutput, &nearTailReady, &farTailOutput, &farTailReady, &tailCollect, &farTailInput })
        buffer->resize (0);

    usedLength = 0;
    if (ir != nullptr)
        for (int i = length - 1; i >= 0; --i)
            if (std::abs (ir[i]) >= 0.000001f)
            {
                usedLength = i + 1;
                break;
            }

    if (usedLength == 0)
        return true;

    headSize = nextPowerOfTwoAtLeast (headRequest);
    tailSize = nextPowerOfTwoAtLeast (tailRequest);

    // A tail block is gathered in whole head chunks; a shorter one would overrun its buffers.
    tailSize = std::max (tailSize, headSize);

    // Tiny partitions cost far more per sample than a short direct-form filter.
    headPartSize = std::max (headSize, std::min (minimumPartition, tailSize));
    nearPartSize = std::max (headPartSize, std::min (nearTailPartition, tailSize));

    headStage.prepare (headPartSize, ir, std::min (usedLength, tailSize), headPartSize > headSize);

    if (usedLength > tailSize)
        nearTailStage.prepare (nearPartSize, ir + tailSize, std::min (tailSize, usedLength - tailSize));

    if (usedLength > 2 * tailSize)
        farTailStage.prepare (tailSize, ir + 2 * tailSize, usedLength - 2 * tailSize);

    prepareBuffers();
    return true;
}

std::shared_ptr<const DoubleConvolver::Response> DoubleConvolver::getResponse() const
{
    if (! prepared)
        return {};

    auto r = std::make_shared<Response>();
    r->usedLength = usedLength;
    r->headSize = headSize;
    r->tailSize = tailSize;
    r->headPartSize = headPartSize;
    r->nearPartSize = nearPartSize;
    r->head = headStage.getSpectra();
    r->nearTail = usedLength > tailSize ? nearTailStage.getSpectra() : nullptr;
    r->farTail = usedLength > 2 * tailSize ? farTailStage.getSpectra() : nullptr;
    return r;
}

bool DoubleConvolver::prepare (const Response& response)
{
    prepared = false;
    usedLength = response.usedLength;
    headSize = response.headSize;
    tailSize = response.tailSize;
    headPartSize = response.headPartSize;
    nearPartSize = response.nearPartSize;

    if (usedLength == 0 || response.head == nullptr)
        return true;

    headStage.prepare (response.head);
    if (response.nearTail != nullptr)
        nearTailStage.prepare (response.nearTail);
    if (response.farTail != nullptr)
        farTailStage.prepare (response.farTail);

    prepareBuffers();
    return true;
}

void DoubleConvolver::prepareBuffers()
{
    // Stages that a shorter response does not need stay absent (size 0).
    for (auto* buffer : { &nearTailOutput, &nearTailReady, &farTailOutput, &farTailReady, &tailCollect, &farTailInput })
        buffer->resize (0);

    if (usedLength > tailSize)
    {
        nearTailOutput.resize ((size_t) tailSize);
        nearTailReady.resize ((size_t) tailSize);
    }

    if (usedLength > 2 * tailSize)
    {
        farTailOutput.resize ((size_t) tailSize);
        farTailReady.resize ((size_t) tailSize);
        farTailInput.resize ((size_t) tailSize);
    }

    if (! nearTailReady.isEmpty() || ! farTailReady.isEmpty())
        tailCollect.resize ((size_t) tailSize);

    prepared = true;
    tailFill = 0;
    tailReadPos = 0;
    farTailStale = false;
}

void DoubleConvolver::process (const float* input, float* output, int numSamples)
{
    if (! prepared)
        return;

    headStage.process (input, output, numSamples);

    if (tailCollect.isEmpty())
        return;

    const bool nearPresent = ! nearTailReady.isEmpty();
    const bool farPresent = ! farTailReady.isEmpty();
    int done = 0;

    while (done < numSamples)
    {
        const int k = std::min (numSamples - done, nearPartSize - (tailFill % nearPartSize));

        if (nearPresent)
            addInto (output + done, nearTailReady.getData() + tailReadPos, k);

        if (farPresent)
            addInto (output + done, farTailReady.getData() + tailReadPos, k);

        tailReadPos += k;
        copySamples (tailCollect.getData() + tailFill, input + done, k);
        tailFill += k;

        if (nearPresent && tailFill % nearPartSize == 0)
        {
            const int start = tailFill - nearPartSize;
            nearTailStage.process (tailCollect.getData() + start, nearTailOutput.getData() + start, nearPartSize);

            if (tailFill == tailSize)
                nearTailOutput.swapWith (nearTailReady);
        }

        if (farPresent && tailFill == tailSize)
            beginTailBlock();

        if (tailFill == tailSize)
        {
            tailFill = 0;
            tailReadPos = 0;
        }

        done += k;
    }
}

void DoubleConvolver::beginTailBlock()
{
    if (! waitForTailTask())
    {
        // The task still owns its buffers: the far tail falls silent until it has caught up,
        // and then starts again from new input.
        ++lateTailTasks;
        farTailReady.clear();
        farTailStale = true;
        return;
    }

    if (farTailStale)
    {
        // What the task made, if anything, belongs to the input from before.
        farTailStage.reset();
        farTailOutput.clear();
        farTailStale = false;
    }

    farTailOutput.swapWith (farTailReady);
    copySamples (farTailInput.getData(), tailCollect.getData(), tailSize);
    startTailTask();
}

void DoubleConvolver::reset()
{
    const bool wasPrepared = prepared;
    prepared = false;

    headStage.reset();
    nearTailStage.reset();

    // nearTailOutput and tailCollect are written before they are read; the far tail's own
    // buffers may belong to a running task, so they are dealt with at the next tail block.
    nearTailReady.clear();
    farTailReady.clear();
    farTailStale = ! farTailReady.isEmpty();

    prepared = wasPrepared;
    tailFill = 0;
    tailReadPos = 0;
}

void DoubleConvolver::runTailTask() noexcept
{
    farTailStage.process (farTailInput.getData(), farTailOutput.getData(), tailSize);
}

void DoubleConvolver::startTailTask()
{
    runTailTask();
}

bool DoubleConvolver::waitForTailTask()
{
    return true;
}

//==============================================================================
namespace
{
// The real-time priority of the audio thread that last took a new convolver pair; 0 when it
// has none (or no audio thread has been seen yet).
std::atomic<int> audioThreadPriority { 0 };

// What the tail threads last did about it, for reporting.
std::atomic<int> tailPolicy { SCHED_OTHER };
std::atomic<int> tailPriority { 0 };

int highestAllowedNice()
{
    rlimit limit {};
    if (getrlimit (RLIMIT_NICE, &limit) != 0)
        return 0;
    const auto ceiling = limit.rlim_cur == RLIM_INFINITY ? 40 : (int) std::min<rlim_t> (limit.rlim_cur, 40);
    return std::max (-20, 20 - ceiling);
}

/** Puts the calling tail thread one real-time step below the audio thread, or at the highest
    normal priority the process may set; does nothing while the audio thread's stays the same. */
void followAudioThreadPriority (int& followed)
{
    const auto audio = audioThreadPriority.load (std::memory_order_relaxed);
    if (audio == followed)
        return;

    followed = audio;

    if (audio >= 2)
    {
        sched_param param {};
        param.sched_priority = audio - 1;
        if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0)
        {
            tailPolicy = SCHED_FIFO;
            tailPriority = audio - 1;
            return;
        }

        // Without the privilege, as high as the limit allows (still below the audio thread).
        rlimit limit {};
        if (getrlimit (RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0)
        {
            param.sched_priority = (int) std::min<rlim_t> (limit.rlim_cur, (rlim_t) (audio - 1));
            if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0)
            {
                tailPolicy = SCHED_FIFO;
                tailPriority = param.sched_priority;
                return;
            }
        }
    }

    sched_param normal {};
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &normal);

    // The highest normal priority: -20 with the privilege, else what the nice limit allows.
    const auto tid = (id_t) syscall (SYS_gettid);
    if (setpriority (PRIO_PROCESS, tid, -20) != 0)
    {
        const auto nice = highestAllowedNice();
        if (getpriority (PRIO_PROCESS, tid) > nice)
            setpriority (PRIO_PROCESS, tid, nice);
    }

    tailPolicy = SCHED_OTHER;
    tailPriority = getpriority (PRIO_PROCESS, tid);
}
} // namespace

void Convolver::followAudioThread() noexcept
{
    // Asked of the kernel, not of the thread library's copy: hosts also set it directly.
    sched_param param {};
    const auto policy = sched_getscheduler (0);
    const auto priority = (policy == SCHED_FIFO || policy == SCHED_RR) && sched_getparam (0, &param) == 0 ? param.sched_priority : 0;
    audioThreadPriority.store (priority, std::memory_order_relaxed);
}

juce::String Convolver::describeTailThreadScheduling()
{
    if (tailPolicy.load() == SCHED_FIFO)
        return "real-time (SCHED_FIFO " + juce::String (tailPriority.load()) + ", one below the audio thread)";

    return "normal (SCHED_OTHER, nice " + juce::String (tailPriority.load()) + ")";
}

//==============================================================================
ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& ownerToUse)
    : juce::Thread ("ConvolutionBackground")
    , owner (&ownerToUse)
{
}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    signalThreadShouldExit();
    notify();

    // Never killed: a task in progress writes the owner's buffers, and it always ends
    // within a tail block's worth of work, so after the limit the wait simply goes on.
    if (! waitForThreadToExit (1000))
        waitForThreadToExit (-1);
}

void ConvolverBackgroundThread::run()
{
    // JUCE leaves every thread at normal priority on this platform: the tail threads follow the
    // audio thread that waits for them themselves.
    int followed = -1;
    followAudioThreadPriority (followed);

    // The system keeps 15 characters of a thread's name and JUCE sets none longer than that.
    pthread_setname_np (pthread_self(), "ConvolutionBack");

    while (! threadShouldExit())
    {
        // Sleeps until there is work: an idle instance costs nothing. The priority is looked up
        // on the way to each task, which costs one load while the audio thread's stays the same.
        wait (-1);

        if (threadShouldExit())
            break;

        followAudioThreadPriority (followed);
        owner->runTailTask();
        owner->tailDoneEvent.signal();
    }
}

//==============================================================================
Convolver::Convolver()
    : backgroundThread (std::make_unique<ConvolverBackgroundThread> (*this))
{
    backgroundThread->startThread (juce::Thread::Priority::highest);
    tailDoneEvent.signal();
}

Convolver::Convolver (WithoutBackgroundThread)
{
    tailDoneEvent.signal();
}

Convolver::~Convolver()
{
    backgroundThread.reset();
}

bool Convolver::hasBackgroundThread() const noexcept
{
    return backgroundThread != nullptr && backgroundThread->isThreadRunning();
}

void Convolver::startTailTask()
{
    tailDoneEvent.reset();

    if (hasBackgroundThread())
    {
        backgroundThread->notify();
        return;
    }

    // Without its thread nobody else would ever run the task: run it here, or the
    // next wait would block the audio thread for good.
    runTailTask();
    tailDoneEvent.signal();
}

bool Convolver::waitForTailTask()
{
    // Once per tail block the thread that waits tells the tail threads how high to run.
    followAudioThread();
    return tailDoneEvent.wait (tailWaitLimitMs);
}
} // namespace wexel
