#include "engine/convolution/ConvolverEngine.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace wexel
{
namespace
{
constexpr int maximumBusyWaits = 15;
constexpr int busyWaitMs = 110;
constexpr int stopLimitOnDestructionMs = 3000;
constexpr int maximumHandOverWaits = 200;

double millisecondCounter() noexcept
{
    return (double) juce::Time::getMillisecondCounter();
}

/** A cache of what engines can share, held only while some engine holds it. */
template <typename Key, typename Value, typename Same>
class SharedCache
{
public:
    std::shared_ptr<const Value> find (const Key& key)
    {
        const std::lock_guard<std::mutex> sl (lock);
        prune();
        for (auto& [k, v] : entries)
            if (Same() (k, key))
                if (auto live = v.lock())
                    return live;
        return {};
    }

    void insert (const Key& key, const std::shared_ptr<const Value>& value)
    {
        const std::lock_guard<std::mutex> sl (lock);
        prune();
        entries.emplace_back (key, value);
    }

private:
    void prune()
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const auto& e)
                                       { return e.second.expired(); }),
                       entries.end());
    }

    std::mutex lock;
    std::vector<std::pair<Key, std::weak_ptr<const Value>>> entries;
};

/** True when two settings records make the same render. */
bool sameRender (const RenderSettings& a, const RenderSettings& b) noexcept
{
    return a.renderGain == b.renderGain && a.pitchPosition == b.pitchPosition && a.startFraction == b.startFraction
           && a.endFraction == b.endFraction && a.fadeInLength == b.fadeInLength && a.fadeInCurve == b.fadeInCurve
           && a.fadeOutStart == b.fadeOutStart && a.fadeOutCurve == b.fadeOutCurve && a.reverse == b.reverse
           && a.invert == b.invert && a.filterOn == b.filterOn && a.filterMode == b.filterMode
           && a.filterCutoff == b.filterCutoff && a.filterResonance == b.filterResonance
           && a.onsetFilterOn == b.onsetFilterOn && a.onsetLength == b.onsetLength && a.onsetCutoff == b.onsetCutoff
           && a.semitonePitch == b.semitonePitch;
}

/** Encoded data as given to a load: the same bytes with the same gain decode alike. */
struct SourceKey
{
    const void* data;
    size_t size;
    float gain;
};

struct SameSource
{
    bool operator() (const SourceKey& a, const SourceKey& b) const noexcept { return a.data == b.data && a.size == b.size && a.gain == b.gain; }
};

/** Everything a rendered response depends on. */
struct RenderKey
{
    const void* source;
    double hostRate;
    int headBlockSize, tailBlockSize;
    bool fromSettings;
    RenderSettings settings;
};

struct SameRender
{
    bool operator() (const RenderKey& a, const RenderKey& b) const noexcept
    {
        return a.source == b.source && a.hostRate == b.hostRate && a.headBlockSize == b.headBlockSize && a.tailBlockSize == b.tailBlockSize
               && a.fromSettings == b.fromSettings && (! a.fromSettings || sameRender (a.settings, b.settings));
    }
};
SharedCache<SourceKey, ConvolverEngine::DecodedResponse, SameSource>& decodedResponses()
{
    static SharedCache<SourceKey, ConvolverEngine::DecodedResponse, SameSource> cache;
    return cache;
}

SharedCache<RenderKey, ConvolverEngine::RenderedResponse, SameRender>& renderedResponses()
{
    static SharedCache<RenderKey, ConvolverEngine::RenderedResponse, SameRender> cache;
    return cache;
}

const juce::AudioBuffer<float>& emptyBuffer()
{
    static const juce::AudioBuffer<float> empty;
    return empty;
}
} // namespace

//==============================================================================
ConvolverEngine::ConvolverEngine()
    : juce::Thread ("ConvolverEngineParameters")
{
    fadeIn.step = 0.01f;
    fadeIn.gain = 1.0f;
    fadeIn.floor = 0.0f;
    fadeIn.fadingOut = false;
    fadeOut = fadeIn;

    outputGain.reset (44100.0, 0.01, 1.0f);

    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);

    workBuffer.clear();
    activePair = std::make_unique<ConvolverPair>();
}

