// The two impulse sets: loading them into the path engines, their render parameters, the
// click-free switch between them, and the two worker threads.
#include "engine/QuelvoAudioProcessor.h"

#include <system_error>
#include <thread>
#include <vector>

namespace
{
/** What every engine renders with, for a "Pitch" position and the "Pillow" switch. */
wexel::RenderSettings pathRenderSettings (float pitchPosition, bool pillowOn) noexcept
{
    wexel::RenderSettings s;
    s.renderGain = 1.0f;
    s.pitchPosition = pitchPosition;
    s.startFraction = 0.0f;
    s.endFraction = pillowOn ? 0.3f : 1.0f;
    s.fadeInLength = 0.01f;
    s.fadeInCurve = 0.5f;
    s.fadeOutStart = pillowOn ? 0.0f : 1.0f;
    s.fadeOutCurve = pillowOn ? 0.05f : 1.0f;
    s.filterCutoff = 20000.0f;
    s.filterResonance = 0.707f;
    s.onsetCutoff = 20000.0f;
    return s;
}
} // namespace

QuelvoThread1::~QuelvoThread1()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void QuelvoThread1::run()
{
    if (! threadShouldExit())
        processor->loadImpulseSet (job.set, job.sampleRate, job.blockSize);
}

QuelvoThread2::~QuelvoThread2()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void QuelvoThread2::run()
{
    if (! threadShouldExit())
        processor->configureConvolverEngines (false);
}

//==============================================================================
void QuelvoAudioProcessor::loadImpulseSet (int set, double rate, int block)
{
    const juce::ScopedLock lock (engineConfigLock);

    // Given first, the render parameters are rendered by the loads themselves; the forced call
    // after them then finds nothing left to render.
    configureConvolverEngines (true);

    const auto loadPath = [this, set, rate, block] (int path)
    {
        const auto& entry = sharedData->impulseResponses[(size_t) engineIndex (path, set)];
        engines[(size_t) engineIndex (path, set)].loadImpulseResponse (entry.data, (size_t) entry.size, rate, (double) block, -1.0f);
    };

    // The three engines share nothing while they load: two of them load beside this thread.
    std::vector<std::thread> helpers;
    for (int path = 1; path < 3; ++path)
    {
        try
        {
            helpers.emplace_back (loadPath, path);
        }
        catch (const std::system_error&)
        {
            loadPath (path);
        }
    }

    loadPath (0);

    for (auto& helper : helpers)
        helper.join();

    configureConvolverEngines (true);
}

void QuelvoAudioProcessor::configureConvolverEngines (bool force)
{
    const juce::ScopedLock lock (engineConfigLock);

    auto pitchPosition = 0.5f;

    switch (juce::roundToInt (pitch->value.load()))
    {
        case 0:
            pitchPosition = 0.25f;
            pitchGain = 1.5f;
            break;
        case 1:
            pitchPosition = 0.5f;
            pitchGain = 1.0f;
            break;
        case 2:
            pitchPosition = 1.0f;
            pitchGain = 1.0f;
            break;
        default:
            break;
    }

    // "Pillow" is read anew for each engine.
    for (auto& engine : engines)
        engine.setParameters (pathRenderSettings (pitchPosition, pillow->isOn()), force);
}

