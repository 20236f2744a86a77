#pragma once

#include "editor/widgets/WidgetBase.h"

namespace wexel
{
/** The picture button of the editor.

    Bound to an on/off parameter it is a switch that shows its off or on picture and flips as
    soon as the mouse button goes down; its button listener (the window) writes 1 or 0 inside
    one change gesture. Without a parameter it is an action button of the top bar that shows
    its pressed picture from the press until 80 ms after the release.
*/
class WexelButton : public juce::ImageButton
    , public juce::ActionBroadcaster
    , public juce::Timer
    , public WidgetBase
{
public:
    WexelButton();
    ~WexelButton() override;

    /** A switch bound to parameter (or to none), with its off and on pictures, at (x, y). */
    void setup (juce::RangedAudioParameter* parameterToBind, const juce::Image& offPicture, const juce::Image& onPicture, int x, int y);

    /** An action button with its normal and pressed pictures; the listener, when given, hears
        its clicks. The caller follows with setImageScale. */
    void setupAction (const juce::Image& normalPicture, const juce::Image& pressedPicture, int x, int y, juce::Button::Listener* listener);

    void setImages (const juce::Image& normalPicture, const juce::Image& pressedPicture, float opacity);

    /** Divides the picture size by n (1 to 3; anything else means 1) and places the padlock. */
    void setImageScale (int n);

    void setListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

    /** Takes the parameter's state without notifying anyone. */
    void updateFromParameter();

    void setLocked (bool shouldBeLocked) override;
    void buildContextMenu() override;
    void handleContextMenuResult (int id) override;

    /** The on picture while the state is on; the off picture otherwise, hovered or pressed. */
    juce::Image getCurrentImage() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    bool resetAfterClick = false;

private:
    /** Sets the parameter to value inside one gesture. */
    void writeParameter (float value);

    juce::Image normalPicture, pressedPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelButton)
};
} // namespace wexel