ConvolverEngine::~ConvolverEngine()
{
    stopTimer();

    // A render reads and writes this engine's members, so they cannot go while it runs: after
    // the limit it is left to reach its next stop check, which is never far off.
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();

        if (! waitForThreadToExit (stopLimitOnDestructionMs))
            waitForThreadToExit (-1);
    }

    freeRetiredPairs();
    delete pendingPair.exchange (nullptr);
    activePair.reset();
}

const juce::AudioBuffer<float>& ConvolverEngine::getSourceImpulse() const noexcept
{
    return sourceIr != nullptr ? sourceIr->samples : emptyBuffer();
}

const juce::AudioBuffer<float>& ConvolverEngine::getRenderedImpulse() const noexcept
{
    return renderedIr != nullptr ? renderedIr->samples : emptyBuffer();
}

//==============================================================================
bool ConvolverEngine::waitWhileBusy()
{
    for (int waits = 0; busy.load(); ++waits)
    {
        if (waits >= maximumBusyWaits)
            return false;

        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + (juce::uint32) busyWaitMs);
    }

    return true;
}

bool ConvolverEngine::claimBusy (bool stopWhenAskedToExit)
{
    for (int waits = 0;; ++waits)
    {
        auto expected = false;
        if (busy.compare_exchange_strong (expected, true))
            return true;

        if (waits >= maximumBusyWaits)
            return false;

        if (stopWhenAskedToExit)
        {
            // The render thread waits on its own event, so a stop request wakes it at once.
            wait (busyWaitMs);

            if (threadShouldExit())
                return false;
        }
        else
        {
            juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + (juce::uint32) busyWaitMs);
        }
    }
}

int ConvolverEngine::currentTailBlockSize() const noexcept
{
    return juce::jmax (tailBlockSizeSetting.load(), 2 * headBlockSize);
}

