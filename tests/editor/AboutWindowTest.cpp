/*
 * Checks the about window's layout, its click-counting bubble, how it closes and reopens, and its
 * painted look. A fixture opens the panel at a fixed window size, and the tests hand made-up
 * clicks straight to mouseDown, then read the window's own fields. The logo click count links most
 * of them: it brings up the bubble and picks its text, and showPanel sets it back to 0. The
 * painting test also runs the message loop and leaves two PNG files in the working directory.
 */
#include "editor/AboutWindow.h"
#include "editor/widgets/WexelLookAndFeel.h"
#include "support/TestHelpers.h"

namespace
{
// Builds a plain single click: press and event share one position and one time, the click count is
// 1 and nothing was dragged. The position is relative to the given component, which is also the
// event's component.
juce::MouseEvent clickAt (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position.toFloat(), now, 1, false);
}

class AboutPanel : public ::testing::Test
{
protected:
    // Every coordinate in these tests depends on this 633 x 680 size; a different size would move
    // the panel away from the clicks and pixels used below.
    void SetUp() override
    {
        about.setLookAndFeel (&lookAndFeel);
        about.setBounds (0, 0, 633, 680);
        about.showPanel();
    }

    // Runs before the members are destroyed, so the window drops its pointer to the look-and-feel
    // while both still exist.
    void TearDown() override { about.setLookAndFeel (nullptr); }

    // The point (316, 190) lies in the logo zone, x 196 to 436 and y 174 to 222; (20, 20) below is
    // outside the panel.
    void clickLogo() { about.mouseDown (clickAt (about, { 316, 190 })); }
    void clickElsewhere() { about.mouseDown (clickAt (about, { 20, 20 })); }

    // Declared before the window, so it is destroyed after it.
    wexel::WexelLookAndFeel lookAndFeel;
    AboutWindow about;
};

TEST_F (AboutPanel, ContentSitsAtItsPlaceInTheWindow)
{
    // A 240-wide panel centred in 633 would start at 196.5; the half pixel is dropped.
    EXPECT_EQ (about.panelX, 196);
    EXPECT_EQ (about.panelY, 163);

    struct Row
    {
        int y, height;
        float fontHeight;
        bool bold;
        juce::String text;
    };

    // Offsets from the panel's top-left (196, 163); every label is the panel's 240 wide.
    const Row rows[] = {
        { 73, 20, 16.0f, true, "Quelvo" },
        { 93, 20, 12.0f, false, juce::String ("Version 1.2.0 (build ") + AboutWindow::buildIdentifier + ")" },
        { 125, 22, 14.0f, true, "DSP & Code" },
        { 141, 22, 14.0f, false, {} },
        { 170, 22, 14.0f, true, "Idea" },
        { 186, 22, 14.0f, false, {} },
        { 215, 22, 14.0f, true, "Design" },
        { 231, 22, 14.0f, false, {} },
        { 260, 22, 14.0f, true, "QA" },
        { 276, 22, 14.0f, false, {} },
        { 308, 42, 14.0f, false, {} },
    };

    // Row i is compared with labels[i], so the table must keep the order of the label array.
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& label = about.labels[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (196, 163 + rows[i].y, 240, rows[i].height));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), rows[i].fontHeight);
        EXPECT_EQ (label.getFont().isBold(), rows[i].bold);
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (label.getText().isNotEmpty());

        // An empty text in the table leaves the wording open; such a label only has to say
        // something.
        if (rows[i].text.isNotEmpty())
        {
            EXPECT_EQ (label.getText(), rows[i].text);
        }
    }

    EXPECT_TRUE (about.labels[AboutWindow::makerLabel].getText().endsWith ("\nMade in Europe"));
    EXPECT_EQ (juce::String (AboutWindow::buildIdentifier).length(), 4);

    // The bubble shares the panel's centre line: 211 + 210 / 2 = 316. Its first text is already
    // set while it is hidden.
    EXPECT_EQ (about.bubble.getBounds(), juce::Rectangle<int> (211, 241, 210, 38));
    EXPECT_EQ (about.bubble.getText(), "You are uncommonly curious!");
    EXPECT_FLOAT_EQ (about.bubble.font.getHeight(), 14.0f);
    EXPECT_FALSE (about.bubble.isVisible());

    ASSERT_NE (about.logo, nullptr);
    const auto logoBounds = about.logo->getBoundsInParent();
    // One pixel of slack for rounding; the height check then makes sure the logo fills the 48-high
    // area instead of merely fitting in it.
    EXPECT_TRUE (juce::Rectangle<int> (196, 174, 240, 48).expanded (1).contains (logoBounds)) << logoBounds.toString();
    EXPECT_GE (logoBounds.getHeight(), 46);
    EXPECT_NEAR (logoBounds.getCentreX(), 316, 1);

    // Labels let clicks through to the panel, so a click on one closes it.
    EXPECT_EQ (about.getComponentAt (about.labels[0].getBounds().getCentre()), &about);
    EXPECT_TRUE (about.isAlwaysOnTop());
}

