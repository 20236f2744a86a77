/*
 * Exercises the notification pop-up, a single row, the row list and the number badge by reading
 * their members, painting them into off-screen images and calling their mouse handlers directly.
 * Tests of the whole pop-up mostly build a PopUp, which fixes the window size and the anchor, so
 * the expected coordinates follow from those numbers. Tests of one part create it alone and call
 * its paint method, which leaves child components out of the picture. The last test writes a
 * picture to disk and compares no pixels.
 */
#include "news/NotificationWindow.h"
#include "foundation/DesktopServices.h"
#include "support/TestHelpers.h"

namespace
{
using wexel::NotificationWindow;
using Entry = wexel::NotificationList::NotificationEntry;

// Makes an event at (0, 0) with no buttons or modifiers, one click and no drag. The tests hand it
// to a component's handler themselves, so JUCE's hit testing plays no part.
juce::MouseEvent mouseEventOn (juce::Component& component)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false };
}

/** The pop-up as the main window holds it: covering a 633 x 680 window, hanging from (600, 40). */
struct PopUp
{
    explicit PopUp (int rows)
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setBounds (0, 0, 633, 680);
        window.setAnchor (600, 40);

        // With 0 rows nothing is added here; such a test adds its own rows and calls
        // showNotifications again.
        for (int i = 0; i < rows; ++i)
            window.addNotification ("Title " + juce::String (i), "Text of notice " + juce::String (i), "#", "news");

        window.showNotifications();
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g (image);
        // The true makes JUCE ignore the component's own alpha, so a fade-in still under way does
        // not change the pixels.
        window.paintEntireComponent (g, true);
        return image;
    }

    ~PopUp() { window.setLookAndFeel (nullptr); }

    // Declared before the window and so destroyed after it; the window never points to a look and
    // feel that is gone.
    wexel::WexelLookAndFeel lookAndFeel;
    NotificationWindow window;
};

/** The run of pixels along a line that differ from the backdrop at its start. */
int runLength (const juce::Image& image, juce::Point<int> start, juce::Point<int> step)
{
    // The start must lie on the backdrop, since its colour is what the other pixels are compared
    // with.
    const auto backdrop = image.getPixelAt (start.x, start.y);
    int first = -1, last = -1;

    for (auto p = start; juce::Rectangle<int> (image.getWidth(), image.getHeight()).contains (p); p += step)
    {
        if (image.getPixelAt (p.x, p.y) != backdrop)
        {
            // With a step of (1, 0) this is x and with (0, 1) it is y, so the step must be one
            // pixel along one axis.
            if (first < 0)
                first = p.x * step.x + p.y * step.y;

            last = p.x * step.x + p.y * step.y;
        }
    }

    // Pixels between the two ends count even if they match the backdrop. First 300 and last 589
    // give 290; a line without a differing pixel gives 0.
    return first < 0 ? 0 : last - first + 1;
}

TEST (NotificationWindowTest, ThePanelFitsItsRows)
{
    // A row is 64 high and the panel is rows x 64 + 2, held at two rows: 1 gives 66, 2 gives 130,
    // and 3 or 7 stay at 130. The drawn outline is 1 lower than the panel, the viewport 8 lower,
    // and a scroll bar makes the outline 10 wider.
    const struct
    {
        int rows;
        int panelHeight, drawnWidth, drawnHeight, viewportHeight;
        bool scrollBar;
    } cases[] = {
        { 1, 66, 289, 65, 58, false },
        { 2, 130, 289, 129, 122, false },
        { 3, 130, 299, 129, 122, true },
        { 7, 130, 299, 129, 122, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rows);
        PopUp popUp (c.rows);
        auto& w = popUp.window;

        EXPECT_TRUE (w.isVisible());
        EXPECT_EQ (w.panelX, 300);
        EXPECT_EQ (w.panelY, 64);
        EXPECT_EQ (w.panelHeight, c.panelHeight);
        EXPECT_EQ (w.getPanelArea(), juce::Rectangle<float> (300.5f, 64.5f, (float) c.drawnWidth, (float) c.drawnHeight));
        EXPECT_EQ (w.viewport.getBounds(), juce::Rectangle<int> (304, 68, 294, c.viewportHeight));
        EXPECT_EQ (w.viewport.isVerticalScrollBarShown(), c.scrollBar);
        EXPECT_EQ (w.viewport.getVerticalScrollBar().isVisible(), c.scrollBar);
        EXPECT_FALSE (w.viewport.getHorizontalScrollBar().isVisible());
        EXPECT_EQ (w.viewport.getScrollBarThickness(), 12);
        // The list is 294 - 12 = 282 wide whether or not the scroll bar shows, so the rows keep
        // their width when it appears.
        EXPECT_EQ (w.list.getBounds(), juce::Rectangle<int> (0, 0, 282, c.rows * 64));

        // Every row but the last draws a separator.
        for (int i = 0; i < c.rows; ++i)
        {
            EXPECT_EQ (w.list.getRow (i)->getBounds(), juce::Rectangle<int> (0, i * 64, 282, 64));
            EXPECT_EQ (w.list.getRow (i)->last, i == c.rows - 1);
        }

        // The painted panel: its half-covered edges make each side one pixel longer.
        const auto image = popUp.render();
        // Both lines start outside the panel and cross it: row 104 from the left, column 350 from
        // the top. An outline from 300.5 to 589.5 touches pixels 300 to 589, which makes 290.
        EXPECT_EQ (runLength (image, { 0, 64 + 40 }, { 1, 0 }), c.drawnWidth + 1);
        EXPECT_EQ (runLength (image, { 300 + 50, 0 }, { 0, 1 }), c.drawnHeight + 1);
        // A pixel outside the panel shows the backdrop alone: black at alpha 0x73, or 115 of 255.
        EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0x73000000));
    }
}

