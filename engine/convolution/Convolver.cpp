#include "engine/convolution/Convolver.h"
#include "engine/convolution/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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
SingleConvolver::SingleConvolver()
    : transform (details::createFFT())
{
}

bool SingleConvolver::prepare (int newPartSize, const float* ir, int length)
{
    for (int waits = 0; resetting.load() && waits < 15; ++waits)
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);

    prepared = false;
    partSize = newPartSize;
    fftSize = 2 * partSize;
    partCount = (ir != nullptr && length > 0) ? (length + partSize - 1) / partSize : 0;
    binCount = (size_t) fftSize / 2 + 1;
    transform->setSize ((size_t) fftSize);
    timeBuffer.resize ((size_t) fftSize);

    inputSpectra.clear();
    irSpectra.clear();

    for (int i = 0; i < partCount; ++i)
        inputSpectra.push_back (std::make_unique<SpectrumBuffer> (binCount));

    for (int i = 0; i < partCount; ++i)
    {
        const int n = std::min (partSize, length - i * partSize);
        timeBuffer.clear();
        copySamples (timeBuffer.getData(), ir + (size_t) i * (size_t) partSize, n);

        auto spectrum = std::make_unique<SpectrumBuffer> (binCount);
        transform->forward (timeBuffer.getData(), spectrum->real.getData(), spectrum->imag.getData());
        irSpectra.push_back (std::move (spectrum));
    }

    olderSum.resize (binCount);
    fullSum.resize (binCount);
    carry.resize ((size_t) partSize);
    partInput.resize ((size_t) partSize);
    timeBuffer.clear();
    newestPart = 0;
    fill = 0;
    prepared = true;
    return true;
}

void SingleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (partCount == 0 || ! prepared || numSamples < 1)
        return;

    // Decaying tails must not fall into denormals, which are many times slower.
    juce::ScopedNoDenormals noDenormals;

    const int bins = (int) binCount;
    int done = 0;

    while (done < numSamples)
    {
        const int k = std::min (numSamples - done, partSize - fill);
        copySamples (partInput.getData() + fill, input + done, k);

        std::memcpy (timeBuffer.getData(), partInput.getData(), (size_t) partSize * sizeof (float));
        std::memset (timeBuffer.getData() + partSize, 0, (size_t) partSize * sizeof (float));
        auto& newest = *inputSpectra[(size_t) newestPart];
        transform->forward (timeBuffer.getData(), newest.real.getData(), newest.imag.getData());

        if (fill == 0)
        {
            olderSum.clear();
            for (int i = 1; i < partCount; ++i)
                accumulateSpectrumProduct (olderSum, *irSpectra[(size_t) i], *inputSpectra[(size_t) ((newestPart + i) % partCount)]);
        }

        std::memcpy (fullSum.real.getData(), olderSum.real.getData(), (size_t) bins * sizeof (float));
        std::memcpy (fullSum.imag.getData(), olderSum.imag.getData(), (size_t) bins * sizeof (float));
        accumulateSpectrumProduct (fullSum, newest, *irSpectra[0]);

        transform->inverse (timeBuffer.getData(), fullSum.real.getData(), fullSum.imag.getData());

        addBuffers (output + done, timeBuffer.getData() + fill, carry.getData() + fill, k);

        fill += k;
        if (fill == partSize)
        {
            partInput.clear();
            fill = 0;
            copySamples (carry.getData(), timeBuffer.getData() + partSize, partSize);
            newestPart = (newestPart > 0 ? newestPart : partCount) - 1;
        }

        done += k;
    }
}

void SingleConvolver::reset() noexcept
{
    const bool wasPrepared = prepared;
    prepared = false;
    resetting = true;

    for (auto& spectrum : inputSpectra)
        spectrum->clear();

    timeBuffer.clear();
    carry.clear();
    partInput.clear();
    olderSum.clear();
    fullSum.clear();
    newestPart = 0;
    fill = 0;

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

    headStage.prepare (headSize, ir, std::min (usedLength, tailSize));

    if (usedLength > tailSize)
    {
        nearTailStage.prepare (headSize, ir + tailSize, std::min (tailSize, usedLength - tailSize));
        nearTailOutput.resize ((size_t) tailSize);
        nearTailReady.resize ((size_t) tailSize);
    }

    if (usedLength > 2 * tailSize)
    {
        farTailStage.prepare (tailSize, ir + 2 * tailSize, usedLength - 2 * tailSize);
        farTailOutput.resize ((size_t) tailSize);
        farTailReady.resize ((size_t) tailSize);
        farTailInput.resize ((size_t) tailSize);
    }

    if (! nearTailReady.isEmpty() || ! farTailReady.isEmpty())
        tailCollect.resize ((size_t) tailSize);

    prepared = true;
    tailFill = 0;
    tailReadPos = 0;
    return true;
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
    const auto blockSamples = (size_t) tailSize;
    int done = 0;

    while (done < numSamples)
    {
        const int k = std::min (numSamples - done, headSize - (tailFill % headSize));

        if (nearPresent)
            addInto (output + done, nearTailReady.getData() + tailReadPos, k);

        if (farPresent)
            addInto (output + done, farTailReady.getData() + tailReadPos, k);

        tailReadPos += k;
        copySamples (tailCollect.getData() + tailFill, input + done, k);
        tailFill += k;

        if (nearPresent && tailFill % headSize == 0)
        {
            const int start = tailFill - headSize;
            nearTailStage.process (tailCollect.getData() + start, nearTailOutput.getData() + start, headSize);

            if (tailFill == tailSize)
                nearTailOutput.swapWith (nearTailReady);
        }

        if (farPresent && tailFill == tailSize && farTailInput.getSize() == blockSamples && farTailOutput.getSize() == blockSamples)
        {
            waitForTailTask();
            farTailOutput.swapWith (farTailReady);
            copySamples (farTailInput.getData(), tailCollect.getData(), tailSize);
            startTailTask();
        }

        if (tailFill == tailSize)
        {
            tailFill = 0;
            tailReadPos = 0;
        }

        done += k;
    }
}

void DoubleConvolver::reset()
{
    // A running tail task writes farTailOutput: it must be done before anything is cleared.
    waitForTailTask();

    const bool wasPrepared = prepared;
    prepared = false;

    headStage.reset();
    nearTailStage.reset();
    farTailStage.reset();

    for (auto* buffer : { &nearTailOutput, &nearTailReady, &farTailOutput, &farTailReady, &tailCollect, &farTailInput })
        buffer->clear();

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

void DoubleConvolver::waitForTailTask()
{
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
    while (! threadShouldExit())
    {
        wait (-1);

        if (threadShouldExit())
            break;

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

void Convolver::waitForTailTask()
{
    tailDoneEvent.wait (-1);
}
} // namespace wexel
