#pragma once

// The one way for tests and benchmarks to look inside a processor: the members they watch or
// set up, by reference, under the processor's own names. Everything else stays behind the
// processor's public calls.
#include "engine/QuelvoAudioProcessor.h"

struct ProcessorProbe
{
    using SetSwitchState = QuelvoAudioProcessor::SetSwitchState;

    explicit ProcessorProbe (QuelvoAudioProcessor& p) noexcept
        : engines (p.engines)
        , setSwitchState (p.setSwitchState)
        , currentImpulseSet (p.currentImpulseSet)
        , pitchGain (p.pitchGain)
        , thread1 (p.thread1)
        , thread2 (p.thread2)
        , tripLfos (p.tripLfos)
        , strikeBuffers (p.strikeBuffers)
        , strikeActive (p.strikeActive)
        , tailBlockSize (p.tailBlockSize)
        , sharedData (p.sharedData)
    {
    }

    /** A path's engine (0 Mono, 1 Stereo, 2 Resonate) in an impulse set. */
    wexel::ConvolverEngine& engine (int path, int set) const noexcept { return engines[(size_t) QuelvoAudioProcessor::engineIndex (path, set)]; }

    std::array<wexel::ConvolverEngine, 6>& engines;
    SetSwitchState& setSwitchState;
    std::atomic<int>& currentImpulseSet;
    std::atomic<float>& pitchGain;
    QuelvoThread1& thread1;
    QuelvoThread2& thread2;
    std::array<SyncedLfo, 3>& tripLfos;
    std::array<juce::AudioBuffer<float>, 6>& strikeBuffers;
    bool& strikeActive;
    std::atomic<int>& tailBlockSize;
    std::shared_ptr<SharedData>& sharedData;
};
