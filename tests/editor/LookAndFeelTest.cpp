// The look-and-feel: its colour table, fonts, menu rows, tooltips and resize corner.
#include "editor/WidgetTestSupport.h"
#include "engine/QuelvoAudioProcessor.h"

#include <cmath>

using namespace quelvo::test;
using wexel::WexelLookAndFeel;

namespace
{
struct ColourCase
{
    int id;
    juce::uint32 argb;
};

// Written out by hand rather than read from the look-and-feel, so that a changed colour shows
// here; the alpha fractions 0.95, 0.45 and 0.5 give the bytes 242, 115 and 128.
const ColourCase colourTable[] = {
    { juce::PopupMenu::backgroundColourId, 0x00000000 },
    { juce::PopupMenu::textColourId, 0xff202020 },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2 },
    { juce::PopupMenu::highlightedTextColourId, 0xff151515 },
    { juce::PopupMenu::headerTextColourId, 0xff202020 },
    { juce::Label::textColourId, 0xff202020 },
    { juce::Label::textWhenEditingColourId, 0xff202020 },
    { juce::ComboBox::textColourId, 0xffd2d2d2 },
    { juce::ComboBox::arrowColourId, 0xffd2d2d2 },
    { juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
    { juce::BubbleComponent::outlineColourId, 0x73969696 },
    { juce::TooltipWindow::backgroundColourId, 0xffd2d2d2 },
    { juce::TooltipWindow::textColourId, 0xff202020 },
    { juce::TextButton::buttonColourId, 0x80d2d2d2 },
    { juce::TextButton::buttonOnColourId, 0xff3b3b3b },
    { juce::TextButton::textColourOffId, 0xff000000 },
    { juce::TextButton::textColourOnId, 0xff202020 },
    { juce::ToggleButton::textColourId, 0xff202020 },
    { juce::ToggleButton::tickColourId, 0xff202020 },
    { juce::TextEditor::backgroundColourId, 0x00000000 },
    { juce::TextEditor::textColourId, 0xff202020 },
    { juce::TextEditor::outlineColourId, 0x00000000 },
    { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
    { juce::TextEditor::highlightColourId, 0xffa1a1a1 },
    { juce::TextEditor::highlightedTextColourId, 0xff181818 },
    { juce::CaretComponent::caretColourId, 0xff535353 },
    { juce::ScrollBar::thumbColourId, 0xffa1a1a1 },
    { juce::ListBox::backgroundColourId, 0x00000000 },
    { juce::ListBox::textColourId, 0xff202020 },
    { juce::Slider::thumbColourId, 0xff788593 },
    { juce::Slider::trackColourId, 0xff35495e },
    { juce::Slider::backgroundColourId, 0xff18191a },
};

// Each channel times 1 / (1 + amount), truncated: the darkening rule the menus use.
juce::uint8 darkened (int channel, double amount)
{
    return (juce::uint8) (channel / (1.0 + amount));
}

// The colour c at alpha a painted over an opaque background.
juce::Colour over (juce::Colour background, juce::Colour c)
{
    return background.overlaidWith (c);
}
} // namespace

TEST (LookAndFeel, ColourTable)
{
    WexelLookAndFeel laf;
    for (auto& c : colourTable)
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << juce::String::toHexString (c.id);

    // Ids the table leaves alone keep the dark scheme's values.
    juce::LookAndFeel_V4 dark;
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::outlineColourId), dark.findColour (juce::TooltipWindow::outlineColourId));
    EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId), dark.findColour (juce::ResizableWindow::backgroundColourId));
}

TEST (LookAndFeel, NeverTheProcessWideDefault)
{
    auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();
    {
        WexelLookAndFeel laf;
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (&laf));
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), before);
}

