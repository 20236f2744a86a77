/*
 * Runs a picture button as a parameter switch, a momentary switch or a plain action button, told
 * apart by flags and by whether a parameter is bound. setup or setupAction stores the pictures
 * through setImages, and setImageScale then derives the final bounds from their size, so the
 * pictures have to come first. The toggle state ties the rest together: paintButton picks its
 * picture from it, while presses, the wheel, the timer and updateFromParameter change it. Of the
 * mouse code, only the momentary path writes the parameter itself.
 */
#include "editor/widgets/WexelButton.h"

namespace wexel
{
WexelButton::WexelButton()
    : WidgetBase (*this, *this, knobAndSwitchIds)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

WexelButton::~WexelButton()
{
    stopTimer();
}

void WexelButton::setup (juce::RangedAudioParameter* parameterToBind, const juce::Image& offPicture, const juce::Image& onPicture, int x, int y)
{
    setBounds (x, y, 50, 50);
    setImages (offPicture, onPicture, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    parameter = parameterToBind;
    if (parameter != nullptr)
    {
        lockable = true;
        // Exactly 0.5 counts as off. No notification goes out, since a listener that writes the
        // parameter would only echo the value just read.
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (50));
    }

    // Replaces the 50 by 50 bounds set above with the picture's own size, which setImages has just
    // recorded.
    setImageScale (imageScale);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void WexelButton::setupAction (const juce::Image& normal, const juce::Image& pressed, int x, int y, juce::Button::Listener* listener)
{
    setBounds (x, y, 50, 50);
    setImages (normal, pressed, 1.0f);
    setListeners (listener, nullptr);
    setTriggeredOnMouseDown (true);
}

void WexelButton::setImages (const juce::Image& normal, const juce::Image& pressed, float opacity)
{
    normalPicture = normal;
    pressedPicture = pressed;
    // A hit test threshold of 0 keeps transparent pixels clickable. paintButton draws from the two
    // pictures stored above, not from those handed to the base class.
    ImageButton::setImages (true, true, true, normal, opacity, {}, {}, opacity, {}, pressed, opacity, {}, 0.0f);
    imageWidth = normal.isValid() ? normal.getWidth() : 0;
    imageHeight = normal.isValid() ? normal.getHeight() : 0;
}

void WexelButton::setImageScale (int n)
{
    imageScale = n >= 1 && n <= 3 ? n : 1;
    // Whole number division drops a remainder: a picture 101 wide at scale 2 gives 50.
    setBounds (getX(), getY(), imageWidth / imageScale, imageHeight / imageScale);
    placeLockIcon (false);
}

void WexelButton::setListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener); // a listener already present is not added twice

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void WexelButton::updateFromParameter()
{
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void WexelButton::setLocked (bool shouldBeLocked)
{
    // A switch that offers no lock counts as locked whatever it is told: nothing may move it.
    locked = lockable ? shouldBeLocked : true;

    if (lockable)
    {
        lockIcon.setVisible (shouldBeLocked);
        lockIcon.toFront (false);
        visibilityChanged();
    }
}

void WexelButton::buildContextMenu()
{
    buildSwitchStyleMenu();
}

void WexelButton::handleContextMenuResult (int id)
{
    handleSharedResult (id);
}

juce::Image WexelButton::getCurrentImage() const
{
    return getToggleState() ? pressedPicture : normalPicture;
}

void WexelButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto picture = getCurrentImage();
    if (picture.isValid())
        g.drawImageWithin (picture, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, false);
}

//==============================================================================
void WexelButton::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = pressModifiers();

    if (! mods.isRightButtonDown() && ! mods.isCtrlDown())
    {
        // A plain action button is only made to look pressed here; its click still comes from the
        // base class below.
        if (! getClickingTogglesState())
            setToggleState (true, juce::dontSendNotification);

        if (resetAfterClick)
        {
            setToggleState (true, juce::dontSendNotification);
            writeParameter (1.0f);
        }

        ImageButton::mouseDown (e);
    }
    else if (lockable || learnable)
    {
        buildContextMenu();
        showContextMenu (24);
    }
}

void WexelButton::mouseUp (const juce::MouseEvent& e)
{
    const auto mods = MouseModifiers::getRealtime();

    if (! mods.isRightButtonDown() && ! mods.isCtrlDown())
    {
        if (! getClickingTogglesState())
            startTimer (80);

        if (resetAfterClick)
        {
            // The reset is posted so that it runs after this release has been fully handled. The
            // button may be deleted before then, hence the weak pointer.
            juce::Component::SafePointer<WexelButton> self (this);
            juce::MessageManager::callAsync ([self]
                                             {
                                                 if (self == nullptr)
                                                     return;
                                                 self->setToggleState (false, juce::sendNotificationSync);
                                                 self->writeParameter (0.0f); });
        }
    }

    ImageButton::mouseUp (e);
}

void WexelButton::writeParameter (float value)
{
    if (parameter == nullptr)
        return;

    ParameterGesture (parameter).setAsCompleteGesture (value);
}

void WexelButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float x = wheel.deltaX, y = wheel.deltaY;

    // Up or left turns on, down or right turns off, with a dead zone of 0.01 each way. The first
    // test wins on mixed movement, so up with right means on. Asking for the state it already has
    // notifies nobody.
    if (y > 0.01f || x < -0.01f)
        setToggleState (true, juce::sendNotificationSync);
    else if (y < -0.01f || x > 0.01f)
        setToggleState (false, juce::sendNotificationSync);
}

void WexelButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    stopTimer();
}

void WexelButton::visibilityChanged()
{
    updateLockIconVisibility();
}

void WexelButton::lookAndFeelChanged()
{
    contextMenu.setLookAndFeel (&getLookAndFeel());
}
} // namespace wexel
