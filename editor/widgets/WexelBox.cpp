/*
 * A combo box that lists a parameter's steps and can also be stepped by presses on its left and
 * right parts. User input goes through step or the pop-up list to a new selection, while
 * updateFromParameter brings the parameter's value back into the box. Timers keep the two apart:
 * while the arrow, list or user timer runs, the refresh leaves the selection alone. Two more
 * timers thin out fast stepping, and the context menu and setLocked handle the lock state.
 */
#include "editor/widgets/WexelBox.h"

namespace wexel
{
namespace
{
constexpr float arrowRestAlpha = 107.0f / 255.0f;
constexpr float arrowFlashAlpha = 229.0f / 255.0f;
} // namespace

WexelBox::WexelBox (const juce::String& name)
    : juce::ComboBox (name)
    , WidgetBase (*this, *this, boxIds)
{
    addChildComponent (picture);
    picture.setInterceptsMouseClicks (false, false);

    for (auto* arrow : { &previousArrow, &nextArrow })
    {
        // The arrows are only pictures: presses must reach the box itself, whose mouseDown picks
        // the zone from x.
        arrow->setInterceptsMouseClicks (false, false);
        arrow->setAlpha (0.0f);
        addChildComponent (arrow);
    }
}

WexelBox::~WexelBox()
{
    animator.cancelAllAnimations (false);
    for (int id : { arrowTimer, listTimer, userTimer, stepWindowTimer, pendingStepTimer })
        stopTimer (id);
}

void WexelBox::setup (juce::RangedAudioParameter* parameterToBind)
{
    parameter = parameterToBind;
    clear (juce::dontSendNotification);

    if (parameter != nullptr)
    {
        const int count = juce::jmax (1, parameter->getNumSteps());
        // Item ids start at 1 because ComboBox keeps 0 for "nothing selected". The text is asked
        // for at evenly spaced normalised values: three steps give 0, 0.5 and 1. A single step
        // uses 0, which avoids dividing by zero.
        for (int i = 0; i < count; ++i)
            addItem (parameter->getText (count > 1 ? (float) i / (float) (count - 1) : 0.0f, 50), i + 1);

        lockable = randomLockable = true;
        setTitle (parameter->getName (50));
        updateFromParameter();
    }
}

//==============================================================================
int WexelBox::stepFrom (int start, int direction) const
{
    const int count = getNumItems();
    if (count == 0)
        return -1;

    const auto wrap = [count, direction, this] (int n)
    {
        // Adding count before the second remainder keeps a step below 0 in range: with 5 items, -1
        // % 5 is -1, and (-1 + 5) % 5 gives 4. With skipLastItem set, a backward step then moves
        // on to 3, and a forward step that lands on 4 goes to 0.
        n = (n % count + count) % count;
        if (skipLastItem && n == count - 1)
            n = direction > 0 ? 0 : juce::jmax (0, n - 1);
        return n;
    };

    int n = wrap (start + direction);

    // Passes over disabled items; the limit on tries ends the search even when no item is enabled.
    if (count > 1)
        for (int tries = 0; tries < 2 * count && ! isItemEnabled (getItemId (n)); ++tries)
            n = wrap (n + direction);

    return n;
}

void WexelBox::step (int direction)
{
    // Holds off updateFromParameter for a second, so a refresh cannot put the old value back
    // before the asynchronous change message has been handled.
    startTimer (userTimer, 1000);

    const int n = stepFrom (getSelectedItemIndex(), direction);
    if (n < 0)
        return;

    pendingIndex = n;

    // The first step is selected at once and opens a 100 ms window. A step inside that window is
    // only remembered, and each further one restarts the pending timer, so a quick run of presses
    // sends one more change when it pauses instead of one for each press.
    if (! isTimerRunning (stepWindowTimer))
    {
        setSelectedId (getItemId (n), juce::sendNotificationAsync);
        startTimer (stepWindowTimer, 100);
    }
    else
    {
        startTimer (pendingStepTimer, 100);
    }

    if (pictureMode)
        showPictureOfSelection();

    if (arrowMode)
    {
        (direction < 0 ? previousArrow : nextArrow).setAlpha (arrowFlashAlpha);
        repaint();
        startTimer (arrowTimer, 250);
    }
}

void WexelBox::showPrevious()
{
    step (-1);
}

void WexelBox::showNext()
{
    step (1);
}

void WexelBox::showPictureOfSelection()
{
    const int index = getSelectedItemIndex();
    picture.setImage (juce::isPositiveAndBelow (index, itemPictures.size()) ? itemPictures[index] : juce::Image());
}

void WexelBox::updateFromParameter()
{
    auto* choice = parameter;
    if (choice == nullptr || isPopupActive())
        return;

    for (int id : { arrowTimer, listTimer, userTimer })
        if (isTimerRunning (id))
            return;

    const int count = juce::jmax (1, choice->getNumSteps());
    // The inverse of the spacing used in setup: with 5 steps a value of 0.5 gives 0.5 x 4 = 2,
    // which is id 3.
    const int index = count > 1 ? juce::roundToInt (choice->getValue() * (float) (count - 1)) : 0;

    // Both must match: if the user made the present selection, lastSetId may still differ, and the
    // picture and the box are then refreshed once.
    if (getSelectedId() == index + 1 && lastSetId == index + 1)
        return;

    lastSetId = index + 1;
    setSelectedId (index + 1, juce::dontSendNotification);
    if (pictureMode)
        showPictureOfSelection();
    repaint();
}

//==============================================================================
void WexelBox::setLocked (bool shouldBeLocked)
{
    if (! lockable)
        return;

    locked = shouldBeLocked;
    randomLocked = shouldBeLocked;
    lockIcon.setVisible (shouldBeLocked);
    visibilityChanged();
}

void WexelBox::buildContextMenu()
{
    buildSwitchStyleMenu();
}

void WexelBox::handleContextMenuResult (int id)
{
    if (handleSharedResult (id))
        return;

    switch (id)
    {
        case 1:
        case 2:
            if (randomLockable)
                randomLocked = id == 1;
            sendActionMessage (WidgetMessages::randomLockChanged);
            break;
        case 3:
            sendActionMessage (WidgetMessages::randomLockAll);
            break;
        case 4:
            sendActionMessage (WidgetMessages::randomUnlockAll);
            break;
        default:
            break;
    }
}

//==============================================================================
void WexelBox::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = pressModifiers();

