/*
 * Draws a one-line bubble and fades it in and out, broadcasting a change each time. It starts
 * hidden and fully transparent, and a press on it sends it away. The body and the arrow tip are
 * worked out on construction and on resizing, so a new arrowSide, arrowX or body size takes effect
 * at the next resize.
 */
#include "editor/WexelBubble.h"

namespace wexel
{
WexelBubble::WexelBubble()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
    updateArrowGeometry();
}

WexelBubble::~WexelBubble()
{
    animator.cancelAllAnimations (false);
}

void WexelBubble::updateArrowGeometry()
{
    const auto top = arrowSide == 1;
    // An arrow at the top pushes the body down to make room: with the default inset of 10 the body
    // starts at y 10.5 and the tip sits at 0.
    bodyArea = { 0.5f, top ? arrowInset + 0.5f : 0.5f, bodyWidth, bodyHeight };
    arrowTip = { arrowX, top ? 0.0f : (float) getHeight() - arrowInset };
}

void WexelBubble::resized()
{
    updateArrowGeometry();
}

void WexelBubble::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void WexelBubble::fadeIn()
{
    animator.fadeIn (this, fadeMs);
    sendChangeMessage();
}

void WexelBubble::fadeOut()
{
    // Visibility, not alpha, tells whether it shows: a fade-in starts from alpha 0, and a click
    // in its first moment must still take it away.
    if (! isVisible())
        return;

    // The animator fades a snapshot of the bubble, so hiding the bubble itself at once does not
    // cut the fade short.
    animator.fadeOut (this, fadeMs);
    setVisible (false);
    sendChangeMessage();
}

void WexelBubble::mouseDown (const juce::MouseEvent&)
{
    fadeOut();
}

void WexelBubble::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::BubbleComponent::backgroundColourId);
    const auto outline = findColour (juce::BubbleComponent::outlineColourId);
    g.setFont (font);

    if (! arrowMode)
    {
        const auto box = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (background);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        g.setColour (findColour (juce::TooltipWindow::textColourId));
        g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
        return;
    }

    juce::Path bubble;
    bubble.addBubble (bodyArea, getLocalBounds().toFloat(), arrowTip, 4.0f, 5.0f);
    g.setColour (background);
    g.fillPath (bubble);
    g.setColour (outline);
    g.strokePath (bubble, juce::PathStrokeType (1.2f));
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (text, bodyArea.toNearestInt(), juce::Justification::centred, 1);
}
} // namespace wexel
