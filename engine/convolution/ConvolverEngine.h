#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "engine/convolution/Convolver.h"
#include "engine/convolution/ImpulseRender.h"
#include "foundation/GainRamp.h"
#include "foundation/ValueRamp.h"

namespace wexel
{
/** A stereo, zero-latency convolution engine for one impulse response.

    The impulse response is decoded from encoded audio in memory, brought to the host rate
    and normalised (or given a fixed gain), then convolved with the first two channels of
    each audio block through a pair of partitioned convolvers. A change of the render
    parameters re-renders the impulse response (trim, stretch, fades, gain) on the engine's
    own thread; the audio step fades the old response out, stays silent while the render
    runs and fades the new one in.

    Threads: process() belongs to the audio thread. Loads and renders run on other threads
    and never touch the convolver pair the audio step is using: a finished pair is handed
    over and the audio step swaps it in at the start of a block, leaving the old pair to be
    freed by the next load or render (or the destructor). A load and a render never run at
    once: each claims `busy` first and holds it until it is done.

    In use, as each of the processor's paths uses it:

        wexel::ConvolverEngine engine;
        wexel::RenderSettings render;                     // every field given, as ImpulseSets.cpp does
        render.endFraction = 1.0f;                        // ...
        engine.setParameters (render, false);             // only kept: the load renders with them
        engine.loadImpulseResponse (data, size, 48000.0, 512.0, -1.0f); // decode, resample, normalise
        engine.setRealTime (true);                        // then, on the audio thread, every block:
        engine.process (buffer, numSamples);              // channels 0 and 1 convolved in place
        render.endFraction = 0.3f;                        // a change re-renders on the engine's thread
        engine.setParameters (render, false);             // once audio is steady; process() fades across
*/
class ConvolverEngine : public juce::Timer
    , public juce::Thread
    , public juce::ChangeBroadcaster
{
public:
    ConvolverEngine();
    ~ConvolverEngine() override;

    /** Decodes an impulse response (WAV, AIFF, FLAC or Ogg Vorbis) and prepares it.

        A gain of 0 or less normalises the response by its louder channel. The data need
        only stay valid during the call. Skipped when the engine stays busy for too long.
    */
    void loadImpulseResponse (const void* data, size_t size, double hostSampleRate, double blockSize, float gain);

    /** Prepares an already decoded impulse response at its own rate (see loadImpulseResponse). */
    void prepareImpulseResponse (const juce::AudioBuffer<float>& buffer, double irRate, double hostSampleRate, double blockSize, float gain);

    /** Sets the render parameters; a change (or force) arms a re-render once audio is steady.

        Before a load the parameters are only kept: the load renders with them. A forced call
        whose parameters equal those the current response was rendered with, while nothing is
        pending, arms nothing: that render would give the same response again.

        Takes the eight render parameters and the three filter frequencies of the record. The
        render options (reverse, invert and the two filters) are switched off by every call,
        whatever the record holds.
    */
    void setParameters (const RenderSettings& requested, bool force);

    /** Playing live (the default is offline): the audio step then waits for a far-tail task at
        most one host block, and a late task silences the far tail for a while instead, and a
        re-render leaves the output silent for as long as it runs. Offline, the audio step waits
        as long as a far-tail task or a re-render takes, so the output does not depend on how
        fast the machine is. Audio thread. */
    void setRealTime (bool isRealTime) noexcept { realTime = isRealTime; }

    /** Convolves channels 0 and 1 of the buffer in place (audio thread). */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Clears the convolvers' audio history at the start of the next audio block. */
    void resetConvolvers();

    /** Sets the tail block size (0 or less means 8192; limited to 32..8192) for the next load or render. */
    void setTailBlockSize (int size);

    /** Makes the audio step leave its buffer untouched until the next load. */
    void markUnloaded();

    /** Unloads the impulse response (audio thread, when `unloadRequested` is set). */
    void createConvolvers();

    /** Waits, up to 15 times 110 ms, for the engine to stop being busy; true when it is not busy. */
    bool waitWhileBusy();

    void run() override;
    void timerCallback() override;

    //==============================================================================
    static constexpr int noRestart = -9999999;
    static constexpr int defaultTailBlockSize = 8192;
    static constexpr int minimumTailBlockSize = 32;
    static constexpr int initialWorkBufferSize = 4096;

    /** Set to have the next audio step unload the impulse response. */
    std::atomic<bool> unloadRequested { false };

    /** Samples of steady audio left before a re-render begins; noRestart when none is armed. */
    std::atomic<int> restartCountdown { noRestart };

    /** Where the audio step is in switching from one impulse response to the next. */
    enum State : int
    {
        steady = -1,
        restartRequested = 0,
        fadingOut = 1,
        rendering = 2, // silent
        fadingIn = 3
    };

    /** One word, so that the window can load it without a lock; anything but steady means
        the engine is switching its impulse response. */
    std::atomic<State> state { steady };

    /** Held by a load or a render for its whole length; other code only reads it. */
    std::atomic<bool> busy { false };

    bool isLoaded() const noexcept { return loaded.load(); }
    bool isRenderDone() const noexcept { return renderDone.load(); }
    double getProgress() const noexcept { return progress.load(); }
    double getLastRenderMs() const noexcept { return lastRenderMs.load(); }
    int getTailBlockSizeSetting() const noexcept { return tailBlockSizeSetting.load(); }
    double getHostSampleRate() const noexcept { return hostSampleRate.load(); }

    // What the last load or render produced; read these only while the engine is not busy.
    int getHeadBlockSize() const noexcept { return headBlockSize; }
    int getTailBlockSize() const noexcept { return tailBlockSize; }
    double getNormalisationGain() const noexcept { return normalisationGain; }
    int getImpulseChannels() const noexcept { return irChannels; }
    int getImpulseLength() const noexcept { return irLength; }
    double getImpulseSampleRate() const noexcept { return irSampleRate; }
    juce::int64 getRenderedLength() const noexcept { return renderedLength; }
    double getRenderedSeconds() const noexcept { return renderedSeconds; }
    const juce::AudioBuffer<float>& getSourceImpulse() const noexcept;
    const juce::AudioBuffer<float>& getRenderedImpulse() const noexcept;

    /** A decoded, normalised impulse response at its own rate: engines of the process that load
        the same data share one. */
    struct DecodedResponse
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 44100.0;
        double gain = 1.0;
    };