//==============================================================================
void ConvolverEngine::loadImpulseResponse (const void* data, size_t size, double newHostSampleRate, double newBlockSize, float gain)
{
    if (! claimBusy (false))
        return;

    loaded = false;
    freeRetiredPairs();

    // Every engine of the process that loads the same data shares one decoded copy.
    const SourceKey key { data, size, gain };
    auto decoded = decodedResponses().find (key);

    if (decoded == nullptr)
    {
        reader.reset();
        if (data != nullptr && size > 0)
            reader.reset (formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

        if (reader == nullptr)
        {
            busy = false;
            return;
        }

        juce::AudioBuffer<float> fileBuffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        fileBuffer.clear();
        reader->read (&fileBuffer, 0, fileBuffer.getNumSamples(), 0, true, true);
        const auto irRate = reader->sampleRate;

        // The reader reads straight from the caller's data, which need not outlive this call.
        reader.reset();

        decoded = decode (fileBuffer, irRate, gain);
        if (decoded != nullptr)
            decodedResponses().insert (key, decoded);
    }

    // busy stays claimed from the decode through the preparation.
    if (decoded != nullptr && prepareDecoded (decoded, newHostSampleRate, newBlockSize))
        finishLoad();
    else
        busy = false;
}

void ConvolverEngine::prepareImpulseResponse (const juce::AudioBuffer<float>& buffer, double irRate, double newHostSampleRate, double newBlockSize, float gain)
{
    if (! claimBusy (false))
        return;

    const auto decoded = decode (buffer, irRate, gain);
    if (decoded != nullptr && prepareDecoded (decoded, newHostSampleRate, newBlockSize))
        finishLoad();
    else
        busy = false;
}

void ConvolverEngine::finishLoad()
{
    loaded = true;
    renderDone = true;
    busy = false;
    sendChangeMessage();
    progress = 10.0;
}

std::shared_ptr<const ConvolverEngine::DecodedResponse> ConvolverEngine::decode (const juce::AudioBuffer<float>& buffer, double irRate, float gain)
{
    if (buffer.getNumChannels() < 1)
        return {};

    progress = 2.0;
    auto decoded = std::make_shared<DecodedResponse>();
    const auto channels = buffer.getNumChannels();
    const auto length = buffer.getNumSamples();
    decoded->sampleRate = irRate;
    decoded->samples.setSize (channels, length);
    decoded->samples.clear();

    progress = 3.0;
    decoded->samples.copyFrom (0, 0, buffer, 0, 0, length);
    if (channels >= 2)
        decoded->samples.copyFrom (1, 0, buffer, 1, 0, length);

    progress = 4.0;
    if (gain > 0.0f)
    {
        decoded->samples.applyGain (gain);
        decoded->gain = gain;
    }
    else
    {
        decoded->gain = normalise (decoded->samples);
    }

    return decoded;
}

bool ConvolverEngine::prepareDecoded (std::shared_ptr<const DecodedResponse> decoded, double newHostSampleRate, double newBlockSize)
{
    progress = 0.5;
    loaded = false;

    const auto blockSize = (int) newBlockSize;
    headBlockSize = blockSize < 0 ? 128 : (blockSize <= 1 ? 1 : juce::nextPowerOfTwo (blockSize));
    tailBlockSize = currentTailBlockSize();

    progress = 1.0;
    hostSampleRate = newHostSampleRate;
    state = steady;

    irChannels = decoded->samples.getNumChannels();
    irSampleRate = decoded->sampleRate;
    irLength = decoded->samples.getNumSamples();
    irSeconds = (double) irLength / irSampleRate;
    normalisationGain = decoded->gain;
    sourceIr = std::move (decoded);

    // With settings given before the load, the load renders with them, so that no render has
    // to follow it; without any, the response is only brought to the host rate.
    juce::uint32 generation = 0;
    bool given = false;
    const auto requested = copyRenderSettings (&generation, &given);

    progress = 5.0;
    auto pair = makeRenderedPair (given, requested, newHostSampleRate, []
                                  { return false; });
    if (pair == nullptr)
        return false;

    progress = 6.0;
    pair->fromLoad = true;
    pair->sampleRate = newHostSampleRate;
    pair->fadeStep = 1.0f / (0.025f * (float) newHostSampleRate);
    pair->blockSize = blockSize;

    progress = 8.0;
    if (given)
        noteRendered (requested, generation, true);
    else
        noteRendered ({}, generation, false);

    publish (std::move (pair));
    resetRequested = false; // the new pair has no history to clear
    return true;
}

std::unique_ptr<ConvolverEngine::ConvolverPair> ConvolverEngine::makeRenderedPair (bool fromSettings, const RenderSettings& requested, double rate,
                                                                                   const std::function<bool()>& stopRequested)
{
    // Engines that render the same source alike share the result and its spectra.
    const RenderKey key { sourceIr.get(), rate, headBlockSize, tailBlockSize, fromSettings, requested };
    auto rendered = renderedResponses().find (key);

    if (rendered == nullptr)
    {
        auto made = std::make_shared<RenderedResponse>();
        if (! fromSettings || ! renderSource (requested.clamped(), rate, stopRequested, made->samples))
        {
            if (stopRequested())
                return {};
            resampleImpulse (sourceIr->samples, irSampleRate, made->samples, rate, irChannels, interpolators);
        }

        if (stopRequested())
            return {};

        auto pair = makePair (made->samples, irChannels);
        made->left = pair->left->getResponse();
        made->right = pair->right->getResponse();
        made->source = sourceIr;
        renderedIr = made;
        renderedResponses().insert (key, made);
        setRenderedLength (rate);
        return pair;
    }

    renderedIr = rendered;
    setRenderedLength (rate);
    auto pair = std::make_unique<ConvolverPair>();

    for (auto [convolver, response] : { std::pair (pair->left.get(), rendered->left.get()), std::pair (pair->right.get(), rendered->right.get()) })
        if (response != nullptr)
            convolver->prepare (*response);

    return pair;
}

void ConvolverEngine::setRenderedLength (double rate)
{
    renderedLength = renderedIr->samples.getNumSamples();
    renderedSeconds = (double) renderedLength / rate;
}

double ConvolverEngine::normalise (juce::AudioBuffer<float>& ir)
{
    const auto inverseRms = [&ir] (int channel)
    {
        const auto* data = ir.getReadPointer (channel);
        double sum = 0.0;

        for (int i = 0; i < ir.getNumSamples(); ++i)
        {
            const auto square = data[i] * data[i];
            sum += (double) square;
        }

        return 1.0 / std::sqrt (sum);
    };

    auto gain = inverseRms (0);
    if (ir.getNumChannels() > 1)
        gain = juce::jmin (gain, inverseRms (1));

    // A silent response (infinite gain) gets the highest gain.
    gain = juce::jlimit (0.005, 2.0, gain);

    ir.applyGain ((float) gain);
    return gain;
}

void ConvolverEngine::applyTailWaitLimit() noexcept
{
    // A far-tail task later than one host block costs a dropout whether the audio thread waits
    // or not; waiting no longer keeps the block itself in time.
    auto limit = -1;
    if (realTime)
    {
        const auto blockMs = activeSampleRate > 0.0 ? 1000.0 * juce::jmax (1, activeBlockSize) / activeSampleRate : 1.0;
        limit = juce::jlimit (1, Convolver::longestTailWaitLimitMs, (int) std::ceil (blockMs));
    }

    if (limit == appliedTailWaitLimit || activePair == nullptr)
        return;

    activePair->left->setTailWaitLimit (limit);
    activePair->right->setTailWaitLimit (limit);
    appliedTailWaitLimit = limit;
}

std::unique_ptr<ConvolverEngine::ConvolverPair> ConvolverEngine::makePair (const juce::AudioBuffer<float>& ir, int numChannels) const
{
    auto pair = std::make_unique<ConvolverPair>();
    const auto length = ir.getNumSamples();

    pair->left->prepare (headBlockSize, tailBlockSize, ir.getReadPointer (0), length);

    // A mono response convolves both channels with the same spectra.
    if (numChannels >= 2)
        pair->right->prepare (headBlockSize, tailBlockSize, ir.getReadPointer (1), length);
    else if (const auto response = pair->left->getResponse())
        pair->right->prepare (*response);

    return pair;
}

//==============================================================================
void ConvolverEngine::publish (std::unique_ptr<ConvolverPair> pair)
{
    freeRetiredPairs();

    // A pair the audio step never took can go at once.
    delete pendingPair.exchange (pair.release());
}

void ConvolverEngine::freeRetiredPairs()
{
    for (auto& slot : retiredPairs)
        delete slot.exchange (nullptr);
}

void ConvolverEngine::retireActivePair() noexcept
{
    if (activePair == nullptr)
        return;

    for (auto& slot : retiredPairs)
    {
        if (slot.load() == nullptr)
        {
            slot.store (activePair.release());
            return;
        }
    }
}

void ConvolverEngine::takePendingPair() noexcept
{
    if (pendingPair.load (std::memory_order_relaxed) == nullptr)
        return;

    std::atomic<ConvolverPair*>* freeSlot = nullptr;

    for (auto& slot : retiredPairs)
    {
        if (slot.load() == nullptr)
        {
            freeSlot = &slot;
            break;
        }
    }

    // Only this thread fills the slots, so one seen empty stays empty; with none free the old
    // pair is kept for another block rather than freed here.
    if (freeSlot == nullptr && activePair != nullptr)
        return;

    auto* pair = pendingPair.exchange (nullptr);
    if (pair == nullptr)
        return;

    if (activePair != nullptr)
        freeSlot->store (activePair.release());

    activePair.reset (pair);

    // The new pair's tail threads take their priority from the thread that waits for them.
    Convolver::followAudioThread();
    appliedTailWaitLimit = -2;

    if (pair->fromLoad)
    {
        activeSampleRate = pair->sampleRate;
        activeBlockSize = pair->blockSize;
        outputGain.reset (pair->sampleRate, 0.01, outputGain.target);

        fadeIn.step = fadeOut.step = pair->fadeStep;
        fadeIn.fadingOut = false;
        fadeIn.gain = fadeIn.floor;
        fadeOut.fadingOut = true;
        fadeOut.gain = 1.0f;
        state = steady;
    }
}

void ConvolverEngine::resetActivePair() noexcept
{
    if (activePair != nullptr)
    {
        activePair->left->reset();
        activePair->right->reset();
    }
}

//==============================================================================
void ConvolverEngine::setParameters (const RenderSettings& requested, bool force)
{
    const auto& r = requested;

    {
        const juce::ScopedLock sl (settingsLock);
        auto& s = settings;

        const auto unchanged = settingsGiven && s.renderGain == r.renderGain && s.pitchPosition == r.pitchPosition
                               && s.startFraction == r.startFraction && s.endFraction == r.endFraction
                               && s.fadeInLength == r.fadeInLength && s.fadeInCurve == r.fadeInCurve
                               && s.fadeOutStart == r.fadeOutStart && s.fadeOutCurve == r.fadeOutCurve
                               && ! s.reverse && ! s.invert && ! s.filterOn && ! s.onsetFilterOn;

        const auto isLoaded = loaded.load();

        // The response in place was made from exactly these settings and nothing is pending.
        const auto alreadyRendered = isLoaded && unchanged && renderedFromSettings && sameRender (renderedSettings, s)
                                     && renderedTailSize == juce::jmax (tailBlockSizeSetting.load(), 2 * renderedHeadSize)
                                     && restartCountdown.load() == noRestart && state.load() == steady;

        if (isLoaded && unchanged && (! force || alreadyRendered))
        {
            if (changeOwed.exchange (false))
                sendChangeMessage();

            return;
        }

        if (! isLoaded && unchanged)
            return;

        s.renderGain = r.renderGain;
        s.pitchPosition = r.pitchPosition;
        s.startFraction = r.startFraction;
        s.endFraction = r.endFraction;
        s.fadeInLength = r.fadeInLength;
        s.fadeInCurve = r.fadeInCurve;
        s.fadeOutStart = r.fadeOutStart;
        s.fadeOutCurve = r.fadeOutCurve;
        s.filterCutoff = r.filterCutoff;
        s.filterResonance = r.filterResonance;
        s.onsetCutoff = r.onsetCutoff;

        s.reverse = false;
        s.invert = false;
        s.filterOn = false;
        s.onsetFilterOn = false;
        s.filterMode = 0;
        s.onsetLength = 100;

        settingsGiven = true;
        ++settingsGeneration;
        fades.set (r.fadeInLength, r.fadeInCurve, r.fadeOutStart, r.fadeOutCurve, 80.0f);

        // Before a load the settings are only kept: the load renders with them.
        if (! isLoaded)
            return;

        changeOwed = true;
    }

    const auto rate = hostSampleRate.load();
    auto countdown = r.pitchPosition < 0.5f ? (int) (rate * 0.016) : (int) (rate * 0.01);
    if (isThreadRunning())
        countdown += (int) (rate * 0.5);

    restartCountdown = countdown;
}

void ConvolverEngine::noteRendered (const RenderSettings& requested, juce::uint32 generation, bool fromSettings)
{
    const juce::ScopedLock sl (settingsLock);
    renderedSettings = requested;
    renderedFromSettings = fromSettings;
    renderedTailSize = tailBlockSize;
    renderedHeadSize = headBlockSize;

    // A load that rendered with the latest settings makes a re-render armed before it needless.
    if (fromSettings && generation == settingsGeneration && sameRender (requested, settings))
        restartCountdown = noRestart;
}

RenderSettings ConvolverEngine::copyRenderSettings (juce::uint32* generation, bool* given) const
{
    const juce::ScopedLock sl (settingsLock);

    if (generation != nullptr)
        *generation = settingsGeneration;

    if (given != nullptr)
        *given = settingsGiven;

    return settings;
}

//==============================================================================
void ConvolverEngine::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (unloadRequested.load())
    {
        createConvolvers();
        return;
    }

    if (! loaded.load())
        return;

    jassert (buffer.getNumChannels() >= 2);
    if (buffer.getNumChannels() < 2)
        return;

    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    if (! realTime && state.load() == fadingOut)
    {
        // Rendering offline, a fade-out that ends within this block ends the block's first part;
        // the render runs before the rest, which fades the new response in at once.
        const auto fading = fadeOut.framesToFloor (numSamples);

        if (fading > 0 && fading < numSamples)
        {
            process (buffer, fading);
            juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), fading, numSamples - fading);
            process (rest, numSamples - fading);
            return;
        }
    }

    if (! realTime)
        renderWhileWaiting();

    // Read before the hand-over: a render publishes its pair before it sets renderDone.
    const auto doneAtStart = renderDone.load();
    takePendingPair();
    applyTailWaitLimit();

    if (resetRequested.exchange (false))
    {
        resetActivePair();
        state = steady;
    }

    stepState (doneAtStart);

    const auto convolve = doneAtStart && renderDone.load() && activePair != nullptr
                          && activePair->left->isPrepared() && activePair->right->isPrepared();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* workLeft = workBuffer.getWritePointer (0);
    auto* workRight = workBuffer.getWritePointer (1);

    for (int offset = 0; offset < numSamples;)
    {
        const auto count = juce::jmin (numSamples - offset, workBuffer.getNumSamples());

        if (convolve)
        {
            activePair->left->process (left + offset, workLeft, count);
            activePair->right->process (right + offset, workRight, count);
        }
        else
        {
            juce::FloatVectorOperations::copy (workLeft, left + offset, count);
            juce::FloatVectorOperations::copy (workRight, right + offset, count);
        }

        for (int i = 0; i < count; ++i)
        {
            const auto g = outputGain.next();
            left[offset + i] = g * workLeft[i];
            right[offset + i] = g * workRight[i];
        }

        offset += count;
    }

    const auto current = state.load();
    if (current == fadingIn)
        fadeIn.process (buffer, numSamples);
    else if (current == fadingOut || current == rendering)
        fadeOut.process (buffer, numSamples);

    stepRestartCountdown (numSamples);
}