    // A context press ends here even when the box is not lockable, so it neither steps nor opens
    // the list.
    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        if (lockable)
        {
            buildContextMenu();
            showContextMenu (0);
        }
        return;
    }

    if (arrowMode)
    {
        const int x = (int) e.position.x, w = getWidth();

        if (! fiveZoneMode)
        {
            x < w / 2 ? showPrevious() : showNext();
            return;
        }

        // At a width of 100 a fifth is 20: x up to 20 steps back, x from 80 steps forward, and the
        // middle falls through to open the list.
        const int fifth = w / 5;
        if (x >= 4 * fifth)
        {
            showNext();
            return;
        }
        if (x <= fifth)
        {
            showPrevious();
            return;
        }
    }

    // Started before the list opens, so a refresh is held off from the press on. The timer checks
    // every 100 ms whether the list has closed, then hands over to the user timer for another 50
    // ms.
    startTimer (listTimer, 100);
    ComboBox::mouseDown (e);
}

void WexelBox::fadeArrows (float alpha)
{
    for (auto* arrow : { &previousArrow, &nextArrow })
    {
        arrow->setVisible (true);
        animator.animateComponent (arrow, arrow->getBounds(), alpha, 70, false, 1.0, 1.0);
    }
}

void WexelBox::mouseMove (const juce::MouseEvent& e)
{
    // Starts the fade only from fully transparent and at rest, so moves do not keep restarting it.
    // A pointer that returns during the fade-out is refused in mouseEnter and picked up by a later
    // move.
    if (arrowMode && previousArrow.getAlpha() == 0.0f && ! animator.isAnimating())
        fadeArrows (arrowRestAlpha);
    ComboBox::mouseMove (e);
}

void WexelBox::mouseEnter (const juce::MouseEvent& e)
{
    if (arrowMode && previousArrow.getAlpha() == 0.0f && ! animator.isAnimating())
        fadeArrows (arrowRestAlpha);
    ComboBox::mouseEnter (e);
}

void WexelBox::mouseExit (const juce::MouseEvent& e)
{
    if (arrowMode)
        fadeArrows (0.0f);
    ComboBox::mouseExit (e);
}

void WexelBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    ComboBox::mouseWheelMove (e, wheel);
    if (pictureMode)
        showPictureOfSelection();
}

void WexelBox::visibilityChanged()
{
    updateLockIconVisibility();
}

void WexelBox::resized()
{
    if (pictureMode)
    {
        picture.setVisible (true);
        picture.setBounds (getLocalBounds());
    }
    else if (getWidth() > 0 && getHeight() > 0)
    {
        ComboBox::resized();
    }

    const int half = getWidth() / 2;
    previousArrow.setBounds (0, 0, half, getHeight());
    // Takes the remainder, so an odd width leaves no gap: 101 splits into 50 and 51.
    nextArrow.setBounds (half, 0, getWidth() - half, getHeight());
}

void WexelBox::timerCallback (int timerID)
{
    switch (timerID)
    {
        case arrowTimer:
            for (auto* arrow : { &previousArrow, &nextArrow })
                if (arrow->isVisible())
                    arrow->setAlpha (arrowRestAlpha);
            stopTimer (arrowTimer);
            break;
        case listTimer:
            if (! isPopupActive())
            {
                startTimer (userTimer, 50);
                stopTimer (listTimer);
            }
            break;
        case userTimer:
        case stepWindowTimer:
            stopTimer (timerID);
            break;
        case pendingStepTimer:
            setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
            startTimer (stepWindowTimer, 100);
            stopTimer (pendingStepTimer);
            break;
        default:
            break;
    }
}
} // namespace wexel