    /** A response rendered at the host rate with the spectra of its two convolvers: engines that
        render the same source alike (rate, sizes, settings) share one. */
    struct RenderedResponse
    {
        juce::AudioBuffer<float> samples;
        std::shared_ptr<const DoubleConvolver::Response> left, right;
        std::shared_ptr<const DecodedResponse> source;
    };
    const ImpulseFades& getFades() const noexcept { return fades; }

private:
    /** A convolver pair with what the audio step must take over with it. */
    struct ConvolverPair
    {
        std::unique_ptr<Convolver> left = std::make_unique<Convolver>();
        std::unique_ptr<Convolver> right = std::make_unique<Convolver>();

        // A pair from a load also restarts the fades and the output ramp at the new rate, and
        // brings the host block size the load was given.
        bool fromLoad = false;
        double sampleRate = 44100.0;
        float fadeStep = 0.01f;
        int blockSize = 0;
    };

    bool claimBusy (bool stopWhenAskedToExit);
    std::shared_ptr<const DecodedResponse> decode (const juce::AudioBuffer<float>& buffer, double irRate, float gain);
    bool prepareDecoded (std::shared_ptr<const DecodedResponse> decoded, double newHostSampleRate, double newBlockSize);
    void finishLoad();
    std::unique_ptr<ConvolverPair> makePair (const juce::AudioBuffer<float>& ir, int numChannels) const;
    std::unique_ptr<ConvolverPair> makeRenderedPair (bool fromSettings, const RenderSettings& requested, double rate, const std::function<bool()>& stopRequested);
    void applyTailWaitLimit() noexcept;
    void setRenderedLength (double rate);
    static double normalise (juce::AudioBuffer<float>& ir);
    void renderImpulse();
    bool renderSource (const RenderSettings& s, double rate, const std::function<bool()>& stopRequested, juce::AudioBuffer<float>& rendered);
    void noteRendered (const RenderSettings& requested, juce::uint32 generation, bool fromLoad);
    void finishRender (bool ownsBusy);
    int currentTailBlockSize() const noexcept;

    void publish (std::unique_ptr<ConvolverPair> pair);
    void freeRetiredPairs();
    void takePendingPair() noexcept;
    void retireActivePair() noexcept;
    void resetActivePair() noexcept;
    void stepState (bool renderFinished);
    void renderWhileWaiting();
    void stepRestartCountdown (int numSamples);
    void stopRender();
    RenderSettings copyRenderSettings (juce::uint32* generation = nullptr, bool* given = nullptr) const;

    //==============================================================================
    std::atomic<double> progress { 10.0 };
    std::atomic<double> lastRenderMs { 0.0 };
    double renderStartMs = 0.0;
    GainRamp fadeIn, fadeOut;
    std::atomic<double> hostSampleRate { 44100.0 };
    double irSampleRate = 44100.0;
    int irChannels = 0;
    int irLength = 0;
    int headBlockSize = 256;
    int tailBlockSize = 512;
    ValueRamp outputGain;
    double normalisationGain = 1.0;

    std::atomic<bool> loaded { false };
    std::atomic<bool> renderDone { false };
    std::atomic<bool> changeOwed { true };
    std::atomic<bool> resetRequested { false };
    bool realTime = false;
    int appliedTailWaitLimit = -2; // what the active pair's convolvers were given; -2 for nothing yet
    // The host rate and block size of the load the active pair comes from (audio thread).
    double activeSampleRate = 44100.0;
    int activeBlockSize = 0;
    juce::WaitableEvent renderFinished;

    juce::LagrangeInterpolator interpolators[2];
    ImpulseFades fades;

    // The settings, how often they have changed, and what the current response was made from.
    juce::CriticalSection settingsLock;
    RenderSettings settings;
    bool settingsGiven = false;
    juce::uint32 settingsGeneration = 0;
    RenderSettings renderedSettings;
    bool renderedFromSettings = false;
    int renderedTailSize = 0;
    int renderedHeadSize = 0;

    std::atomic<int> timerTicks { 0 };
    double irSeconds = 42.42;
    double renderedSeconds = 42.42;
    juce::int64 renderedLength = 0;
    std::atomic<int> tailBlockSizeSetting { defaultTailBlockSize };

    // Declared so that they go in the order filters, formats, reader, convolvers, buffers.
    std::shared_ptr<const DecodedResponse> sourceIr;
    std::shared_ptr<const RenderedResponse> renderedIr;
    juce::AudioBuffer<float> workBuffer { 2, initialWorkBufferSize };

    // The pair the audio step uses, the one handed to it, and the ones it has let go of.
    std::unique_ptr<ConvolverPair> activePair;
    std::atomic<ConvolverPair*> pendingPair { nullptr };
    std::array<std::atomic<ConvolverPair*>, 4> retiredPairs {};

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formatManager;

    MultiModeFilter filters[2];
    MultiModeFilter onsetFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolverEngine)
};

} // namespace wexel