void ConvolverEngine::stepState (bool done)
{
    switch (state.load())
    {
        case restartRequested:
            // Asked to stop, not waited for: the next state starts no render while it runs.
            if (isThreadRunning())
                stopRender();

            fadeOut.restart();
            state = fadingOut;
            break;

        case fadingOut:
            if (fadeOut.isFinished() && ! isThreadRunning())
            {
                resetActivePair();
                renderDone = false;
                timerTicks = 0;
                startThread (juce::Thread::Priority::highest);
                state = rendering;
            }
            break;

        case rendering:
            if (done && ! isThreadRunning())
            {
                fadeIn.restart();
                state = fadingIn;
            }
            break;

        case fadingIn:
            if (fadeIn.isFinished())
                state = steady;
            break;

        case steady:
            break;
    }
}

void ConvolverEngine::renderWhileWaiting()
{
    // Rendering offline, the render that the fade-out leads to starts and ends before this block
    // (or the rest of it), which then fades the new response in, however long the render takes.
    if (state.load() == fadingOut && fadeOut.isFinished() && ! isThreadRunning())
    {
        renderFinished.reset();
        stepState (false);
    }

    if (state.load() != rendering)
        return;

    while (! renderDone.load() && isThreadRunning())
        renderFinished.wait (10);

    // The render lingers until its pair is taken, then ends: in this block, so that no later
    // step finds it still running.
    takePendingPair();
    notify();
    waitForThreadToExit (-1);
}

