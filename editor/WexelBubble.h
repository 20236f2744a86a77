#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wexel
{
/** A small bubble with one line of text that fades in and out: a plain rounded box, or (arrow
    mode) a speech bubble whose arrow points up or down. */
class WexelBubble : public juce::Component
    , public juce::ChangeBroadcaster
{
public:
    static constexpr int fadeMs = 300;

    WexelBubble();
    ~WexelBubble() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** Fades in over fadeMs and tells the listeners. */
    void fadeIn();

    /** Fades out over fadeMs, hides the bubble and tells the listeners; nothing when hidden. */
    void fadeOut();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;

    juce::Font font;
    juce::String text;
    bool arrowMode = false;
    int arrowSide = 2; // 1: the arrow at the top; 2: at the bottom
    float bodyWidth = 100.0f, bodyHeight = 20.0f;
    float arrowInset = 10.0f;
    float arrowX = 12.5f;
    juce::Rectangle<float> bodyArea;
    juce::Point<float> arrowTip;
    juce::ComponentAnimator animator;

private:
    void updateArrowGeometry();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelBubble)
};
} // namespace wexel
