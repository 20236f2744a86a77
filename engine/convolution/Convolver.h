#pragma once

#include "engine/convolution/AudioFFT.h"
#include "engine/convolution/Buffer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace wexel
{
/** A split-complex spectrum: real and imaginary parts in two contiguous float arrays. */
struct SpectrumBuffer
{
    explicit SpectrumBuffer (size_t bins);

    /** Gives the spectrum bins zeroed bins. */
    void resize (size_t bins);

    /** Sets every bin to zero. */
    void clear() noexcept;

    size_t size = 0;
    Buffer<float> real, imag;
};

/** out += a x b, bin by bin, on split-complex arrays of count bins. */
void accumulateSpectrumProduct (float* outReal, float* outImag,
                                const float* aReal, const float* aImag,
                                const float* bReal, const float* bImag, int count) noexcept;

/** out += a x b over all bins of out. */
void accumulateSpectrumProduct (SpectrumBuffer& out, const SpectrumBuffer& a, const SpectrumBuffer& b) noexcept;

/** result = a + b; does nothing when a or b is null. */
void addBuffers (float* result, const float* a, const float* b, int count) noexcept;

/** A uniformly partitioned FFT convolver without latency.

    Every call transforms the partition being filled again, so each output sample is
    complete for the input received so far; the older partitions are multiplied and summed
    once per partition. Prepared once in its life; process writes nothing until then.
*/
class SingleConvolver
{
public:
    SingleConvolver();
    virtual ~SingleConvolver() = default;

    /** Splits the impulse response into partitions of partSize samples and transforms them. Always true. */
    bool prepare (int partSize, const float* ir, int length);

    /** Convolves numSamples input samples into as many output samples. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Clears the history; the impulse response stays. */
    void reset() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getPartitionSize() const noexcept { return partSize; }
    int getPartitionCount() const noexcept { return partCount; }

private:
    bool prepared = false;
    std::atomic<bool> resetting { false };
    int partSize = 0;
    int fftSize = 0;
    int partCount = 0;
    size_t binCount = 0;
    int newestPart = 0;
    int fill = 0;

    std::vector<std::unique_ptr<SpectrumBuffer>> inputSpectra;
    std::vector<std::unique_ptr<SpectrumBuffer>> irSpectra;
    SpectrumBuffer olderSum { 0 };
    SpectrumBuffer fullSum { 0 };
    Buffer<float> timeBuffer;
    Buffer<float> carry;
    Buffer<float> partInput;
    std::unique_ptr<details::AudioFFTImpl> transform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleConvolver)
};

/** A zero-latency convolver for long impulse responses, in three stages.

    The head (the first tail block of the response) and the near tail (the second) use
    small partitions so that their results are ready in time; the far tail (the rest)
    uses partitions of a whole tail block and is computed as one task per tail block,
    which has a whole tail block of audio time to finish before its results are due.
    This class runs that task inline; a derived class may run it elsewhere.
*/
class DoubleConvolver
{
public:
    DoubleConvolver() = default;
    virtual ~DoubleConvolver() = default;

    /** Prepares the stages for an impulse response. Always true; a silent or empty
        response leaves the convolver unprepared, and process then writes nothing.
    */
    bool prepare (int headRequest, int tailRequest, const float* ir, int length);

    /** Convolves numSamples samples; input and output must not overlap. */
    void process (const float* input, float* output, int numSamples);

    /** Clears the history (after any running tail task has finished); the impulse response stays. */
    void reset();

    /** Convolves the completed tail block in farTailInput into farTailOutput. */
    void runTailTask() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getUsedLength() const noexcept { return usedLength; }
    int getHeadSize() const noexcept { return headSize; }
    int getTailSize() const noexcept { return tailSize; }
    bool hasNearTail() const noexcept { return ! nearTailReady.isEmpty(); }
    bool hasFarTail() const noexcept { return ! farTailReady.isEmpty(); }

    /** Starts the far-tail task for the block just copied into farTailInput. */
    virtual void startTailTask();

    /** Returns once the last started far-tail task has finished. */
    virtual void waitForTailTask();

private:
    bool prepared = false;
    int usedLength = 0;
    int headSize = 0;
    int tailSize = 0;
    int tailFill = 0;
    int tailReadPos = 0;

    SingleConvolver headStage;
    SingleConvolver nearTailStage;
    SingleConvolver farTailStage;

    Buffer<float> nearTailOutput, nearTailReady;
    Buffer<float> farTailOutput, farTailReady;
    Buffer<float> tailCollect;
    Buffer<float> farTailInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleConvolver)
};

class Convolver;

/** The thread that runs a Convolver's far-tail tasks, sleeping between them. */
class ConvolverBackgroundThread : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread (Convolver& ownerToUse);
    ~ConvolverBackgroundThread() override;

    void run() override;

private:
    Convolver* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolverBackgroundThread)
};

/** The convolver of the engine: a DoubleConvolver whose far-tail task runs on its own
    high-priority thread while the audio thread goes on.

    The audio thread waits for the task once per tail block, before it hands over the next
    block. When the thread could not be started, the task runs on the calling thread instead.
*/
class Convolver : public DoubleConvolver
{
public:
    Convolver();
    ~Convolver() override;

    /** True while the far-tail tasks run on their own thread rather than inline. */
    bool hasBackgroundThread() const noexcept;

    void startTailTask() override;
    void waitForTailTask() override;

protected:
    /** Only for checking the inline fallback: builds the convolver without its thread. */
    struct WithoutBackgroundThread
    {
    };
    explicit Convolver (WithoutBackgroundThread);

private:
    friend class ConvolverBackgroundThread;

    std::unique_ptr<ConvolverBackgroundThread> backgroundThread;
    juce::WaitableEvent tailDoneEvent { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Convolver)
};
} // namespace wexel