void ConvolverEngine::stepRestartCountdown (int numSamples)
{
    auto countdown = restartCountdown.load();

    if (countdown > 0)
    {
        if (state.load() == steady)
            restartCountdown.fetch_sub (numSamples);

        return;
    }

    // A new countdown armed meanwhile wins over this expiry.
    if (countdown == noRestart || ! restartCountdown.compare_exchange_strong (countdown, noRestart))
        return;

    if (isThreadRunning())
    {
        stopRender();
        restartCountdown = (int) (hostSampleRate.load() * 1.5);
    }
    else
    {
        state = restartRequested;
    }
}

void ConvolverEngine::stopRender()
{
    // The audio thread never waits for a render: a render asked to stop changes nothing in the
    // engine afterwards, and the states that need it ended check that it has.
    signalThreadShouldExit();
    notify();
}

//==============================================================================
void ConvolverEngine::resetConvolvers()
{
    if (loaded.load())
        resetRequested = true;
}

void ConvolverEngine::setTailBlockSize (int size)
{
    if (loaded.load())
        resetRequested = true;

    tailBlockSizeSetting = size <= 0 ? defaultTailBlockSize : juce::jlimit (minimumTailBlockSize, defaultTailBlockSize, size);
}

void ConvolverEngine::markUnloaded()
{
    loaded = false;
}

