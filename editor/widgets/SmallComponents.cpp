/*
 * Paints the small parts of the window: captions, plates, separators, a progress bar, a link mark,
 * a panel and the loading veil. Several only draw from their size and colours, while WexelLabel
 * turns presses into a callback and LoadingOverlay runs a timer. Plates, separators and the link
 * mark are cached as images, so they are painted afresh only after a repaint; the plate and
 * separators ask for one when resized.
 */
#include "editor/widgets/SmallComponents.h"

#include "editor/widgets/WexelLookAndFeel.h"

using juce::Colour;
namespace colours = wexel::WexelColours;

namespace
{
struct ColouredLine
{
    Colour colour;
    float x1, y1, x2, y2;
};

// Lines are drawn in list order, so where two overlap the later one lies on top; the separators
// rely on this to strengthen part of a fainter line.
void drawLines (juce::Graphics& g, std::initializer_list<ColouredLine> lines)
{
    for (auto& line : lines)
    {
        g.setColour (line.colour);
        g.drawLine (line.x1, line.y1, line.x2, line.y2);
    }
}

void makeDecoration (juce::Component& c)
{
    c.setBufferedToImage (true);
    c.setInterceptsMouseClicks (false, false);
}
} // namespace

//==============================================================================
WexelLabel::~WexelLabel()
{
    onClick = nullptr;
}

void WexelLabel::mouseEnter (const juce::MouseEvent&)
{
    // Set on entry because onClick is a plain public member that can be assigned at any time, with
    // no setter to change the cursor from.
    if (onClick)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void WexelLabel::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
LabelBackground::LabelBackground()
{
    makeDecoration (*this);
}

void LabelBackground::paint (juce::Graphics& g)
{
    g.setColour (Colour (colours::captionPlate));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 5.0f);
}

SeparatorVertical::SeparatorVertical()
{
    makeDecoration (*this);
}

void SeparatorVertical::paint (juce::Graphics& g)
{
    const Colour dark (colours::separatorDark), light (colours::separatorLight);
    const float h = (float) getHeight();
    // The faint pair runs the whole length and the strong pair stops one unit short of each end:
    // at a height of 187 it covers 1 to 186. The last pair goes over the bottom unit again.
    drawLines (g, { { dark.withAlpha (0.7f), 0, 0, 0, h },
                    { light.withAlpha (0.6f), 1, 0, 1, h },
                    { dark, 0, 1, 0, h - 1 },
                    { light.withAlpha (0.9f), 1, 1, 1, h - 1 },
                    { dark.withAlpha (0.5f), 0, h - 1, 0, h },
                    { light.withAlpha (0.4f), 1, h - 1, 1, h } });
}

SeparatorHorizontal::SeparatorHorizontal()
{
    makeDecoration (*this);
}

void SeparatorHorizontal::paint (juce::Graphics& g)
{
    const Colour dark (colours::separatorDark), light (colours::separatorLight);
    const float w = (float) getWidth();
    drawLines (g, { { dark.withAlpha (0.4f), 0, 0, w, 0 },
                    { light.withAlpha (0.3f), 0, 1, w, 1 },
                    { dark, 1, 0, w, 0 },
                    { light.withAlpha (0.9f), 1, 1, w, 1 } });
}

//==============================================================================
LoadingProgress::LoadingProgress()
{
    setInterceptsMouseClicks (false, false);
}

void LoadingProgress::paint (juce::Graphics& g)
{
    if (progress >= 1.0)
        return;

    g.setColour (Colour (colours::barFill));
    // The fill grows within the outline's width: a bar 169 wide at progress 0.5 is filled for 167
    // x 0.5 = 83.5 units.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) ((getWidth() - 2) * progress), (float) getHeight() - 2.0f, 4.0f);
    g.setColour (Colour (colours::barOutline));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 4.0f, 1.0f);
}

Link::Link()
{
    setBufferedToImage (true);
}

void Link::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (Colour (colours::barOutline));

    juce::Path corner;
    corner.startNewSubPath (2.0f, 2.0f);
    corner.lineTo (2.0f, h - 3.0f);
    corner.lineTo (w - 5.0f, h - 3.0f);
    g.strokePath (corner, juce::PathStrokeType (1.25f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The dot is 4 units across, so its centre is at h - 3, level with the horizontal stroke whose
    // end it covers.
    g.fillEllipse (w - 5.5f, h - 5.0f, 4.0f, 4.0f);
}

namespace wexel
{
//==============================================================================
WexelTopBox::WexelTopBox()
{
    setInterceptsMouseClicks (false, false);
}

void WexelTopBox::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), corner = (float) cornerSize;
    g.setColour (fillColour);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner);
    g.setColour (highlightColour);
    // The highlight is one unit taller than the border, so an opaque border drawn after it leaves
    // just its lower edge in view.
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);
    g.setColour (borderColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner, 1.0f);
}

//==============================================================================
LoadingOverlay::LoadingOverlay()
{
    setAlwaysOnTop (true);
    setVisible (false);
}

void LoadingOverlay::start()
{
    setVisible (true);
    startTimer (350);
}

void LoadingOverlay::stop()
{
    stopTimer();
    setVisible (false);
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (Colour (colours::overlayFill).withAlpha (0.55f));

    g.setFont (WexelLookAndFeel::makeFont (50.0f));
    g.setColour (Colour (colours::darkText).brighter (0.15f));
    // The label is right-aligned and the dots left-aligned at the same x, so the label stays still
    // while the dots grow. At a width of 633 they meet at 316 + 50 = 366.
    g.drawText (labelText, 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::right, true);
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::left, true);

    const float dashes[] = { 12.0f, 12.0f };
    const float fw = (float) w, fh = (float) h;
    const juce::Line<float> frame[] = { { 7, 7, fw - 7, 7 }, { fw - 7, 7, fw - 7, fh - 7 }, { fw - 7, fh - 7, 7, fh - 7 }, { 7, fh - 7, 7, 7 } };
    for (auto& line : frame)
        g.drawDashedLine (line, dashes, 2, 5.0f);
}

void LoadingOverlay::timerCallback()
{
    // The count runs 1, 2, 3 and back to none, so a round takes four ticks, 1.4 s at 350 ms.
    dots << ".";
    if (dots.length() > 3)
        dots.clear();
    repaint();
}
} // namespace wexel
