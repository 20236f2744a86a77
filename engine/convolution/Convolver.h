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

    With a direct-form first partition, the first partition of the response is applied as a
    plain filter, sample by sample, and the transforms run only once per completed partition:
    the way to serve blocks much shorter than a partition without latency.
*/
class SingleConvolver
{
public:
    SingleConvolver();
    virtual ~SingleConvolver() = default;

    /** What a prepared convolver holds of its impulse response: its partitions transformed (each
        2 x stride floats, real parts then imaginary parts) and, for the direct form, the first
        partition reversed. Never changed once made, so convolvers of the same response share it. */
    struct StageSpectra
    {
        int partSize = 0;
        int partCount = 0;
        int stride = 0;
        bool directFirstPartition = false;
        Buffer<float> spectra;
        Buffer<float> taps;
    };

    /** Splits the impulse response into partitions of partSize samples and transforms them. Always true. */
    bool prepare (int partSize, const float* ir, int length, bool directFirstPartition = false);

    /** Prepares for a response another convolver has transformed, sharing its spectra. Always true. */
    bool prepare (std::shared_ptr<const StageSpectra> spectra);

    /** The transformed response, for preparing other convolvers of it; null before prepare. */
    std::shared_ptr<const StageSpectra> getSpectra() const noexcept { return response; }

    /** Convolves numSamples input samples into as many output samples. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Clears the history; the impulse response stays. Costs the same for any response length:
        the spectra of older input are not cleared but left out of the sums until new input
        has replaced them. */
    void reset() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getPartitionSize() const noexcept { return partSize; }
    int getPartitionCount() const noexcept { return partCount; }
    bool hasDirectFirstPartition() const noexcept { return directFirstPartition; }

private:
    float* inputSpectrum (int slot) noexcept { return inputSpectra.getData() + (size_t) slot * 2 * (size_t) stride; }
    void processImmediate (const float* input, float* output, int numSamples) noexcept;
    void processDirect (const float* input, float* output, int numSamples) noexcept;
    void transformPartition() noexcept;
    void sumOlderPartitions() noexcept;
    void completePartition() noexcept;

    bool prepared = false;
    bool directFirstPartition = false;
    std::atomic<bool> resetting { false };
    int partSize = 0;
    int fftSize = 0;
    int partCount = 0;
    size_t binCount = 0;
    int stride = 0; // floats from a spectrum's real parts to its imaginary parts: bins padded to 8
    int newestPart = 0;
    int fill = 0;
    int filledParts = 0; // partitions holding input since the last reset, the newest included

    // Spectra of the last P input partitions, laid out as the response's.
    Buffer<float> inputSpectra;
    std::shared_ptr<const StageSpectra> response;
    Buffer<float> olderSum, fullSum; // 2 x stride each
    Buffer<float> timeBuffer;
    Buffer<float> carry;
    Buffer<float> inputLine; // the last completed partition, then the one being filled, then padding
    Buffer<float> windowOutput; // direct form: what the older partitions give for the partition being filled
    std::unique_ptr<details::AudioFFTImpl> transform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleConvolver)
};

/** A zero-latency convolver for long impulse responses, in three stages.

    The head (the first tail block of the response) and the near tail (the second) use
    small partitions so that their results are ready in time; the far tail (the rest)
    uses partitions of a whole tail block and is computed as one task per tail block,
    which has a whole tail block of audio time to finish before its results are due.
    This class runs that task inline; a derived class may run it elsewhere.

    Partitions never go below minimumPartition samples: for shorter head blocks the head
    applies its first partition in direct form. The near tail, whose results are due a whole
    tail block later, uses partitions of at least nearTailPartition samples.
*/
class DoubleConvolver
{
public:
    DoubleConvolver() = default;
    virtual ~DoubleConvolver() = default;

    static constexpr int minimumPartition = 128;
    static constexpr int nearTailPartition = 256;

    /** Prepares the stages for an impulse response. Always true; a silent or empty
        response leaves the convolver unprepared, and process then writes nothing.
    */
    bool prepare (int headRequest, int tailRequest, const float* ir, int length);

    /** A prepared convolver's response: its sizes and the spectra of its stages, shareable. */
    struct Response
    {
        int usedLength = 0, headSize = 0, tailSize = 0, headPartSize = 0, nearPartSize = 0;
        std::shared_ptr<const SingleConvolver::StageSpectra> head, nearTail, farTail;
    };

    /** The response this convolver was prepared with; null while unprepared. */
    std::shared_ptr<const Response> getResponse() const;

    /** Prepares for a response another convolver has made, sharing its spectra: the same output
        as preparing from the samples, without their memory or their transforms. Always true. */
    bool prepare (const Response& response);

    /** Convolves numSamples samples; input and output must not overlap. */
    void process (const float* input, float* output, int numSamples);

    /** Clears the history; the impulse response stays. Never waits: a far-tail task still
        running is left to finish, and its result is dropped at the next tail block. */
    void reset();

    /** Convolves the completed tail block in farTailInput into farTailOutput. */
    void runTailTask() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getUsedLength() const noexcept { return usedLength; }
    int getHeadSize() const noexcept { return headSize; }
    int getTailSize() const noexcept { return tailSize; }
    int getHeadPartitionSize() const noexcept { return headPartSize; }
    bool hasNearTail() const noexcept { return ! nearTailReady.isEmpty(); }
    bool hasFarTail() const noexcept { return ! farTailReady.isEmpty(); }

    /** How many far-tail results were dropped because their task had not finished in time. */
    int getLateTailTasks() const noexcept { return lateTailTasks; }

    /** Starts the far-tail task for the block just copied into farTailInput. */
    virtual void startTailTask();

    /** Waits for the last started far-tail task, within whatever limit the class sets;
        false when it has not finished. */
    virtual bool waitForTailTask();

private:
    void beginTailBlock();
    void prepareBuffers();

    bool prepared = false;
    int usedLength = 0;
    int headSize = 0;
    int tailSize = 0;
    int headPartSize = 0;
    int nearPartSize = 0;
    int tailFill = 0;
    int tailReadPos = 0;
    bool farTailStale = false; // the far tail's state predates a reset or a late task
    int lateTailTasks = 0;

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
    block, for at most the tail wait limit when one is set (playing live); a task that is later
    than that loses its result (the far tail is silent for a tail block or two) rather than the
    audio thread its deadline. When the thread could not be started, the task runs on the calling thread.
*/
class Convolver : public DoubleConvolver
{
public:
    Convolver();
    ~Convolver() override;

    /** True while the far-tail tasks run on their own thread rather than inline. */
    bool hasBackgroundThread() const noexcept;

    void startTailTask() override;
    bool waitForTailTask() override;

    /** Called on the audio thread: its real-time priority, if it has one, becomes the ceiling
        of every tail thread in the process, which then run one step below it. */
    static void followAudioThread() noexcept;

    /** How this process's tail threads are scheduled: real-time below the audio thread where
        the process may use real-time scheduling and the audio thread has it, otherwise the
        highest normal priority the process may set. */
    static juce::String describeTailThreadScheduling();

    /** The longest the audio thread waits for a far-tail task, in milliseconds (at least 1), or
        below 0 for no limit (the default: exact output however late the task, as offline
        rendering needs). */
    void setTailWaitLimit (int milliseconds) noexcept { tailWaitLimitMs = milliseconds < 0 ? -1 : juce::jmax (1, milliseconds); }
    int getTailWaitLimit() const noexcept { return tailWaitLimitMs; }

    static constexpr int longestTailWaitLimitMs = 20;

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
    int tailWaitLimitMs = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Convolver)
};
} // namespace wexel