TEST (LookAndFeel, TypefaceRule)
{
    WexelLookAndFeel laf, other;
    const auto regular = WexelLookAndFeel::getRegularTypeface();
    const auto bold = WexelLookAndFeel::getBoldTypeface();

    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_EQ (bold->getName(), "Open Sans");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_NE (regular, bold);

    struct Case
    {
        int style;
        bool wantsBold;
    };
    const Case cases[] = {
        { juce::Font::plain, false },
        { juce::Font::bold, true },
        { juce::Font::bold | juce::Font::italic, false },
        { juce::Font::bold | juce::Font::underlined, false },
        { juce::Font::italic, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (laf.getTypefaceForFont (juce::Font (15.0f, c.style)), c.wantsBold ? bold : regular) << "style " << c.style;

    // Parsed once per process: a second instance hands out the same faces.
    EXPECT_EQ (other.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), bold);
}

TEST (LookAndFeel, LabelFontRule)
{
    WexelLookAndFeel laf;

    juce::Label plugin ("pluginName", "Quelvo");
    plugin.setFont (juce::Font (12.0f, juce::Font::italic));
    const auto pluginFont = laf.getLabelFont (plugin);
    EXPECT_EQ (pluginFont.getTypefacePtr(), WexelLookAndFeel::getBoldTypeface());
    EXPECT_FLOAT_EQ (pluginFont.getHeight(), 27.0f);
    EXPECT_FLOAT_EQ (pluginFont.getExtraKerningFactor(), 0.01f);

    juce::Label own ("ignoreFont", "x");
    const juce::Font italic (19.0f, juce::Font::italic);
    own.setFont (italic);
    EXPECT_EQ (laf.getLabelFont (own), italic);

    for (int style : { (int) juce::Font::plain, (int) juce::Font::bold })
    {
        juce::Label caption ("Drive", "Drive");
        caption.setFont (juce::Font (17.0f, style));
        const auto font = laf.getLabelFont (caption);
        EXPECT_EQ (font.getTypefacePtr(), style == juce::Font::bold ? WexelLookAndFeel::getBoldTypeface() : WexelLookAndFeel::getRegularTypeface());
        EXPECT_NEAR (font.getHeightInPoints(), caption.getFont().getHeightInPoints(), 1.0e-3);
    }
}

TEST (LookAndFeel, OtherFonts)
{
    WexelLookAndFeel laf;
    juce::Slider slider;
    juce::TextButton button;
    juce::ComboBox large ("NoiseType"), small ("Other");

    struct Case
    {
        const char* what;
        juce::Font font;
        float height;
        bool bold;
    };
    const Case cases[] = {
        { "menu", laf.getPopupMenuFont(), 16.0f, false },
        { "slider popup", laf.getSliderPopupFont (slider), 14.0f, false },
        { "text button", laf.getTextButtonFont (button, 30), 16.0f, false },
        { "large box", laf.getComboBoxFont (large), 16.0f, false },
        { "small box", laf.getComboBoxFont (small), 14.0f, false },
    };
    for (auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_EQ (c.font.getTypefacePtr(), WexelLookAndFeel::getRegularTypeface()) << c.what;
    }

    juce::Label label;
    label.setSize (40, 22);
    large.setSize (120, 24);
    const auto two = laf.getOptionsForComboBoxPopupMenu (large, label);
    EXPECT_EQ (two.getMaximumNumColumns(), 2);
    EXPECT_EQ (two.getTargetComponent(), &large);
    EXPECT_EQ (two.getMinimumWidth(), 120);
    EXPECT_EQ (two.getStandardItemHeight(), 22);
    EXPECT_EQ (laf.getOptionsForComboBoxPopupMenu (small, label).getMaximumNumColumns(), 1);
}

TEST (LookAndFeel, TooltipPlacement)
{
    WexelLookAndFeel laf;
    const juce::Rectangle<int> parent (100, 50, 1000, 800); // centre (600, 450)
    const juce::String tip ("Drive");

    // The size does not depend on where the mouse is; take it from a placement far from edges.
    const auto size = laf.getTooltipBounds (tip, { 300, 200 }, parent);
    const int w = size.getWidth(), h = size.getHeight();
    ASSERT_GT (w, 18);
    ASSERT_GT (h, 9);

    struct Case
    {
        juce::Point<int> mouse;
        juce::Point<int> topLeft;
    };
    const Case cases[] = {
        { { 300, 200 }, { 324, 206 } }, // left of and above the centre: 24 right, 6 below
        { { 900, 700 }, { 900 - w - 12, 700 - h - 6 } }, // right of and below: above-left
        { { 900, 200 }, { 900 - w - 12, 206 } },
        { { 300, 700 }, { 324, 700 - h - 6 } },
        { { 600, 450 }, { 624, 456 } }, // exactly on the centre counts as left and above
        { { 1090, 60 }, { 1090 - w - 12, 66 } },
    };
    for (auto& c : cases)
    {
        const auto r = laf.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_EQ (r.getPosition(), c.topLeft) << c.mouse.toString();
        EXPECT_EQ (r.getWidth(), w);
        EXPECT_EQ (r.getHeight(), h);
    }

    // Pushed inside the parent area where the rule would leave it.
    EXPECT_EQ (laf.getTooltipBounds (tip, { 1095, 60 }, { 0, 0, 1100, 800 }).getRight() <= 1100, true);
    EXPECT_EQ (laf.getTooltipBounds (tip, { 5, 5 }, { 0, 0, 40, 30 }).getX(), 0);
}

TEST (LookAndFeel, LongTooltipsWrapAndNeverOutgrowTheArea)
{
    WexelLookAndFeel laf;
    const auto one = laf.getTooltipBounds ("Word", { 10, 10 }, { 0, 0, 2000, 2000 });
    const auto longText = juce::String::repeatedString ("Turns the case sound on and off; ", 12);
    const auto wrapped = laf.getTooltipBounds (longText, { 10, 10 }, { 0, 0, 2000, 2000 });

    EXPECT_LE (wrapped.getWidth(), 400 + 18);
    EXPECT_GT (wrapped.getHeight(), 3 * (one.getHeight() - 9));

    const juce::Rectangle<int> small (0, 0, 200, 60);
    const auto capped = laf.getTooltipBounds (longText, { 150, 50 }, small);
    EXPECT_TRUE (small.contains (capped)) << capped.toString();
}

TEST (LookAndFeel, MenuParentRule)
{
    WexelLookAndFeel laf;

    // window > page > panel > group > holder > target: the fourth ancestor is "page".
    juce::Component window, page, panel, group, holder, target, shallowParent, shallow;
    window.addChildComponent (page);
    page.addChildComponent (panel);
    panel.addChildComponent (group);
    group.addChildComponent (holder);
    holder.addChildComponent (target);
    shallowParent.addChildComponent (shallow);

    juce::Component material;
    material.setName ("MaterialSwitch");
    group.addChildComponent (material); // four ancestors, but the name keeps the menu by its parent
    juce::Component deep;
    holder.addChildComponent (deep);
    juce::Component fourDeep;
    panel.addChildComponent (fourDeep); // panel, page, window: only three ancestors

    juce::Component loose, optionsParent;

    struct Case
    {
        const char* what;
        juce::PopupMenu::Options options;
        juce::Component* expected;
    };
    const Case cases[] = {
        { "deep target", juce::PopupMenu::Options().withTargetComponent (&target), &page },
        { "named exception", juce::PopupMenu::Options().withTargetComponent (&material), &group },
        { "three ancestors", juce::PopupMenu::Options().withTargetComponent (&fourDeep), &panel },
        { "one ancestor", juce::PopupMenu::Options().withTargetComponent (&shallow), &shallowParent },
        { "no ancestor: the options' parent", juce::PopupMenu::Options().withTargetComponent (&loose).withParentComponent (&optionsParent), &optionsParent },
        { "no target", juce::PopupMenu::Options().withParentComponent (&optionsParent), &optionsParent },
        { "nothing: a desktop menu", juce::PopupMenu::Options(), nullptr },
    };
    for (auto& c : cases)
        EXPECT_EQ (laf.getParentComponentForMenuOptions (c.options), c.expected) << c.what;

    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&deep)), &page);
}