TEST (NotificationWindowTest, TheAnchorPlacesThePanel)
{
    // No row is added and the window is not shown here: setAnchor by itself must move both the
    // panel and the viewport.
    NotificationWindow window;
    window.setBounds (0, 0, 633, 680);

    for (const auto& anchor : { juce::Point<int> (600, 40), juce::Point<int> (450, 10), juce::Point<int> (300, 0) })
    {
        window.setAnchor (anchor.x, anchor.y);
        EXPECT_EQ (window.panelX, anchor.x - 300);
        EXPECT_EQ (window.panelY, anchor.y + 24);
        // The viewport sits 4 pixels inside the panel on both axes: 300 - 296 and 28 - 24.
        EXPECT_EQ (window.viewport.getPosition(), juce::Point<int> (anchor.x - 296, anchor.y + 28));
    }
}

TEST (NotificationWindowTest, TheTypeChoosesTheIcon)
{
    // The keywords are found in any letter case and inside longer text; a type with neither of
    // them gets the newspaper.
    const struct
    {
        const char* type;
        const char* icon;
    } cases[] = {
        { "update", "download_svg" },
        { "Minor UPDATE", "download_svg" },
        { "update silent", "download_svg" }, // the first keyword wins
        { "silent", "mehblank_svg" },
        { "SiLeNt notice", "mehblank_svg" },
        { "news", "newspaper_svg" },
        { "", "newspaper_svg" },
    };

    for (const auto& c : cases)
    {
        Entry entry;
        entry.setBounds (0, 0, 282, 64);
        entry.setContent ("Title", "Text", "#", c.type);
        EXPECT_STREQ (entry.iconName, c.icon) << c.type;
        // Ends the test when there is no icon, since the lines below dereference it.
        ASSERT_NE (entry.icon, nullptr);
        EXPECT_EQ (entry.icon->getParentComponent(), &entry);

        // Fitted into (5, 5, 15, 15), keeping its proportions.
        const auto area = entry.icon->getDrawableBounds().transformedBy (entry.icon->getTransform());
        // The centre of the square is 5 + 15 / 2 = 12.5. The longer side of the icon must fill 15,
        // and the shorter one may stay below it.
        EXPECT_NEAR (area.getCentreX(), 12.5f, 0.01f) << c.type;
        EXPECT_NEAR (area.getCentreY(), 12.5f, 0.01f) << c.type;
        EXPECT_NEAR (juce::jmax (area.getWidth(), area.getHeight()), 15.0f, 0.01f) << c.type;
    }

    // Setting the content again replaces the icon.
    Entry entry;
    entry.setContent ("a", "b", "#", "update");
    entry.setContent ("a", "b", "#", "news");
    // An icon left over from the first call would make this 2.
    EXPECT_EQ (entry.getNumChildComponents(), 1);
    EXPECT_STREQ (entry.iconName, "newspaper_svg");
}

