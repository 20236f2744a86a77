#pragma once

#include <juce_core/juce_core.h>

class QuelvoAudioProcessor;

/** Loads the impulse set that the "Dynamic" switch selected into the three path engines.
    Each start runs one job and ends. */
class QuelvoThread1 : public juce::Thread
{
public:
    explicit QuelvoThread1 (QuelvoAudioProcessor& owner)
        : juce::Thread ("QuelvoThread1")
        , processor (&owner)
    {
    }
    ~QuelvoThread1() override;

    void run() override;

    /** What one load needs, the job's own copy: written only while the thread is not running,
        before it starts, so a prepareToPlay meanwhile changes nothing the job reads. */
    struct Job
    {
        int set = 0;
        double sampleRate = 44100.0;
        int blockSize = 256;
    };

    Job job;

private:
    QuelvoAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoThread1)
};

/** Recomputes the render parameters of all six convolver engines. Each start runs one job and ends. */
class QuelvoThread2 : public juce::Thread
{
public:
    explicit QuelvoThread2 (QuelvoAudioProcessor& owner)
        : juce::Thread ("QuelvoThread2")
        , processor (&owner)
    {
    }
    ~QuelvoThread2() override;

    void run() override;

private:
    QuelvoAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoThread2)
};