TEST (LookAndFeel, MenuRows)
{
    WexelLookAndFeel laf;
    const juce::Colour white (0xffffffff);
    const int w = 220, rowH = 24;
    const juce::uint8 hl = darkened (0xd2, 0.06);

    // One picture of a whole menu: background, a plain row, a highlighted inactive row, a
    // separator, a ticked row, a submenu row with a shortcut.
    const auto image = paintInto (w, 5 * rowH, white, "menu-rows", [&] (juce::Graphics& g)
                                  {
                                      laf.drawPopupMenuBackground (g, w, 5 * rowH);
                                      const auto row = [&] (int i, auto&& draw)
                                      {
                                          juce::Graphics::ScopedSaveState s (g);
                                          g.setOrigin (0, i * rowH);
                                          g.reduceClipRegion (0, 0, w, rowH);
                                          draw();
                                      };
                                      row (0, [&] { laf.drawPopupMenuItem (g, { 0, 0, w, rowH }, false, true, false, false, false, "Edit Value", {}, nullptr, nullptr); });
                                      row (1, [&] { laf.drawPopupMenuItem (g, { 0, 0, w, rowH }, false, false, true, false, false, "Learning...", {}, nullptr, nullptr); });
                                      row (2, [&] { laf.drawPopupMenuItem (g, { 0, 0, w, rowH }, true, true, false, false, false, {}, {}, nullptr, nullptr); });
                                      row (3, [&] { laf.drawPopupMenuItem (g, { 0, 0, w, rowH }, false, true, false, true, false, "Lock All", {}, nullptr, nullptr); });
                                      row (4, [&] { laf.drawPopupMenuItem (g, { 0, 0, w, rowH }, false, true, false, false, true, "Parameter Lock", "Ctrl+L", nullptr, nullptr); }); });

    // The background is the light grey, at full alpha.
    EXPECT_TRUE (near (image.getPixelAt (w - 3, 12), juce::Colour (0xffd2d2d2)));

    // A highlighted row keeps its rounded highlight even when inactive: 0xd2 darkened by 0.06.
    EXPECT_TRUE (near (image.getPixelAt (w - 8, rowH + 12), juce::Colour (hl, hl, hl), 1)) << image.getPixelAt (w - 8, rowH + 12).toString();
    EXPECT_TRUE (near (image.getPixelAt (w - 2, rowH + 12), juce::Colour (0xffd2d2d2))); // outside the highlight's inset

    // The separator: the text colour at alpha 0.3, one line at row height / 2 - 0.5 rounded.
    const auto sepY = 2 * rowH + (int) std::lround (rowH * 0.5 - 0.5);
    EXPECT_TRUE (near (image.getPixelAt (100, sepY), over (juce::Colour (0xffd2d2d2), juce::Colour (0xff202020).withAlpha (0.3f)), 3))
        << image.getPixelAt (100, sepY).toString();
    EXPECT_TRUE (near (image.getPixelAt (2, sepY), juce::Colour (0xffd2d2d2))); // inset by 5
    EXPECT_TRUE (near (image.getPixelAt (100, sepY + 2), juce::Colour (0xffd2d2d2)));

    // The tick: a dot of 6 in the icon strip (side 22: centre near x 4 + 10 + 3, y 10 - 2 + 3).
    EXPECT_TRUE (near (image.getPixelAt (17, 3 * rowH + 11), juce::Colour (0xff202020), 40)) << image.getPixelAt (17, 3 * rowH + 11).toString();

    // The submenu arrow sits at the right edge of the text area.
    bool arrow = false;
    for (int x = w - 20; x < w - 4; ++x)
        arrow = arrow || image.getPixelAt (x, 4 * rowH + 12).getBrightness() < 0.3f;
    EXPECT_TRUE (arrow);
}