void ConvolverEngine::createConvolvers()
{
    loaded = false;

    // The audio thread lets the pair go without freeing it; the next load brings a new one.
    retireActivePair();
    unloadRequested = false;
    sendChangeMessage();
}

//==============================================================================
void ConvolverEngine::timerCallback()
{
    if (timerTicks.load() >= 2)
    {
        if (state.load() == steady)
        {
            state = restartRequested;
            stopTimer();
            ++timerTicks;
        }
        else
        {
            timerTicks = 3;
        }
    }
    else
    {
        ++timerTicks;
    }
}

void ConvolverEngine::run()
{
    // A render asked to stop before it began gives up at its first check.
    renderImpulse();
}

void ConvolverEngine::finishRender (bool ownsBusy)
{
    renderDone = true;
    renderFinished.signal();
    progress = 10.0;

    // A render that never claimed busy must not end another thread's load.
    if (ownsBusy)
        busy = false;

    lastRenderMs = millisecondCounter() - renderStartMs;
}

bool ConvolverEngine::renderSource (const RenderSettings& s, double rate, const std::function<bool()>& stopRequested, juce::AudioBuffer<float>& renderedOut)
{
    juce::AudioBuffer<float> trimmed, stretched;
    render::trim (sourceIr->samples, irChannels, s.startFraction, s.endFraction, trimmed);

    progress = 1.0;
    if (stopRequested())
        return false;

    if (s.onsetFilterOn)
        render::filterOnset (trimmed, irChannels, onsetFilter, rate, s.onsetCutoff, s.onsetLength);

    if (s.isUnstretched())
        stretched.makeCopyOf (trimmed);
    else
        render::stretch (trimmed, irChannels, s.stretchFactor(), interpolators, stretched);

    trimmed.setSize (0, 0);

    progress = 2.0;
    if (stopRequested())
        return false;

    if (s.reverse)
        stretched.reverse (0, stretched.getNumSamples());

    progress = 3.0;
    fades.apply (stretched, stretched.getNumSamples());

    if (stopRequested())
        return false;

    progress = 4.0;
    resampleImpulse (stretched, irSampleRate, renderedOut, rate, irChannels, interpolators);
    stretched.setSize (0, 0);

    progress = 5.0;
    if (s.renderGain != 1.0f)
        renderedOut.applyGain (s.renderGain);

    progress = 6.0;
    if (s.invert)
        renderedOut.applyGain (-1.0f);

    progress = 7.0;
    if (stopRequested())
        return false;

    if (s.filterOn)
        render::filter (renderedOut, irChannels, filters, rate, s.filterMode, s.filterCutoff, s.filterResonance);

    return true;
}