void QuelvoAudioProcessor::updateImpulseSetSwitch()
{
    const auto want = dynamic->isOn() ? 1 : 0;
    const auto current = currentImpulseSet.load();

    const auto currentSetBusy = [this]
    {
        const auto set = currentImpulseSet.load();

        for (int path = 0; path < 3; ++path)
            if (engines[(size_t) engineIndex (path, set)].busy.load())
                return true;

        return false;
    };

    switch (setSwitchState)
    {
        case SetSwitchState::idle:
            if (want != current && ! currentSetBusy())
            {
                setFadeOut.restart();
                setSwitchState = SetSwitchState::fadingOut;
            }
            break;

        case SetSwitchState::fadingOut:
            if (setFadeOut.isFinished() && ! thread1.isThreadRunning() && ! currentSetBusy())
            {
                for (int path = 0; path < 3; ++path)
                    engines[(size_t) engineIndex (path, current)].resetConvolvers();

                const auto next = dynamic->isOn() ? 1 : 0;
                currentImpulseSet = next;

                for (int path = 0; path < 3; ++path)
                    engines[(size_t) engineIndex (path, next)].markUnloaded();

                thread1.job = { next, sampleRate, blockSize };
                thread1.startThread();
                setSwitchState = SetSwitchState::loading;
            }
            break;

        case SetSwitchState::loading:
            if (! thread1.isThreadRunning() && ! currentSetBusy())
            {
                setFadeIn.restart();
                setSwitchState = SetSwitchState::fadingIn;
            }
            break;

        case SetSwitchState::fadingIn:
            if (setFadeIn.isFinished())
                setSwitchState = SetSwitchState::idle;
            break;
    }

    // Rendering offline, the load that the fade-out leads to is waited for, and the fade-in
    // follows in the same block however long the load takes.
    if (isNonRealtime() && setSwitchState == SetSwitchState::loading)
    {
        thread1.waitForThreadToExit (-1);

        if (! currentSetBusy())
        {
            setFadeIn.restart();
            setSwitchState = SetSwitchState::fadingIn;
        }
    }
}

bool QuelvoAudioProcessor::enginesSettled() const noexcept
{
    const auto set = currentImpulseSet.load();
    auto settled = setSwitchState == SetSwitchState::idle && set == (dynamic->isOn() ? 1 : 0) && ! thread1.isThreadRunning()
                   && ! thread2.isThreadRunning();

    for (int path = 0; path < 3; ++path)
    {
        const auto& engine = engines[(size_t) engineIndex (path, set)];
        settled = settled && engine.isLoaded() && engine.isRenderDone() && engine.state.load() == wexel::ConvolverEngine::steady
                  && ! engine.busy.load() && engine.restartCountdown.load() == wexel::ConvolverEngine::noRestart;
    }

    return settled;
}

void QuelvoAudioProcessor::setTailBlockSize (int newSize)
{
    tailBlockSize = newSize;

    for (auto& engine : engines)
        engine.setTailBlockSize (newSize);
}

void QuelvoAudioProcessor::reset()
{
    const auto set = currentImpulseSet.load();

    for (int path = 0; path < 3; ++path)
        engines[(size_t) engineIndex (path, set)].resetConvolvers();

    // While a set loads its engines pass their input through untouched: the paths stay silent
    // until the load is done, and only then fade in.
    if (setSwitchState == SetSwitchState::loading && thread1.isThreadRunning())
        return;

    setFadeIn.restart();
    setSwitchState = SetSwitchState::idle;
}

void QuelvoAudioProcessor::loadImpulseSetInBackground (int set)
{
    // One load at a time: one that a set switch started finishes first.
    thread1.waitForThreadToExit (-1);

    currentImpulseSet = set;
    for (int path = 0; path < 3; ++path)
        engines[(size_t) engineIndex (path, set)].markUnloaded();

    // As at the end of a switch's fade-out: silent until the set has loaded.
    setFadeOut.fadingOut = true;
    setFadeOut.gain = setFadeOut.floor;
    setSwitchState = SetSwitchState::loading;
    thread1.job = { set, sampleRate, blockSize };
    thread1.startThread();
}

void QuelvoAudioProcessor::updatePictureIndex()
{
    static constexpr int indexFor[2][2][2] = {
        // [chain 1][chain 2][pillow]
        { { 0, 3 }, { 2, 6 } },
        { { 1, 5 }, { 4, 7 } },
    };

    display.pictureIndex.store (indexFor[chain1->isOn() ? 1 : 0][chain2->isOn() ? 1 : 0][pillow->isOn() ? 1 : 0], std::memory_order_relaxed);
}