TEST (NotificationWindowTest, OnlyARowWithAWebPageOpensItAndNothingClosesThePopUp)
{
    juce::StringArray launched;
    // Records the address instead of opening a browser. The launcher is shared and holds a
    // reference to this local list, so it has to be replaced before the test returns.
    wexel::setUriLauncher ([&launched] (const juce::String& uri)
                           { launched.add (uri); return true; });

    // The hand cursor depends on the link being neither empty nor "#", while opening also depends
    // on the scheme. The last two rows therefore show the hand but launch nothing.
    const struct
    {
        const char* link;
        bool handCursor;
        bool opens;
    } cases[] = {
        { "https://www.nemrith.com/account/?source=pni", true, true },
        { "#", false, false },
        { "", false, false },
        { "javascript:alert(1)", true, false }, // refused by the launcher
        { "file:///etc/passwd", true, false },
    };

    PopUp popUp (0);

    for (const auto& c : cases)
    {
        launched.clear();
        // Without this, row 0 would still be the one of the case before.
        popUp.window.clearNotifications();
        popUp.window.addNotification ("Title", "Text", c.link, "update");
        popUp.window.showNotifications();

        auto* row = popUp.window.list.getRow (0);
        EXPECT_EQ (row->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.handCursor) << c.link;
        row->mouseDown (mouseEventOn (*row));
        EXPECT_EQ (launched, c.opens ? juce::StringArray (c.link) : juce::StringArray()) << c.link;
        EXPECT_TRUE (popUp.window.isVisible());
    }

    // Drops the recorder, whose captured list ends with this test.
    wexel::setUriLauncher ({});
}

/** Runs the message loop until the pop-up's fade-in has ended, however late a loaded machine
    runs the animation. */
static void waitForTheFadeIn (juce::Component& window)
{
    EXPECT_TRUE (quelvo::test::runMessageLoopUntil ([&window]
                                                    { return window.getAlpha() >= 1.0f; }));
}

TEST (NotificationWindowTest, AClickOnTheBackdropFadesItOut)
{
    PopUp popUp (2);
    waitForTheFadeIn (popUp.window);
    EXPECT_EQ (popUp.window.getAlpha(), 1.0f);
    // With a threshold of 2 the first click just counts and the second one hides the window.
    popUp.window.clickThreshold = 2;
    popUp.window.mouseDown (mouseEventOn (popUp.window));
    EXPECT_TRUE (popUp.window.isVisible());
    popUp.window.mouseDown (mouseEventOn (popUp.window));
    EXPECT_FALSE (popUp.window.isVisible());

    // Showing again starts the count over with a single click.
    popUp.window.showNotifications();
    waitForTheFadeIn (popUp.window);
    EXPECT_TRUE (popUp.window.isVisible());
    // The threshold of 2 set above must be gone as well, since the next single click hides the
    // window.
    EXPECT_EQ (popUp.window.clickCount, 0);
    popUp.window.mouseDown (mouseEventOn (popUp.window));
    EXPECT_FALSE (popUp.window.isVisible());
}

