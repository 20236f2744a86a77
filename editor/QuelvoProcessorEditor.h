#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuelvoAudioProcessor;
class QuelvoPluginWindow;

/** The plug-in's editor: one main window of WindowLayout's design size, shown through a scale
    transform of the GUI scale (0.5 to 2.0, fixed aspect), resizable by the host and by its
    corner. The size is saved 1.5 s after a resize; a double click on the corner returns to the
    design size. Message thread only.
*/
class QuelvoProcessorEditor : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    explicit QuelvoProcessorEditor (QuelvoAudioProcessor& processorToEdit);
    ~QuelvoProcessorEditor() override;

    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 2.0;
    static constexpr int saveDelayMs = 1500;
    static constexpr int cornerResetMs = 100;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    QuelvoPluginWindow* getWindow() const noexcept { return window.get(); }
    juce::Component* getResizeCorner() const noexcept { return resizableCorner.get(); }

    /** The save or reset timer's interval, 0 while idle (for tests). */
    int getPendingTimerInterval() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }

    /** Runs a pending save or reset at once (for tests). */
    void runPendingTimer() { timerCallback(); }

private:
    void timerCallback() override;

    QuelvoAudioProcessor* processor;
    std::unique_ptr<QuelvoPluginWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoProcessorEditor)
};