TEST_F (AboutPanel, LogoClicksBringTheBubbleAndItsTexts)
{
    struct Step
    {
        int click;
        bool visible;
        const char* text;
    };

    // Steps are cumulative and must rise: the panel is not reopened between them. Pairs such as 10
    // and 37 pin both ends of a text's range.
    const Step steps[] = {
        { 1, false, "You are uncommonly curious!" },
        { 3, false, "You are uncommonly curious!" },
        { 4, true, "You are uncommonly curious!" },
        { 5, true, "You are uncommonly curious!" },
        { 6, true, "Look behind you,\na Three-Headed Monkey!" },
        { 8, true, "Banana Hammock." },
        { 10, true, "What happens if you\nclick it 42 times?" },
        { 37, true, "What happens if you\nclick it 42 times?" },
        { 38, true, "The answer is..." },
        { 42, true, "42" },
        { 60, true, "42" },
    };

    for (const auto& step : steps)
    {
        // Ends only because each logo click raises logoClicks by one.
        while (about.logoClicks < step.click)
            clickLogo();

        SCOPED_TRACE (step.click);
        EXPECT_EQ (about.bubble.isVisible(), step.visible);
        EXPECT_EQ (about.bubble.getText(), step.text);
        EXPECT_TRUE (about.isVisible()); // logo clicks never close the panel
    }
}

TEST_F (AboutPanel, TheBubbleGoesOnAClickAndComesBackOnlyAfterReopening)
{
    for (int i = 0; i < 6; ++i)
        clickLogo();

    ASSERT_TRUE (about.bubble.isVisible());
    // The event's component is the bubble, so (5, 5) is in its coordinates. The click hides the
    // bubble alone and leaves the count at 6.
    about.mouseDown (clickAt (about.bubble, { 5, 5 }));
    EXPECT_FALSE (about.bubble.isVisible());
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.logoClicks, 6);
    EXPECT_EQ (about.closeClicks, 0);

    // Clicks 7 to 10 still move the text on, but a dismissed bubble stays hidden.
    for (int i = 0; i < 4; ++i)
        clickLogo();

    EXPECT_EQ (about.bubble.getText(), "What happens if you\nclick it 42 times?");
    EXPECT_FALSE (about.bubble.isVisible());

    // Called while the panel is still open: the reset does not need a close first.
    about.showPanel();
    EXPECT_EQ (about.logoClicks, 0);

    for (int i = 0; i < 4; ++i)
        clickLogo();

    EXPECT_TRUE (about.bubble.isVisible());
}

TEST_F (AboutPanel, ReopeningStartsTheBubbleFromItsFirstText)
{
    for (int i = 0; i < 42; ++i)
        clickLogo();

    ASSERT_EQ (about.bubble.getText(), "42");
    clickElsewhere();
    ASSERT_FALSE (about.isVisible());

    about.showPanel();

    for (int i = 0; i < 4; ++i)
        clickLogo();

    EXPECT_TRUE (about.bubble.isVisible());
    EXPECT_EQ (about.bubble.getText(), "You are uncommonly curious!");
}