TEST (LookAndFeel, Buttons)
{
    WexelLookAndFeel laf;
    juce::TextButton button ("Save");
    button.setLookAndFeel (&laf);
    button.setBounds (0, 0, 80, 30);
    juce::ToggleButton toggle ("Case Sound");
    toggle.setLookAndFeel (&laf);
    toggle.setBounds (0, 0, 140, 24);
    toggle.setToggleState (true, juce::dontSendNotification);

    const juce::Colour white (0xffffffff);
    const auto image = paintInto (160, 60, white, "buttons", [&] (juce::Graphics& g)
                                  {
                                      laf.drawButtonBackground (g, button, laf.findColour (juce::TextButton::buttonColourId), false, false);
                                      laf.drawButtonText (g, button, false, false);
                                      g.setOrigin (0, 34);
                                      laf.drawToggleButton (g, toggle, false, false); });

    // 0x80d2d2d2 at 0.9 of its alpha over white, and the black outline.
    const auto fill = juce::Colour ((juce::uint8) 0xd2, (juce::uint8) 0xd2, (juce::uint8) 0xd2, (juce::uint8) std::lround (128 * 0.9));
    EXPECT_TRUE (near (image.getPixelAt (6, 15), over (white, fill))) << image.getPixelAt (6, 15).toString();
    EXPECT_LT (image.getPixelAt (0, 15).getBrightness(), 0.6f);
    EXPECT_TRUE (near (image.getPixelAt (85, 15), white));

    // The ticked box holds a dark dot; the box outline is dark too.
    const float tick = std::min (24 * 0.75f, 14.0f) * 1.1f, box = tick * 0.7f;
    const float boxY = (24 - tick) * 0.5f - 0.5f + 1.0f + (tick - box) * 0.5f;
    EXPECT_LT (image.getPixelAt ((int) (2 + box / 2), 34 + (int) (boxY + box / 2)).getBrightness(), 0.3f);

    button.setLookAndFeel (nullptr);
    toggle.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, TooltipDrawing)
{
    WexelLookAndFeel laf;
    const auto image = paintInto (120, 30, juce::Colours::black, "tooltip", [&] (juce::Graphics& g)
                                  { laf.drawTooltip (g, "Drive", 120, 30); });

    EXPECT_TRUE (near (image.getPixelAt (6, 4), juce::Colour (0xffd2d2d2)));
    EXPECT_TRUE (near (image.getPixelAt (0, 0), juce::Colours::black, 40)); // rounded corner
    bool text = false;
    for (int x = 40; x < 80; ++x)
        text = text || image.getPixelAt (x, 15).getBrightness() < 0.3f;
    EXPECT_TRUE (text);
}

TEST (LookAndFeel, TooltipWindowTakesTheLookAndFeel)
{
    // The window's tooltip window has no parent, so it inherits nothing: it is given the
    // look-and-feel, or it draws in JUCE's default colours.
    WexelLookAndFeel laf;
    juce::TooltipWindow tips (nullptr, 700);
    EXPECT_NE (tips.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xffd2d2d2));
    tips.setLookAndFeel (&laf);
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xffd2d2d2));
    EXPECT_EQ (&tips.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&laf));
    tips.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ResizeCorner)
{
    WexelLookAndFeel laf;
    const juce::Colour black (0xff000000);
    const auto lit = paintInto (20, 20, black, "corner-over", [&] (juce::Graphics& g)
                                { laf.drawCornerResizer (g, 20, 20, true, false); });
    const auto dim = paintInto (20, 20, black, "corner-idle", [&] (juce::Graphics& g)
                                { laf.drawCornerResizer (g, 20, 20, false, true); });

    // The L fills (2, 2, 16, 16): its vertical arm along the right, its foot along the bottom.
    for (auto p : { juce::Point<int> (15, 9), juce::Point<int> (9, 15) })
    {
        EXPECT_TRUE (near (lit.getPixelAt (p.x, p.y), juce::Colour (0xffd3d3d3), 3)) << p.toString() << " " << lit.getPixelAt (p.x, p.y).toString();
        EXPECT_TRUE (near (dim.getPixelAt (p.x, p.y), over (black, juce::Colour (0xffd3d3d3).withAlpha (0.3f)), 3)) << dim.getPixelAt (p.x, p.y).toString();
    }
    EXPECT_TRUE (near (lit.getPixelAt (6, 6), black)); // the open inside of the L

    // Four units or less: drawn untransformed, so nothing of the 512-unit icon lands inside.
    const auto tiny = paintInto (4, 4, black, "corner-tiny", [&] (juce::Graphics& g)
                                 { laf.drawCornerResizer (g, 4, 4, true, false); });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE (near (tiny.getPixelAt (x, y), black));
}

TEST (LookAndFeel, EachProcessorOwnsItsOwn)
{
    auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();
    {
        QuelvoAudioProcessor a, b;
        ASSERT_NE (a.getEditorLookAndFeel(), nullptr);
        ASSERT_NE (b.getEditorLookAndFeel(), nullptr);
        EXPECT_NE (a.getEditorLookAndFeel(), b.getEditorLookAndFeel());
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (a.getEditorLookAndFeel()));
    }
    // Nothing of the processors' is left behind as the process-wide default.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), before);
}
