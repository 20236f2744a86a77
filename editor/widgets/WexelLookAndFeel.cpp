/*
 * Fills the colour table of the editor's look-and-feel and paints its buttons, menus, tooltips and
 * resize corner from it. The constructor sets the colours, and the draw methods read them back
 * through findColour at paint time, so a later setColour takes effect on the next repaint. The
 * fonts built here start from makeFont or getTypefaceForFont, which draw on one shared pair of
 * embedded typefaces. Several methods pick a size or layout by a component's name, so renaming
 * such a component changes how it looks. Measuring and drawing are separate calls from JUCE:
 * tooltip bounds and tooltip painting must go through the same text layout, and menu rows take
 * their height from the combo box label placed earlier.
 */
#include "editor/widgets/WexelLookAndFeel.h"

#include "BinaryData.h"

namespace wexel
{
namespace
{
using juce::Colour;

juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// The two faces, parsed once when first asked for (JUCE's singleton creation is thread-safe)
// and let go when JUCE shuts down, so nothing of them outlives the library.
struct EmbeddedTypefaces : juce::DeletedAtShutdown
{
    // JUCE deletes this object at shutdown through its base class, so the destructor has to reset
    // the singleton's static pointer; otherwise a later getInstance would return a deleted object.
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    // Callers receive copies of these reference-counted pointers, so a font that still holds a
    // face keeps it alive even after this struct is deleted.
    const juce::Typeface::Ptr regular = loadTypeface (BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize);
    const juce::Typeface::Ptr bold = loadTypeface (BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize);

    // The false permits creating the object again after it was deleted, which matters when a host
    // shuts JUCE down and starts it again in the same process.
    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
};

// The corners of a rounded rectangle stay square where the button joins a neighbour.
juce::Path connectedRoundedRectangle (juce::Button& button, juce::Rectangle<float> r, float corner)
{
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path path;
    // A corner is round only if both edges that meet there are free. A button joined on its right
    // keeps its two left corners round and gets two square right ones; one joined on its left and
    // right has four square corners.
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    return path;
}
} // namespace

// Defines the static holder that the macro inside the struct only declares. It has to stand
// outside the struct, in a namespace that encloses it.
JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

WexelLookAndFeel::WexelLookAndFeel()
{
    const Colour light (0xffd2d2d2), dark (WexelColours::darkText), clear (0x00000000);

    // Some ids serve an unusual purpose here. The menu panel is filled with
    // highlightedBackgroundColourId, so the clear backgroundColourId does not show in it. For text
    // buttons, textColourOffId is the outline and textColourOnId the caption in both toggle
    // states. Change an entry only after checking which draw method reads it.
    const std::pair<int, Colour> scheme[] = {
        { juce::PopupMenu::backgroundColourId, clear },
        { juce::PopupMenu::textColourId, dark },
        { juce::PopupMenu::highlightedBackgroundColourId, light },
        { juce::PopupMenu::highlightedTextColourId, Colour (0xff151515) },
        { juce::PopupMenu::headerTextColourId, dark },
        { juce::Label::textColourId, dark },
        { juce::Label::textWhenEditingColourId, dark },
        { juce::ComboBox::textColourId, light },
        { juce::ComboBox::arrowColourId, light },
        { juce::BubbleComponent::backgroundColourId, light.withAlpha (0.95f) },
        { juce::BubbleComponent::outlineColourId, Colour (0xff969696).withAlpha (0.45f) },
        { juce::TooltipWindow::backgroundColourId, light },
        { juce::TooltipWindow::textColourId, dark },
        { juce::TextButton::buttonColourId, light.withAlpha (0.5f) },
        { juce::TextButton::buttonOnColourId, Colour (0xff3b3b3b) },
        { juce::TextButton::textColourOffId, Colour (0xff000000) },
        { juce::TextButton::textColourOnId, dark },
        { juce::ToggleButton::textColourId, dark },
        { juce::ToggleButton::tickColourId, dark },
        { juce::TextEditor::backgroundColourId, clear },
        { juce::TextEditor::textColourId, dark },
        { juce::TextEditor::outlineColourId, clear },
        { juce::TextEditor::focusedOutlineColourId, clear },
        { juce::TextEditor::highlightColourId, Colour (0xffa1a1a1) },
        { juce::TextEditor::highlightedTextColourId, Colour (0xff181818) },
        { juce::CaretComponent::caretColourId, Colour (0xff535353) },
        { juce::ScrollBar::thumbColourId, Colour (0xffa1a1a1) },
        { juce::ListBox::backgroundColourId, clear },
        { juce::ListBox::textColourId, dark },
        { juce::Slider::thumbColourId, Colour (0xff788593) },
        { juce::Slider::trackColourId, Colour (0xff35495e) },
        { juce::Slider::backgroundColourId, Colour (0xff18191a) },
    };
    // The LookAndFeel_V4 constructor has already installed its own scheme, so these calls override
    // it, and ids absent from the table keep the base class's colours.
    for (auto& [id, colour] : scheme)
        setColour (id, colour);

    // Only takes effect where the platform has its own message boxes; on Linux JUCE draws them.
    setUsingNativeAlertWindows (true);
}

WexelLookAndFeel::~WexelLookAndFeel() = default;

juce::Typeface::Ptr WexelLookAndFeel::getRegularTypeface()
{
    return EmbeddedTypefaces::getInstance()->regular;
}

juce::Typeface::Ptr WexelLookAndFeel::getBoldTypeface()
{
    return EmbeddedTypefaces::getInstance()->bold;
}

juce::Font WexelLookAndFeel::makeFont (float height, bool bold)
{
    // Building the font from a typeface pointer, not from a name, is what makes it independent of
    // the default look-and-feel; withHeight then replaces the default height.
    return juce::Font (bold ? getBoldTypeface() : getRegularTypeface()).withHeight (height);
}

juce::TextLayout WexelLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    // getTooltipBounds measures with this layout and drawTooltip paints with it, so font and wrap
    // width must stay common to both or the text no longer fits its window. The colour does not
    // affect the size.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

//==============================================================================
int WexelLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // The thumb is at least twice as long as the bar is thick, whichever way it runs: a bar of 8
    // by 200 gives 16.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

juce::Typeface::Ptr WexelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The flags are compared as a whole, so bold combined with italic or underline gets the
    // regular face. The font's typeface name plays no part.
    return font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();
}

