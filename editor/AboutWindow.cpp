/*
 * Runs a centred credits panel that closes on a click and carries a bubble whose texts follow
 * repeated clicks on the logo. A resize recomputes the panel's origin and rebuilds the children
 * from it; painting and hit testing read the same origin. showPanel zeroes the click counts that
 * mouseDown and logoClicked advance. Clicks on the logo and labels fall through to the panel,
 * while those on the bubble arrive through a mouse listener.
 */
#include "editor/AboutWindow.h"

#include <BinaryData.h>

#include "editor/widgets/WexelLookAndFeel.h"

namespace
{
struct LabelRow
{
    // Rows may overlap: one from 125 with height 22 ends at 147 while the next starts at 141, yet
    // their centred texts sit 16 pixels apart.
    int y, height;
    bool bold;
    float fontHeight;
    const char* text;
};

const juce::String versionText = juce::String ("Version ") + JucePlugin_VersionString + " (build " + AboutWindow::buildIdentifier + ")";

// Offsets from the panel's top, heights, fonts and texts, top to bottom.
const LabelRow labelRows[AboutWindow::numLabels] = {
    { 73, 20, true, 16.0f, "Quelvo" },
    { 93, 20, false, 12.0f, nullptr }, // the version
    { 125, 22, true, 14.0f, "DSP & Code" },
    { 141, 22, false, 14.0f, "Ilse Varnhout" },
    { 170, 22, true, 14.0f, "Idea" },
    { 186, 22, false, 14.0f, "Tomas Reyl" },
    { 215, 22, true, 14.0f, "Design" },
    { 231, 22, false, 14.0f, "Mara Odeqvist" },
    { 260, 22, true, 14.0f, "QA" },
    { 276, 22, false, 14.0f, "Jon Petrell" },
    { 308, 42, false, 14.0f, "(c) 2021-2027 Nemrith\nMade in Europe" },
};

/** The bubble's texts by the logo click that brings them. */
const std::pair<int, const char*> bubbleTexts[] = {
    { 6, "Look behind you,\na Three-Headed Monkey!" },
    { 8, "Banana Hammock." },
    { 10, "What happens if you\nclick it 42 times?" },
    { 38, "The answer is..." },
    { 42, "42" },
};
} // namespace

AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);
}

AboutWindow::~AboutWindow()
{
    animator.cancelAllAnimations (false);
    bubble.removeMouseListener (this);
}

void AboutWindow::showPanel()
{
    // Called directly because JUCE calls resized() only when the size changes, and the panel may
    // be shown again at the same size.
    resized();
    animator.fadeIn (this, fadeMs);
    closeClicks = 0;
    closeThreshold = 1;
    logoClicks = 0;
    bubble.fadeOut();
}

void AboutWindow::fadeOut()
{
    if (! isVisible())
        return;

    animator.fadeOut (this, fadeMs);
    setVisible (false);
}

void AboutWindow::resized()
{
    // A window 800 wide puts the 240-wide panel at x = 280; a window smaller than the panel gives
    // a negative origin.
    panelX = (getWidth() - panelWidth) / 2;
    panelY = (getHeight() - panelHeight) / 2;
    buildContent();
}

void AboutWindow::buildContent()
{
    const auto x = panelX, y = panelY, w = panelWidth;

    if (logo != nullptr)
        removeChildComponent (logo.get());

    logo = juce::Drawable::createFromImageData (BinaryData::nemrithlogo_svg, (size_t) BinaryData::nemrithlogo_svgSize);

    // The logo is null if the image data can't be parsed; its click zone still works, being
    // computed from the panel's origin.
    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setInterceptsMouseClicks (false, false);

        if (w > 0)
            logo->setTransformToFit (juce::Rectangle<int> (x, y + 11, w, 48).toFloat(), juce::RectanglePlacement::centred);

        logo->replaceColour (juce::Colours::black, juce::Colour (wexel::WexelColours::darkText));
    }

    for (int i = 0; i < numLabels; ++i)
    {
        const auto& row = labelRows[i];
        auto& label = labels[(size_t) i];
        addAndMakeVisible (label);
        label.setBounds (x, y + row.y, w, row.height);
        label.setJustificationType (juce::Justification::centred);
        label.setInterceptsMouseClicks (false, false);
        label.setFont (row.bold ? juce::Font (juce::Font::getDefaultSansSerifFontName(), row.fontHeight, juce::Font::bold)
                                : juce::Font (row.fontHeight, juce::Font::plain));
        label.setText (row.text != nullptr ? juce::String::fromUTF8 (row.text) : versionText, juce::dontSendNotification);
    }

    // True on the first build only. The bubble joins hidden and after the labels, so it is drawn
    // over the product and version rows it overlaps.
    if (bubble.getParentComponent() != this)
    {
        addChildComponent (bubble);
        bubble.addMouseListener (this, true);
    }

    bubble.setBounds (x + 15, y + 78, w - 30, 38);
    bubble.setText ("You are uncommonly curious!");

    const juce::Font bubbleFont (14.0f, juce::Font::plain);

    if (bubble.font != bubbleFont)
    {
        bubble.font = bubbleFont;
        bubble.repaint();
    }
}

void AboutWindow::paint (juce::Graphics& g)
{
    const auto panel = juce::Rectangle<int> (panelX + 1, panelY + 1, panelWidth - 2, panelHeight - 2).toFloat();
    g.setColour (juce::Colour (wexel::WexelColours::panelFill));
    g.fillRoundedRectangle (panel, 7.0f);
    g.setColour (juce::Colour (wexel::WexelColours::panelOutline));
    g.drawRoundedRectangle (panel, 7.0f, 1.0f);
}

void AboutWindow::mouseDown (const juce::MouseEvent& event)
{
    // Tested first so that a click on the bubble or its children dismisses only the bubble and
    // leaves both counts alone.
    if (event.eventComponent == &bubble || bubble.isParentOf (event.eventComponent))
    {
        bubble.fadeOut();
        return;
    }

    if (getLogoZone().contains (event.getEventRelativeTo (this).getPosition()))
    {
        logoClicked();
        return;
    }

    if (++closeClicks >= closeThreshold)
        fadeOut();
}

void AboutWindow::logoClicked()
{
    ++logoClicks;

    // This click shows the text buildContent has set; later ones only swap it, so clicks 11 to 37
    // keep the text of click 10.
    if (logoClicks == 4)
    {
        bubble.fadeIn();
        return;
    }

    for (const auto& [click, text] : bubbleTexts)
        if (logoClicks == click)
            bubble.setText (text);
}
