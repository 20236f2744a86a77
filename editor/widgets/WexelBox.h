#pragma once

#include "editor/widgets/WidgetBase.h"

namespace wexel
{
/** The choice box of the widget library, bound to a choice parameter.

    Besides JUCE's item list it can step through its items by clicks on its sides (two halves,
    or the outer fifths), show a picture per item, and carries the lock and learn menu and the
    padlock of the other widgets. A burst of side clicks moves one item: the first click selects
    at once and opens a 100 ms window in which further clicks only move the pending choice.
*/
class WexelBox : public juce::ComboBox
    , public juce::ActionBroadcaster
    , public juce::MultiTimer
    , public WidgetBase
{
public:
    explicit WexelBox (const juce::String& name = {});
    ~WexelBox() override;

    /** Binds the box to a choice parameter and fills it with the parameter's choices (ids from 1). */
    void setup (juce::RangedAudioParameter* parameterToBind);

    void showPrevious();
    void showNext();

    /** Takes the parameter's choice unless the user is busy with the box. */
    void updateFromParameter();

    void setLocked (bool shouldBeLocked) override;
    void buildContextMenu() override;
    void handleContextMenuResult (int id) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    juce::MouseCursor getMouseCursor() override { return juce::MouseCursor::PointingHandCursor; }
    void resized() override;
    void timerCallback (int timerID) override;

    bool randomLockable = false, randomLocked = false;
    juce::Array<juce::Image> itemPictures;
    bool pictureMode = false;
    bool arrowMode = false, fiveZoneMode = false;
    bool skipLastItem = false;
    int pendingIndex = 0;
    int lastSetId = 0;

    juce::ImageComponent picture;
    juce::Component previousArrow, nextArrow;

    enum Timers
    {
        arrowTimer = 0,
        listTimer = 1,
        userTimer = 2,
        stepWindowTimer = 10,
        pendingStepTimer = 11
    };

private:
    int stepFrom (int start, int direction) const;
    void step (int direction);
    void showPictureOfSelection();
    void fadeArrows (float alpha);

    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelBox)
};
} // namespace wexel