//==============================================================================
void WexelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The outline rectangle is one pixel smaller than the button each way, so a button of width or
    // height 1 or less leaves nothing to draw.
    if (button.getWidth() - 1 <= 0 || button.getHeight() - 1 <= 0)
        return;

    // The factor multiplies the alpha the colour already has: the table's button colour at 0.5
    // ends at 0.45 when enabled and 0.25 when disabled.
    auto colour = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    if (shouldDrawButtonAsHighlighted)
        colour = colour.darker (0.15f);

    // The half-pixel inset lets the 1-pixel stroke, centred on the path, cover whole pixels. In an
    // 80 by 24 button the path runs from 0.5 to 79.5 and the stroke from 0 to 80.
    const auto path = connectedRoundedRectangle (button, { 0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f }, 3.0f);
    g.setColour (colour);
    g.fillPath (path);

    // This asks the look-and-feel, not the button, so a colour set on a single button does not
    // change its outline.
    auto outline = findColour (juce::TextButton::textColourOffId);
    g.setColour (shouldDrawButtonAsDown ? outline.darker (0.2f) : outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

juce::Font WexelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (16.0f);
}

void WexelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (juce::TextButton::textColourOnId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The margins shrink with small buttons. At 80 by 24, yIndent is min(4, 12) = 4 and xIndent is
    // min(24 / 8 + 2, 16) = 5, leaving 70 by 16 for the text; at a height of 6, yIndent drops to
    // 3.
    const int yIndent = juce::jmin (4, juce::roundToInt ((double) button.getHeight() * 0.5));
    const int xIndent = juce::jmin (juce::jmin (button.getWidth(), button.getHeight()) / 8 + 2, juce::roundToInt (font.getHeight()));

    g.drawFittedText (button.getButtonText(), xIndent, yIndent, button.getWidth() - 2 * xIndent, button.getHeight() - 2 * yIndent,
                      juce::Justification::centred, 2);
}

void WexelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                         bool shouldDrawButtonAsDown)
{
    if (button.hasKeyboardFocus (true))
    {
        // The table's colour for this id is clear, so the focus frame shows only where a button
        // sets a visible colour of its own.
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, button.getWidth(), button.getHeight());
    }

    // This size drives only the tick box; the caption is always 16 high. A button 24 high gives
    // min(18, 14) = 14 and a tick width of 15.4, so the caption starts at 15 + 5 = 20.
    const float fontSize = juce::jmin ((float) button.getHeight() * 0.75f, 14.0f);
    const float tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (makeFont (16.0f));

    const bool disabled = ! button.isEnabled() || (button.getParentComponent() != nullptr && ! button.getParentComponent()->isEnabled());
    // setOpacity alters the current colour, so it has to follow setColour. The tick box is already
    // painted and ignores the enabled flag, so only the caption is dimmed.
    if (disabled)
        g.setOpacity (0.5f);

    const int tick = (int) tickWidth;
    g.drawFittedText (button.getButtonText(), tick + 5, 0, button.getWidth() - tick - 7, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void WexelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                                    bool, bool, bool)
{
    // The square takes 70% of the given width and is centred in the height, half a pixel lower.
    // With w and h of 15.4 at (4, 4.3) it is 10.78 wide and lands at (2, 7.11).
    const float box = w * 0.7f;
    const juce::Rectangle<float> r (x - 2.0f, y - 0.5f + 1.0f + (h - box) * 0.5f, box, box);

    g.setColour (component.findColour (juce::ToggleButton::textColourId));
    g.drawRect (r, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        // The dot keeps 3 pixels clear on each side, so a box of 10.78 gets a dot of 4.78; a box
        // under 6 gets none instead of a negative size.
        const float d = juce::jmax (0.0f, box - 6.0f);
        g.fillEllipse (r.getX() + 3.0f, r.getY() + 3.0f, d, d);
    }
}

//==============================================================================
void WexelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::transparentBlack);

    const juce::Rectangle<float> all (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuFillAlpha));
    g.fillRoundedRectangle (all, 2.0f);
    g.setColour (Colour (WexelColours::panelOutline));
    g.drawRoundedRectangle (all, 2.0f, 1.0f);
}

void WexelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                          bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isSeparator)
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        // The clamps keep the line inside the row: 11 high puts a 1-pixel line at offset 5, and a
        // height of 0 yields a line of height 0.
        const int h = juce::jmax (area.getHeight(), 0);
        const int top = juce::roundToInt ((double) h * 0.5 - 0.5);
        g.fillRect (area.getX() + 5, area.getY() + juce::jmin (h, top), juce::jmax (area.getWidth() - 10, 0), juce::jmin (h - juce::jmin (h, top), 1));
        return;
    }

    const juce::Rectangle<float> r ((float) area.getX() + 1.0f, (float) area.getY() + 1.0f, (float) juce::jmax (area.getWidth() - 2, 0),
                                    (float) juce::jmax (area.getHeight() - 2, 0));
    // An item's own colour replaces the table's text colour, but a highlighted row uses the
    // highlight text colour instead of either.
    const auto ownText = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).darker (highlightDarkening).withAlpha (menuFillAlpha));
        // The position counts from the origin of the graphics context, not from area, so it relies
        // on area starting at (0, 0). A 200 by 24 row has r of 198 by 22 and a highlight spanning
        // x 5 to 195 and y 3 to 21.
        g.fillRoundedRectangle (5.0f, 3.0f, r.getWidth() - 8.0f, r.getHeight() - 4.0f, 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (ownText);
    }

    // This has to come after the colour is chosen, and it carries through to the tick dot, the
    // arrow, the item text and the shortcut, which all use the current colour.
    if (! isActive)
        g.setOpacity (0.3f);

    // A square column on the left is kept for icon or tick, whether or not the row has one, so
    // texts line up. In the 200 by 24 row it is 22 wide, and textArea starts at 23 with width 176.
    const float side = juce::jmin (r.getWidth(), r.getHeight());
    auto textArea = r.withTrimmedLeft (side);

    // An icon takes the place of the tick, so a ticked item with an icon shows no dot. The icon is
    // shrunk to fit but not enlarged.
    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea (r.getX() + 8.0f, r.getY() + 4.0f, juce::jmax (side - 8.0f, 0.0f), juce::jmax (r.getHeight() - 8.0f, 0.0f));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        g.fillEllipse (juce::jmax (side - 2.0f, 0.0f) * 0.5f + 4.0f, juce::jmax (r.getHeight() - 2.0f, 0.0f) * 0.5f - 2.0f + tickOffsetY, 6.0f, 6.0f);
    }

    float remaining = textArea.getWidth();

    if (hasSubMenu)
    {
        // The arrow's size follows the font. With an ascent of 12, a is 7.8 and e is 7, so in the
        // 200-wide row the text width falls from 176 to 169 and the arrow runs from x 187 to about
        // 191.7.
        const float a = 0.65f * font.getAscent();
        const float e = juce::jmin (remaining, (float) (int) a);
        remaining -= e;
        const float x = textArea.getRight() - e - 5.0f;
        const float cy = r.getY() + r.getHeight() * 0.5f;

        juce::Path arrow;
        arrow.addTriangle (x, cy - a * 0.5f, x, cy + a * 0.5f, x + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    // Seven pixels of gap on the left and two on the right come off the width, limited to what
    // remains so that it does not go negative.
    const juce::Rectangle<float> textBox (textArea.getX() + 7.0f, r.getY() - 1.0f, remaining - juce::jmin (remaining, 9.0f), r.getHeight());
    // A minimum scale of 0 makes JUCE use its default for squeezing long text into the one line.
    g.drawFittedText (text, textBox.toNearestInt(), juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (menuFillAlpha));
        g.drawText (shortcutKeyText, textBox, juce::Justification::centredRight, true);
    }
}

void WexelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (makeFont (16.0f, true));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Only the upper 80% of the row is used, with the text at its bottom: a header 30 high has its
    // text end at 24, leaving a gap above the first item.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font WexelLookAndFeel::getPopupMenuFont()
{
    return makeFont (16.0f).withExtraKerningFactor (0.01f);
}

int WexelLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

juce::Component* WexelLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A non-null result makes JUCE show the menu inside that component instead of in a desktop
    // window of its own. Combo boxes arrive here with themselves as target, set by
    // getOptionsForComboBoxPopupMenu.
    if (auto* target = options.getTargetComponent())
    {
        if (target->getName() != "MaterialSwitch")
        {
            auto* ancestor = target;
            // Four steps up from the target, so the result depends on nesting depth: adding or
            // removing a container around a combo box changes which component holds its menu. With
            // fewer than four ancestors the direct parent is used.
            for (int i = 0; i < 4 && ancestor != nullptr; ++i)
                ancestor = ancestor->getParentComponent();

            if (ancestor != nullptr)
                return ancestor;
        }

        if (auto* parent = target->getParentComponent())
            return parent;
    }

    return options.getParentComponent();
}

//==============================================================================
juce::Font WexelLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The match is on the whole name and case-sensitive, so "Type" does not cover other names that
    // merely end in it.
    static const juce::StringArray largeBoxes { "SpringType", "NoiseType", "Type", "MaterialSwitch" };
    return makeFont (largeBoxes.contains (box.getName()) ? 16.0f : 14.0f).withExtraKerningFactor (0.01f);
}

void WexelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label height set here also becomes the menu's row height in
    // getOptionsForComboBoxPopupMenu: a box 24 high gives rows of 22.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options WexelLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withStandardItemHeight (label.getHeight())
        .withMaximumNumColumns (box.getName() == "NoiseType" ? 2 : 1);
}

//==============================================================================
juce::Font WexelLookAndFeel::getLabelFont (juce::Label& label)
{
    if (label.getName() == "pluginName")
        return makeFont (27.0f, true).withExtraKerningFactor (0.01f);

    const auto own = label.getFont();
    if (label.getName() == "ignoreFont")
        return own;

    // The font is rebuilt from the embedded face, which drops the label's own kerning and
    // horizontal scale. The size is carried over in points, because the ratio of height to points
    // differs between typefaces. A label named "ignoreFont" skips this.
    return juce::Font (getTypefaceForFont (own)).withPointHeight (own.getHeightInPoints());
}

juce::Font WexelLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return makeFont (14.0f).withExtraKerningFactor (0.01f);
}

//==============================================================================
void WexelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // The icon is parsed anew on each call because replaceColour below alters the drawable: after
    // one recolouring there would be no black left to replace for the other hover state.
    auto corner = juce::Drawable::createFromImageData (BinaryData::corner_svg, BinaryData::corner_svgSize);
    if (corner == nullptr)
        return;

    // The 2-pixel margin needs more than 4 pixels each way; below that the icon keeps its own size
    // and no empty target rectangle is passed.
    if (w - 4 > 0 && h - 4 > 0)
        corner->setTransformToFit ({ 2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f }, juce::RectanglePlacement::stretchToFit);

    const Colour grey (WexelColours::cornerIcon);
    corner->replaceColour (juce::Colours::black, isMouseOver ? grey : grey.withAlpha (0.3f));
    corner->draw (g, 1.0f);
}

juce::Rectangle<int> WexelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The extra 18 and 9 become margins of about 9 at the sides and 4.5 above and below, since
    // drawTooltip centres the text.
    const int w = (int) (layout.getWidth() + 18.0f);
    const int h = (int) (layout.getHeight() + 9.0f);

    // The tip opens towards the middle of the parent. In an 800 by 600 parent at the origin, a tip
    // of 118 by 25 goes to (124, 106) for a mouse at (100, 100), and to (570, 469) for one at
    // (700, 500).
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;

    // A tip that would still cross an edge is moved back inside the parent area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void WexelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    // The constructor's table has no entry for this id, so unless it is set elsewhere the colour
    // is the one from LookAndFeel_V4.
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { (float) width, (float) height });
}
} // namespace wexel
