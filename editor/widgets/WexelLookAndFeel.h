#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wexel
{
/** The look-and-feel of the editor: light grey menus and tooltips with near-black text, the two
    embedded Open Sans faces, and the geometry of menu rows, tooltips, buttons and the resize
    corner.

    The processor owns one instance and the editor sets it on its window, so every component
    inside inherits it. It is never made JUCE's process-wide default: other plug-ins of the same
    host process would then keep a pointer to it after this instance is gone. Because JUCE only
    asks the default look-and-feel for the typeface of a font that names none, every font this
    class hands out carries its typeface explicitly.

    Nothing else in the editor hard-codes a colour: the colours that components of the editor
    paint with are the constants of WexelColours below or entries of this table.
*/
class WexelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    WexelLookAndFeel();
    ~WexelLookAndFeel() override;

    /** Open Sans Regular, parsed once on first use and shared by every instance until JUCE shuts down. */
    static juce::Typeface::Ptr getRegularTypeface();

    /** Open Sans Bold, parsed once on first use and shared by every instance until JUCE shuts down. */
    static juce::Typeface::Ptr getBoldTypeface();

    /** A font of the given height on one of the embedded faces. */
    static juce::Font makeFont (float height, bool bold = false);

    /** The tooltip text centred, in the menu font, wrapped into balanced lines at most 400 wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    //==============================================================================
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    //==============================================================================
    /** A highlighted menu row's background is the highlight colour made darker by this. */
    const float highlightDarkening = 0.06f;
    /** Alpha of the menu background and of the row highlight; horizontal scale of shortcut texts. */
    const float menuFillAlpha = 1.0f;
    /** Added to the vertical position of a ticked row's dot. */
    const float tickOffsetY = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelLookAndFeel)
};

/** The fixed colours that the editor's own components paint with. */
namespace WexelColours
{
inline constexpr juce::uint32 panelOutline = 0x73969696; // menus, bubbles and pop-up panels
inline constexpr juce::uint32 panelFill = 0xf2d2d2d2;
inline constexpr juce::uint32 darkText = 0xff202020;
inline constexpr juce::uint32 captionPlate = 0xff404040;
inline constexpr juce::uint32 barFill = 0xffdfac67;
inline constexpr juce::uint32 barOutline = 0xff232526;
inline constexpr juce::uint32 overlayFill = 0xffc9c9c9;
inline constexpr juce::uint32 separatorDark = 0xff5a5a5a;
inline constexpr juce::uint32 separatorLight = 0xffb2aea8;
inline constexpr juce::uint32 cornerIcon = 0xffd3d3d3;
inline constexpr juce::uint32 popUpBackdrop = 0x73000000; // dims the window behind a pop-up panel
inline constexpr juce::uint32 badgeFill = 0xffe74f47;
inline constexpr juce::uint32 badgeText = 0xfff2f2f2;

// The main window.
inline constexpr juce::uint32 editorBackground = 0xff2c2c2d;
inline constexpr juce::uint32 caption = 0xff232526; // captions, the product name and the logo
inline constexpr juce::uint32 sectionCaption = 0xffa9a395;
inline constexpr juce::uint32 activeCaption = 0xff000000;
inline constexpr juce::uint32 topBoxFill = 0xff232323;
inline constexpr juce::uint32 topBoxBorder = 0xff0a0a0b;
inline constexpr juce::uint32 topBoxHighlight = 0xff333535; // drawn at alpha 0.7
} // namespace WexelColours
} // namespace wexel