void ConvolverEngine::renderImpulse()
{
    renderStartMs = millisecondCounter();

    // Once asked to stop, the render makes no change to the engine beyond giving up, even
    // when the thread that asked has stopped waiting for it.
    const auto stopRequested = [this]
    { return threadShouldExit(); };

    if (stopRequested())
        return finishRender (false);

    progress = 0.5;

    if (! claimBusy (true))
        return finishRender (false);

    if (stopRequested())
        return finishRender (true);

    renderDone = false;
    freeRetiredPairs();

    juce::uint32 generation = 0;
    const auto requested = copyRenderSettings (&generation);
    const auto rate = hostSampleRate.load();

    if (sourceIr == nullptr || sourceIr->samples.getNumSamples() == 0 || stopRequested())
        return finishRender (true);

    // A changed tail block size takes effect here.
    tailBlockSize = currentTailBlockSize();
    auto pair = makeRenderedPair (true, requested, rate, stopRequested);

    progress = 8.0;
    if (pair == nullptr || stopRequested())
        return finishRender (true);

    progress = 9.0;
    noteRendered (requested, generation, true);
    publish (std::move (pair));
    loaded = true;
    renderDone = true;
    renderFinished.signal();
    busy = false;
    sendChangeMessage();
    lastRenderMs = millisecondCounter() - renderStartMs;
    progress = 10.0;

    // The audio step takes the new pair at its next block; the old one can then go at once
    // rather than at the next load or render. Without audio running the wait ends at its limit.
    for (int waits = 0; waits < maximumHandOverWaits && pendingPair.load() != nullptr && ! threadShouldExit(); ++waits)
        wait (1);

    freeRetiredPairs();
}

} // namespace wexel
