/*
 * Draws a rotary slider from a strip of stacked frames and shows its value in a way chosen by
 * popupMode: a label in mode 0, a callout in mode 1, a bubble in mode 2. setup binds the
 * parameter, sets range and value, then loads the strip and places the knob, and that order
 * matters. Mouse and wheel handlers change the slider's value and refresh the display, while
 * timers remove the callout or restore the label. updateFromParameter brings in outside changes
 * whenever the mouse is not held. The popups are made on demand, and the knob they refer to owns
 * them.
 */
#include "editor/widgets/WexelKnob.h"

namespace wexel
{
namespace
{
// Colours are looked up on the knob, because the bubble is a child of popupParent and would not
// see colours set on the knob. The inset of 1 keeps the outline within the bounds.
void paintBubbleBody (juce::Graphics& g, juce::Component& bubble, juce::Component& colourSource)
{
    const auto r = bubble.getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (colourSource.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (colourSource.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (r, 7.0f, 1.0f);
}

constexpr int valueLabelTimer = 0;
} // namespace

//==============================================================================
WexelKnob::FadingBubble::FadingBubble (WexelKnob& ownerKnob)
    : knob (ownerKnob)
    , finalAlpha (ownerKnob.bubbleAlpha)
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
}

WexelKnob::FadingBubble::~FadingBubble()
{
    animator.cancelAllAnimations (false);
}

// Cancels a running countdown in any case, but starts the animation only for a fully transparent
// bubble. A call during a fade in therefore leaves that fade to finish.
void WexelKnob::FadingBubble::fadeIn()
{
    stopTimer();
    if (getAlpha() == 0.0f)
    {
        setVisible (true);
        animator.animateComponent (this, getBounds(), finalAlpha, 300, false, 1.0, 1.0);
    }
}

void WexelKnob::FadingBubble::fadeOut()
{
    stopTimer();
    if (getAlpha() > 0.0f)
    {
        // The fade runs on a snapshot that stands in for the bubble, which is why the bubble
        // itself can be hidden right below without cutting it short.
        if (isShowing())
            animator.animateComponent (this, getBounds(), 0.0f, 300, true, 1.0, 1.0);
        else
            setAlpha (0.0f); // nothing to fade: start from transparent next time

        setVisible (false);
    }
}

void WexelKnob::FadingBubble::paint (juce::Graphics& g)
{
    paintBubbleBody (g, *this, knob);
}

//==============================================================================
WexelKnob::WexelBubbleKnob::WexelBubbleKnob (WexelKnob& ownerKnob)
    : FadingBubble (ownerKnob)
    , font (ownerKnob.getLookAndFeel().getSliderPopupFont (ownerKnob))
{
}

void WexelKnob::WexelBubbleKnob::showText (const juce::String& newText)
{
    // A fade in progress aims for the bounds it started with and would pull the bubble back, so it
    // has to end before new bounds are set.
    finishAnimation();
    text = newText;

    const int tw = (int) std::ceil (font.getStringWidthFloat (text));
    // Text 30 wide under a knob 50 wide at x 100 with no offset gives x = 100 + (50 - 50) / 2 =
    // 100 and a width of 51. The knob's position is relative to its own parent, so popupParent
    // needs the same origin for the bubble to sit below the knob.
    setBounds (knob.getX() + (knob.getWidth() - (tw + 20)) / 2 + (int) knob.bubbleOffsetX,
               knob.getY() + knob.getHeight() + 5 + (int) knob.bubbleOffsetY,
               tw + 21,
               3 + (int) (1.6f * font.getHeight()));
    repaint();
}

void WexelKnob::WexelBubbleKnob::paint (juce::Graphics& g)
{
    if (knob.suppressBubble)
        return;

    FadingBubble::paint (g);
    g.setFont (font);
    g.setColour (knob.findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
WexelKnob::WexelBubbleEditValueKnob::WexelBubbleEditValueKnob (WexelKnob& ownerKnob)
    : FadingBubble (ownerKnob)
{
    setWantsKeyboardFocus (true);

    editor.setWantsKeyboardFocus (true);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (knob.getLookAndFeel().getSliderPopupFont (knob));
    editor.setColour (juce::TextEditor::textColourId, knob.findColour (juce::TextEditor::textColourId));
    editor.setText ("0", false);
    editor.addListener (this);
    addAndMakeVisible (editor);
}

WexelKnob::WexelBubbleEditValueKnob::~WexelBubbleEditValueKnob()
{
    editor.removeListener (this);
}

void WexelKnob::WexelBubbleEditValueKnob::showText (const juce::String& newText)
{
    // A fixed editBubbleWidth wins; otherwise the editor is as wide as the knob but at least 50.
    // For a knob 36 wide at x 100 with no offset, w is 50 and x is 100 - 14 / 2 = 93.
    const int w = knob.editBubbleWidth > 0 ? knob.editBubbleWidth : juce::jmax (50, knob.getWidth());
    setBounds (knob.getX() + (int) knob.bubbleOffsetX - (w - knob.getWidth()) / 2,
               knob.getY() + knob.getHeight() + 5 + (int) knob.bubbleOffsetY,
               w,
               28);
    editor.setBounds (0, -2, w, 28);
    editor.setText (newText, false);
    repaint();
}

void WexelKnob::WexelBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    auto* parameter = knob.parameter;
    if (parameter == nullptr)
        return;

    // A typed value is one whole change, so a host records it as the user's.
    ParameterGesture (parameter).setAsCompleteGesture (parameter->getValueForText (editor.getText()));

    // Reading the text back shows what the parameter made of the input, such as a limited or
    // rounded value. The slider itself is not moved here; updateFromParameter brings it in line.
    editor.setText (parameter->getText (parameter->getValue(), 12), false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void WexelKnob::WexelBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (250);
}

void WexelKnob::WexelBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    startTimer (500);
}

//==============================================================================
WexelKnob::PopupDisplayComponent::PopupDisplayComponent (WexelKnob& ownerKnob)
    : knob (ownerKnob)
    , font (ownerKnob.getLookAndFeel().getSliderPopupFont (ownerKnob))
{
    setAlwaysOnTop (true);
    setAlpha (knob.bubbleAlpha);
    setAllowedPlacement (knob.getLookAndFeel().getSliderPopupPlacement (knob));
    setAllowedPlacement (knob.popupPlacement);
}

WexelKnob::PopupDisplayComponent::~PopupDisplayComponent() = default;

void WexelKnob::PopupDisplayComponent::updatePosition (const juce::String& newText)
{
    // The text is stored first because setPosition asks getContentSize for the size, which is
    // measured from it.
    text = newText;
    BubbleComponent::setPosition (&knob, knob.popupDistance, knob.popupArrowLength);
    repaint();
}

void WexelKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = (int) font.getStringWidthFloat (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void WexelKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (knob.findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

// The reset must stay last: it destroys this object, so no member may be touched after it.
// showPopupDisplay builds a new one when needed.
void WexelKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    knob.popupDisplay.reset(); // deletes this
}

//==============================================================================
WexelKnob::WexelKnob()
    : WidgetBase (*this, *this, knobAndSwitchIds)
{
    labelFont = juce::Font ("WexelKnob", 14.0f, juce::Font::plain);
}

WexelKnob::~WexelKnob()
{
    stopTimer (valueLabelTimer);
    valueLabel.removeListener (this);
    valueBubble.reset();
    popupDisplay.reset();
    editBubble.reset();
}

// popupMode, showNameInLabel and imageScale are read during the call, so they have to be set
// beforehand. A null parameterToBind leaves an earlier binding in place, and the test further down
// looks at the member, not the argument.
void WexelKnob::setup (juce::RangedAudioParameter* parameterToBind, const juce::Image& image, int frames, int x, int y)
{
    if (parameterToBind != nullptr)
        setParameter (parameterToBind);

    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    if (parameter != nullptr)
    {
        const int steps = parameter->getNumSteps();
        setRange (0.0, 1.0, steps > 0 ? 1.0 / steps : 0.0);
        rangeLength = 1.0;
        // The range has to be set before this, as Slider limits a value to its range. No
        // notification is sent, so binding does not write back to the parameter.
        setValue (parameter->getValue(), juce::dontSendNotification);
        if (! showNameInLabel)
            updateValueLabel();
        setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);

        if (popupMode != 3)
            lockable = editable = randomLockable = true;

        setTitle (parameter->getName (50));
    }
    else
    {
        setRange (0.0, 1.0, 0.001);
        rangeLength = 1.0;
        setValue (0.5, juce::dontSendNotification);
        if (! showNameInLabel)
            updateValueLabel();
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    }

    setFilmstrip (image, frames);
    extraHeight = popupMode == 0 ? 10.0f : 0.0f;
    setPosition (x, y, 0, 0, (int) extraHeight);
}

void WexelKnob::setFilmstrip (const juce::Image& image, int frames)
{
    filmstrip = image;

    if (filmstrip.isValid() && frames > 0)
    {
        frameCount = frames;
        frameWidth = filmstrip.getWidth();
        // Frames are stacked from top to bottom: a strip 6464 high with 101 frames has frames 64
        // high. Rows left over by the division are not drawn.
        frameHeight = filmstrip.getHeight() / frames;
    }
    else
    {
        frameCount = 0;
        frameWidth = frameHeight = 0;
    }

    if (popupMode == 0)
    {
        addAndMakeVisible (valueLabel);
        valueLabel.setFont (labelFont);
        valueLabel.setJustificationType (juce::Justification::centred);
        valueLabel.setText (parameterName, juce::dontSendNotification);
        valueLabel.setEditable (false, true, false);
        valueLabel.addListener (this);
        // The label covers part of the knob, so its mouse events are passed on here to keep enter,
        // exit and drags working over it.
        valueLabel.addMouseListener (this, true);
    }
    else
    {
        valueLabel.setVisible (false);
    }

    repaint();
}

void WexelKnob::setPosition (int x, int y, int extraWidth, int newLabelX, int newExtraHeight)
{
    if (popupMode == 0)
    {
        filmstripX = (float) extraWidth * 0.5f;
        labelX = (float) newLabelX;
        extraHeight = (float) newExtraHeight;
        // With a 60 by 60 frame, scale 2, no extra width and 10 of extra height, the knob is 30
        // wide and 70 / 2 + 16 = 51 high. The label starts at 66 / 2 = 33 and ends at 49, inside
        // that height.
        setBounds (x, y, (frameWidth + extraWidth) / imageScale, (int) ((float) (newExtraHeight + frameHeight) / (float) imageScale + 16.0f));
        valueLabel.setBounds (newLabelX, (frameHeight + 6) / imageScale, getWidth(), 16);
    }
    else
    {
        // Halves away from zero: a 201 unit frame drawn at half size is 101 wide.
        const auto half = [this] (int size)
        { return (int) std::lround ((double) size / imageScale); };
        setBounds (x, y, half (frameWidth), half (frameHeight));
    }
}

// rangeLength has to follow the slider's range because getFrameIndex divides by it; calling
// setRange alone would select wrong frames.
void WexelKnob::setInterval (double minimum, double maximum, double interval)
{
    setRange (minimum, maximum, interval);
    rangeLength = maximum - minimum;
}

// A value arriving during a drag is ignored so that it cannot pull the knob away from the user;
// the next call after the release catches up.
void WexelKnob::updateFromParameter()
{
    if (mouseIsDown || parameter == nullptr)
        return;

    const double current = parameter->getValue();
    if (getValue() != current)
    {
        setValue (current, juce::dontSendNotification);
        if (! showNameInLabel)
            updateValueLabel();
    }
}

void WexelKnob::updateValueLabel()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void WexelKnob::updateLockIcon()
{
    imageScale = 2;
    setPosition (getX(), getY(), (int) filmstripX, (int) labelX, (int) extraHeight);
    placeLockIcon (true);
}

// A knob that is not lockable keeps its locked flag and hides the padlock, but with randomLockable
// set its randomLocked flag still follows the argument.
void WexelKnob::setLocked (bool shouldBeLocked)
{
    if (lockable)
    {
        locked = shouldBeLocked;
        randomLocked = shouldBeLocked;
        lockIcon.setVisible (shouldBeLocked);
        visibilityChanged();
    }
    else
    {
        lockIcon.setVisible (false);
    }

    if (randomLockable)
        randomLocked = shouldBeLocked;
}

void WexelKnob::setParameter (juce::RangedAudioParameter* parameterToBind)
{
    parameter = parameterToBind;
    parameterName = parameter != nullptr ? parameter->getName (50) : juce::String();
    refreshNameLabel();
}

// Returns the parameter's normalised value from 0 to 1, the same scale that setup gives the
// slider, so labelTextChanged can pass it on directly. An unbound knob yields 0.
double WexelKnob::valueFromText (const juce::String& text)
{
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0;
}

juce::String WexelKnob::getTextFromValue (double value)
{
    return parameter != nullptr ? parameter->getText ((float) value, 4) : juce::String ("na");
}

int WexelKnob::getFrameIndex() const
{
    if (frameCount <= 0 || rangeLength <= 0.0)
        return 0;
    // Truncates, so the last frame appears only at the maximum: with 101 frames, 0.5 gives 50 and
    // 0.999 gives 99. The limits catch values outside the recorded range.
    return juce::jlimit (0, frameCount - 1, (int) ((getValue() - getMinimum()) / rangeLength * (frameCount - 1)));
}

//==============================================================================
void WexelKnob::openEditBubble()
{
    const auto text = parameter != nullptr ? parameter->getText (parameter->getValue(), 12) : getTextFromValue (getValue());

    if (editBubble == nullptr)
    {
        editBubble = std::make_unique<WexelBubbleEditValueKnob> (*this);
        if (popupParent != nullptr)
            popupParent->addChildComponent (*editBubble);
        editBubble->showText (text);
        editBubble->fadeIn();
    }
    else
    {
        if (editBubble->getAlpha() <= bubbleAlpha)
            editBubble->fadeIn();
        editBubble->showText (text);
    }

    editBubble->editor.selectAll();
    // Keyboard focus can only go to a component that is on screen. Without a popupParent the
    // bubble has no window, and the request is skipped.
    if (editBubble->isShowing())
        editBubble->editor.grabKeyboardFocus();
}

// The bubble is kept after it fades, so callers can use the returned reference to start its timer.
// The text is refreshed on each call, the fade requested only below bubbleAlpha.
WexelKnob::WexelBubbleKnob& WexelKnob::showValueBubble()
{
    if (valueBubble == nullptr)
    {
        valueBubble = std::make_unique<WexelBubbleKnob> (*this);
        if (popupParent != nullptr)
            popupParent->addChildComponent (*valueBubble);
    }

    valueBubble->showText (getTextFromValue (getValue()));
    if (valueBubble->getAlpha() < bubbleAlpha)
        valueBubble->fadeIn();
    return *valueBubble;
}

void WexelKnob::showPopupDisplay()
{
    if (popupDisplay == nullptr)
    {
        popupDisplay = std::make_unique<PopupDisplayComponent> (*this);
        if (popupParent != nullptr)
            popupParent->addChildComponent (*popupDisplay);
    }

    popupDisplay->setVisible (true);
    popupDisplay->updatePosition (getTextFromValue (getValue()));
}

void WexelKnob::refreshNameLabel()
{
    if (showNameInLabel && ! isMouseOverOrDragging() && ! valueLabel.isMouseOver (true) && ! valueLabel.isBeingEdited())
        valueLabel.setText (parameterName, juce::dontSendNotification);
}

//==============================================================================
void WexelKnob::buildContextMenu()
{
    contextMenu.clear();

    if (editable)
    {
        contextMenu.addItem (editValueId, "Edit Value");
        if (learnable || lockable)
            contextMenu.addSeparator();
    }

    if (learnable)
    {
        contextMenu.addSubMenu ("MIDI Learn", makeLearnMenu());
        contextMenu.addSeparator();
    }

    if (lockable)
    {
        juce::PopupMenu lock;
        addLockEntries (lock);
        contextMenu.addSubMenu ("Parameter Lock", lock);
    }
}

void WexelKnob::handleContextMenuResult (int id)
{
    if (id == editValueId)
        openEditBubble();
    else
        handleSharedResult (id);
}

//==============================================================================
void WexelKnob::mouseEnter (const juce::MouseEvent&)
{
    // The timer keeps ticking every 200 ms while the mouse stays, so the label follows the value;
    // timerCallback stops it once the mouse has gone.
    if (popupMode == 0)
        startTimer (valueLabelTimer, 200);
    sendActionMessage (WidgetMessages::knobEntered);
}

void WexelKnob::mouseExit (const juce::MouseEvent&)
{
    if (popupMode == 1 && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (popupMode == 2 && valueBubble != nullptr)
        valueBubble->startTimer (500);
    else if (popupMode == 0 && ! valueLabel.isBeingEdited())
        startTimer (valueLabelTimer, 450);
}

void WexelKnob::mouseDown (const juce::MouseEvent& e)
{
    // Set before the early returns below, so the menu, edit and reset clicks also hold off
    // updateFromParameter until mouseUp.
    mouseIsDown = true;
    const auto mods = pressModifiers();

    // The branches are tried in order: Alt resets to the default, Shift opens the editor, the
    // right button opens the menu. Each returns before Slider::mouseDown.
    if (mods.isAltDown())
    {
        if (isEnabled())
            Slider::mouseDoubleClick (e);
        return;
    }

    if (editable && mods.isShiftDown())
    {
        openEditBubble();
        return;
    }

    if (mods.isRightButtonDown())
    {
        if (editable || lockable || randomLockable || learnable)
        {
            buildContextMenu();
            showContextMenu (24);
        }
        return;
    }

    if (editable && editBubble != nullptr)
        editBubble->startTimer (150);

    if (popupMode == 1 && popupDisplay == nullptr)
        showPopupDisplay();

    if (popupMode == 2)
    {
        if (editable && editBubble != nullptr)
            editBubble->startTimer (250);
        showValueBubble();
    }

    Slider::mouseDown (e);
}

void WexelKnob::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    if (isEnabled())
        Slider::mouseDrag (e);

    if (popupMode == 0)
        updateValueLabel();
    else if (popupMode == 1)
        showPopupDisplay();
    else if (popupMode == 2 && ! MouseModifiers::getRealtime().isShiftDown())
    {
        if (editable && editBubble != nullptr)
            editBubble->startTimer (150);
        showValueBubble();
    }

    if (editable && editBubble != nullptr)
        editBubble->fadeOut();
}

void WexelKnob::mouseUp (const juce::MouseEvent& e)
{
    mouseIsDown = false;

    if (popupMode == 1 && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (popupMode == 2 && valueBubble != nullptr)
        valueBubble->startTimer (500);

    Slider::mouseUp (e);
}

void WexelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double clicks on the label arrive here too, as the knob listens to it; those open the
    // label's editor and must not reset the value.
    if (e.eventComponent == this && isEnabled())
        Slider::mouseDoubleClick (e);

    if (popupMode == 2 && valueBubble != nullptr)
        showValueBubble().startTimer (600);
}

// Moves one step per wheel event and wraps at both ends: with 4 steps, going up from 1 gives 4 /
// 3, which exceeds the maximum and becomes 0. The caller makes sure that parameter is not null.
void WexelKnob::stepDiscrete (const juce::MouseWheelDetails& wheel)
{
    // A choice of fewer than two steps has one value only: nothing to step to.
    const int steps = parameter->getNumSteps();
    if (steps < 2)
        return;

    const double step = 1.0 / (steps - 1);
    double direction = wheel.deltaY > 0.0f ? step : -step;
    if (wheel.isReversed)
        direction = -direction;

    double next = std::round ((getValue() + direction) / step) * step;
    if (next > getMaximum())
        next = getMinimum();
    else if (next < getMinimum())
        next = getMaximum();

    setValue (next, juce::sendNotificationSync);
    if (! showNameInLabel)
        updateValueLabel();
}

void WexelKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (popupMode == 0)
        updateValueLabel();

    if (parameter != nullptr && parameter->isDiscrete())
        stepDiscrete (wheel);
    else
        Slider::mouseWheelMove (e, wheel); // falls back to the component's own when disabled

    if (popupMode == 1)
    {
        // A display opened by this very event gets no countdown yet; a later wheel move, a release
        // or the mouse leaving starts it. valueBubble is kept once made, so in mode 2 this
        // concerns only its first use.
        const bool existed = popupDisplay != nullptr;
        showPopupDisplay();
        if (existed)
            popupDisplay->startTimer (500);
    }
    else if (popupMode == 2)
    {
        if (editable && editBubble != nullptr)
            editBubble->startTimer (150);

        const bool existed = valueBubble != nullptr;
        auto& bubble = showValueBubble();
        if (existed)
            bubble.startTimer (600);
    }
}

void WexelKnob::visibilityChanged()
{
    updateLockIconVisibility();
}

void WexelKnob::lookAndFeelChanged()
{
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void WexelKnob::paint (juce::Graphics& g)
{
    if (! filmstrip.isValid() || frameCount <= 0)
        return;

    const int drawnWidth = frameWidth / imageScale, drawnHeight = frameHeight / imageScale;
    const juce::Rectangle<int> clip ((int) filmstripX, 0, drawnWidth, drawnHeight);
    if (clip.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);

    // With 101 frames 64 high, a value of 0.5 selects frame 50, which begins at 50 * 64 = 3200.
    // The clipped image refers to the strip's pixels and copies none.
    const auto frame = filmstrip.getClippedImage ({ 0, getFrameIndex() * frameHeight, frameWidth, frameHeight });
    const auto transform = juce::AffineTransform::scale ((float) drawnWidth / (float) frameWidth, (float) drawnHeight / (float) frameHeight)
                               .translated (filmstripX, 0.0f);
    g.drawImageTransformed (frame, transform);
}

//==============================================================================
void WexelKnob::labelTextChanged (juce::Label* label)
{
    setValue (valueFromText (label->getText()), juce::sendNotificationSync);
    if (! showNameInLabel)
        updateValueLabel();
}

void WexelKnob::editorShown (juce::Label*, juce::TextEditor&)
{
    valueLabel.setBounds ((int) (labelX + (float) getWidth() / 2.0f - (float) labelEditWidth / 2.0f), (frameHeight + 6) / imageScale, getWidth(), 16);
}

void WexelKnob::editorHidden (juce::Label*, juce::TextEditor&)
{
    valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), 16);
    startTimer (valueLabelTimer, 50);
}

void WexelKnob::timerCallback (int timerID)
{
    if (timerID != valueLabelTimer)
        return;

    // Three cases: during editing the timer stops, and editorHidden starts it again; under the
    // mouse it keeps running and refreshes the value; otherwise the name returns, if
    // showNameInLabel is set, and the timer ends.
    if (valueLabel.isBeingEdited())
    {
        stopTimer (valueLabelTimer);
    }
    else if (isMouseOverOrDragging() || valueLabel.isMouseOver (true))
    {
        updateValueLabel();
    }
    else
    {
        if (showNameInLabel)
            valueLabel.setText (parameterName, juce::dontSendNotification);
        stopTimer (valueLabelTimer);
    }
}
} // namespace wexel