TEST (NotificationWindowTest, ARowShowsHoverAndSeparator)
{
    wexel::WexelLookAndFeel lookAndFeel;
    wexel::NotificationList list;
    list.setLookAndFeel (&lookAndFeel);
    list.setSize (282, 0);
    // Two rows are needed: the first draws a separator, the second is the last one and draws none.
    list.addEntry ("First", "One", "#", "news");
    list.addEntry ("Second", "Two", "#", "news");

    auto* row = list.getRow (0);

    const auto paintRow = [] (Entry& entry)
    {
        juce::Image image (juce::Image::ARGB, entry.getWidth(), entry.getHeight(), true);
        juce::Graphics g (image);
        entry.paint (g);
        return image;
    };

    // The separator: a line of width 1 along y = h - 3, half on each of two pixel rows.
    const auto plain = paintRow (*row);
    EXPECT_EQ (plain.getPixelAt (3, 40).getAlpha(), 0);
    // In a row 64 high the line lies at y = 61 and covers 60.5 to 61.5, so pixel row 61 gets half
    // of 255, about 128. Row 59 stays clear.
    EXPECT_NEAR (plain.getPixelAt (150, 61).getAlpha(), 128, 2);
    EXPECT_NEAR (plain.getPixelAt (150, 61).getRed(), 0x20, 2);
    EXPECT_EQ (plain.getPixelAt (150, 59).getAlpha(), 0);

    row->mouseEnter (mouseEventOn (*row));
    const auto hovered = paintRow (*row);
    // The menu highlight 0xd2 made brighter by 0.08 gives 0xd5, at alpha 0.95 (the image keeps
    // premultiplied values, so the channel reads back within 2).
    const auto fill = hovered.getPixelAt (3, 40);
    // 0.95 x 255 = 242.25, stored as 242.
    EXPECT_EQ (fill.getAlpha(), 242);
    // JUCE divides the distance to white by 1 + 0.08: 255 - 45 / 1.08 = 213.3, which is 0xd5.
    EXPECT_NEAR (fill.getRed(), 0xd5, 2);
    EXPECT_EQ (fill.getRed(), fill.getBlue());
    EXPECT_EQ (hovered.getPixelAt (150, 59).getAlpha(), 0); // the hover area ends 6 above the bottom

    row->mouseExit (mouseEventOn (*row));
    EXPECT_FALSE (row->hovered);

    // The last row draws no separator, and the title is drawn bold in ink.
    const auto second = paintRow (*list.getRow (1));
    EXPECT_EQ (second.getPixelAt (150, 61).getAlpha(), 0);
    EXPECT_EQ (row->content.getNumAttributes(), 2);
    EXPECT_TRUE (row->content.getAttribute (0).font.isBold());
    EXPECT_EQ (row->content.getAttribute (0).colour, juce::Colour (0xff202020));
    EXPECT_EQ (row->content.getText(), "First\nOne\n");
    // The list must let go of the look and feel before both locals are destroyed.
    list.setLookAndFeel (nullptr);
}

TEST (NotificationWindowTest, TheBadgeShowsANumberAboveZeroOnly)
{
    wexel::WexelTopNotificationAmount badge;
    badge.setSize (11, 16);

    const auto paintBadge = [&badge]
    {
        juce::Image image (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true);
        juce::Graphics g (image);
        badge.paint (g);
        return image;
    };

    for (const int number : { 0, -1 })
    {
        badge.number = number;
        const auto image = paintBadge();

        // ASSERT ends the test at the first painted pixel, where EXPECT could report up to 11 x 16
        // = 176 of them for one number.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << number;
    }

    badge.number = 1;
    const auto image = paintBadge();
    EXPECT_EQ (image.getPixelAt (0, 8).getAlpha(), 0); // outside the box
    // Two opposite corners of the box, clear of the digit, must show the plain fill.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xffe74f47));
    EXPECT_EQ (image.getPixelAt (8, 13), juce::Colour (0xffe74f47));

    // The digit: pixels nearer the light text than the red fill (green 0xf2 against 0x4f).
    int light = 0;

    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 9; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The limit 0xa0 (160) lies midway between the fill's 0x4f (79) and the text's 0xf2
            // (242), so a blended edge pixel counts when it is mostly text.
            light += p.getGreen() > 0xa0 ? 1 : 0;
        }

    // Of the 7 x 12 = 84 pixels looked at, a range is accepted because the exact count depends on
    // how the font is drawn.
    EXPECT_GE (light, 4);
    EXPECT_LE (light, 30);
}

TEST (NotificationWindowTest, Snapshot)
{
    // Starts empty so that the three notices below, one for each icon, are the list's rows.
    PopUp popUp (0);
    popUp.window.addNotification ("New Version Available: v.2.0", "Log in to your account to download the new version.", "https://www.nemrith.com/account/?source=pni", "update");
    popUp.window.addNotification ("Notifications are off", "Switch them on in the options menu.", "#", "silent");
    popUp.window.addNotification ("No news", "You have the newest version.", "#", "news");
    popUp.window.showNotifications();
    popUp.window.list.getRow (0)->mouseEnter (mouseEventOn (*popUp.window.list.getRow (0)));

    // 260 is lower than the window's 680 but enough, as the panel ends at 64 + 130 = 194.
    juce::Image image (juce::Image::ARGB, 633, 260, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff8a8f96));
        popUp.window.paintEntireComponent (g, true);

        wexel::WexelTopNotificationAmount badge;
        badge.setBounds (590, 20, 11, 16);
        badge.number = 1;
        // Paint draws from the badge's own (0, 0), so the origin is moved to where the badge sits.
        g.setOrigin (badge.getPosition());
        badge.paint (g);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("notification-popup.png");
    juce::FileOutputStream out (file);
    // A JUCE FileOutputStream opens an existing file at its end. Without these two calls a second
    // run would add its picture after the first one.
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace
