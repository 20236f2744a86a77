// The small components of the window: captions, plates, separators, the loading bar and overlay.
#include "editor/WidgetTestSupport.h"
#include "editor/widgets/SmallComponents.h"

using namespace quelvo::test;

namespace
{
juce::Image paintComponent (juce::Component& c, juce::Colour background, const juce::String& name)
{
    return paintInto (c.getWidth(), c.getHeight(), background, name, [&] (juce::Graphics& g)
                      { c.paint (g); });
}

bool interceptsClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self || children;
}
} // namespace

TEST (SmallComponents, LoadingProgressFillsItsShare)
{
    LoadingProgress bar;
    bar.setSize (169, 8);
    const juce::Colour white (0xffffffff), fill (0xffdfac67);

    bar.progress = 0.5; // fills (1, 1, 83.5, 6)
    const auto half = paintComponent (bar, white, "loading-half");
    EXPECT_TRUE (near (half.getPixelAt (40, 4), fill));
    EXPECT_TRUE (near (half.getPixelAt (82, 4), fill));
    EXPECT_TRUE (near (half.getPixelAt (86, 4), white));
    EXPECT_LT (half.getPixelAt (120, 1).getBrightness(), 0.6f); // the outline runs the whole width

    bar.progress = 1.0;
    const auto done = paintComponent (bar, white, "loading-done");
    for (int x = 0; x < 169; x += 4)
        for (int y = 0; y < 8; ++y)
            ASSERT_EQ (done.getPixelAt (x, y), white) << x << "," << y;

    EXPECT_FALSE (interceptsClicks (bar));
}