TEST_F (AboutPanel, TheLogoZoneIncludesItsEdges)
{
    // The bottom-right case needs an inclusive test: a juce::Rectangle (196, 174, 240, 48) does
    // not contain x 436 or y 222.
    const std::pair<juce::Point<int>, bool> cases[] = {
        { { 196, 174 }, true }, // top-left corner of the zone
        { { 436, 222 }, true }, // bottom-right corner
        { { 196, 173 }, false }, // just above
        { { 437, 200 }, false }, // just right
        { { 300, 223 }, false }, // just below, on the product name
    };

    for (const auto& [position, onLogo] : cases)
    {
        // A miss closes the panel and a hit leaves a count of 1, so each case reopens it to start
        // from 0.
        about.showPanel();
        about.mouseDown (clickAt (about, position));
        SCOPED_TRACE (position.toString());
        EXPECT_EQ (about.logoClicks, onLogo ? 1 : 0);
        EXPECT_EQ (about.isVisible(), onLogo);
    }
}

TEST_F (AboutPanel, AClickOutsideTheLogoClosesAndReopeningStartsAfresh)
{
    // Raises the count to 1 first, so that the 0 after reopening shows a real reset.
    clickLogo();
    clickElsewhere();
    EXPECT_FALSE (about.isVisible());

    about.showPanel();
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.closeClicks, 0);
    EXPECT_EQ (about.logoClicks, 0);
    EXPECT_FALSE (about.bubble.isVisible());
}

TEST_F (AboutPanel, PaintsARoundedPanelOverTheWindow)
{
    const auto snapshot = [this] (const char* name)
    {
        // The component's alpha is applied when painting, so a picture taken during a fade would
        // have the wrong colours.
        EXPECT_TRUE (quelvo::test::runMessageLoopUntil ([this] // the fades finish
                                                        { return ! about.animator.isAnimating() && ! about.bubble.animator.isAnimating(); }));
        juce::Image image (juce::Image::ARGB, 633, 680, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff303840)); // the window behind
            about.paintEntireComponent (g, false);
        }

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        // A FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        return image;
    };

    // The window colour 0xff303840 has a brightness of about 0.25 and would count as dark too, so
    // the areas must lie wholly on the panel.
    const auto darkPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.3f)
                    ++count;

        return count;
    };

    const juce::Rectangle<int> productName (196, 236, 240, 20), logoArea (196, 174, 240, 48);
    const auto plain = snapshot ("about-panel.png");
    EXPECT_GT (darkPixels (plain, productName), 30);

    for (int i = 0; i < 4; ++i)
        clickLogo();

    const auto image = snapshot ("about-panel-bubble.png");

    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colour (0xff303840)); // outside: the window shows
    EXPECT_EQ (image.getPixelAt (197, 164), juce::Colour (0xff303840)); // the rounded corner
    // (210 * 242 + 48 * 13) / 255 is 201 after truncation. The pixel at y 470 falls in the gap
    // between two labels, which end at 461 and start at 471.
    const auto panelRed = (0xd2 * 0xf2 + 0x30 * (255 - 0xf2)) / 255; // 0xf2d2d2d2 over the window
    EXPECT_NEAR (image.getPixelAt (240, 470).getRed(), panelRed, 1); // the light panel
    EXPECT_LT (image.getPixelAt (316, 246).getBrightness(), 0.9f); // ...and the bubble text or outline drawn on it

    EXPECT_GT (darkPixels (image, logoArea), 200);
    // The bubble starts at y 241 and the name's area spans 236 to 256, so a few rows stay
    // uncovered and the count need only halve.
    EXPECT_LT (darkPixels (image, productName), darkPixels (plain, productName) / 2); // the bubble covers the name
}
} // namespace