TEST (SmallComponents, LabelClicksOncePerPress)
{
    WexelLabel caption ("Stereo", "Stereo");
    caption.setSize (60, 20);
    int clicks = 0;

    // Without onClick nothing happens and the cursor stays.
    caption.mouseDown (mouseAt (caption, { 5, 5 }));
    caption.mouseEnter (mouseAt (caption, { 5, 5 }));
    EXPECT_EQ (caption.getMouseCursor(), juce::MouseCursor::NormalCursor);

    caption.onClick = [&clicks]
    { ++clicks; };
    caption.mouseEnter (mouseAt (caption, { 5, 5 }));
    EXPECT_EQ (caption.getMouseCursor(), juce::MouseCursor::PointingHandCursor);

    caption.mouseDown (mouseAt (caption, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    caption.mouseDown (mouseAt (caption, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, 1));
    caption.mouseDown (mouseAt (caption, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, 2));
    static_cast<juce::Component&> (caption).mouseDoubleClick (mouseAt (caption, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (clicks, 3);
    EXPECT_FALSE (caption.isBeingEdited());
}

TEST (SmallComponents, OverlayDotsAndGeometry)
{
    wexel::LoadingOverlay overlay;
    overlay.setSize (633, 680);
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (interceptsClicks (overlay));

    const char* expected[] = { ".", "..", "...", "", ".", ".." };
    for (auto* dots : expected)
    {
        overlay.timerCallback();
        EXPECT_EQ (overlay.getDots(), juce::String (dots));
    }

    overlay.start();
    EXPECT_TRUE (overlay.isVisible());
    overlay.stop();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getDots(), ".."); // kept for the next showing

    const juce::Colour black (0xff000000);
    const auto image = paintComponent (overlay, black, "loading-overlay");
    const auto veil = black.overlaidWith (juce::Colour (0xffc9c9c9).withAlpha (0.55f));
    EXPECT_TRUE (near (image.getPixelAt (300, 100), veil)) << image.getPixelAt (300, 100).toString();

    // The dashed frame inset by 7, 5 thick: the first dash starts at the corner.
    const auto ink = juce::Colour (0xff202020).brighter (0.15f);
    EXPECT_TRUE (near (image.getPixelAt (12, 7), ink, 3)) << image.getPixelAt (12, 7).toString();
    EXPECT_TRUE (near (image.getPixelAt (7 + 12 + 6, 7), veil, 3)); // inside the first gap

    // The text sits right-aligned left of x 366 within y 315..365, the dots left-aligned after it.
    int textRight = 0, dotsLeft = 633;
    for (int x = 0; x < 633; ++x)
        for (int y = 315; y < 365; ++y)
            if (image.getPixelAt (x, y).getBrightness() < veil.getBrightness() - 0.1f)
            {
                if (x < 366)
                    textRight = std::max (textRight, x);
                else
                    dotsLeft = std::min (dotsLeft, x);
            }
    EXPECT_GT (textRight, 330);
    EXPECT_LT (dotsLeft, 380);
    EXPECT_GE (dotsLeft, 366);
}

TEST (SmallComponents, PlatesAndSeparators)
{
    const juce::Colour white (0xffffffff);

    LabelBackground plate;
    plate.setSize (80, 22);
    const auto p = paintComponent (plate, white, "label-background");
    EXPECT_EQ (p.getPixelAt (40, 11), juce::Colour (0xff404040));
    EXPECT_EQ (p.getPixelAt (0, 11), white);
    EXPECT_TRUE (near (p.getPixelAt (1, 1), white, 60)); // rounded by 5

    // The lines are drawn on the pixel edges, so each covers half of two columns: compare
    // brightness, not exact colours. Dark on the left (top), light on the right (bottom),
    // fading towards the ends.
    const auto brightness = [] (const juce::Image& image, int x, int y)
    { return image.getPixelAt (x, y).getBrightness(); };

    SeparatorVertical vertical;
    vertical.setSize (2, 40);
    const auto v = paintComponent (vertical, white, "separator-vertical");
    EXPECT_LT (brightness (v, 0, 20), brightness (v, 1, 20));
    EXPECT_LT (brightness (v, 0, 20), 0.75f);
    EXPECT_GT (brightness (v, 0, 0), brightness (v, 0, 20));
    EXPECT_GT (brightness (v, 0, 39), brightness (v, 0, 20));

    SeparatorHorizontal horizontal;
    horizontal.setSize (50, 2);
    const auto h = paintComponent (horizontal, white, "separator-horizontal");
    EXPECT_LT (brightness (h, 25, 0), brightness (h, 25, 1));
    EXPECT_LT (brightness (h, 25, 0), 0.75f);
    EXPECT_GT (brightness (h, 0, 0), brightness (h, 25, 0));
    EXPECT_NEAR (brightness (h, 49, 0), brightness (h, 25, 0), 0.01f); // no fade on the right

    for (juce::Component* c : { (juce::Component*) &plate, (juce::Component*) &vertical, (juce::Component*) &horizontal })
        EXPECT_FALSE (interceptsClicks (*c));
}

TEST (SmallComponents, TopBoxAndLink)
{
    wexel::WexelTopBox box;
    box.setSize (100, 30);
    box.fillColour = juce::Colour (0xff232323);
    box.borderColour = juce::Colour (0xff0a0a0b);
    box.highlightColour = juce::Colour (0xff333535).withAlpha (0.7f);
    const juce::Colour white (0xffffffff);
    const auto b = paintComponent (box, white, "top-box");
    EXPECT_EQ (b.getPixelAt (50, 15), juce::Colour (0xff232323));
    // The highlight shows as a line one unit under the border.
    EXPECT_LT (b.getPixelAt (50, 29).getBrightness(), 0.9f);
    EXPECT_LT (b.getPixelAt (50, 28).getBrightness(), b.getPixelAt (50, 29).getBrightness());

    Link link;
    link.setSize (30, 20);
    const auto l = paintComponent (link, white, "link");
    EXPECT_LT (l.getPixelAt (2, 10).getBrightness(), 0.5f); // the vertical stroke at x 2
    EXPECT_LT (l.getPixelAt (15, 17).getBrightness(), 0.5f); // the foot at y h - 3
    EXPECT_LT (l.getPixelAt (26, 17).getBrightness(), 0.5f); // the dot
}
