// The rotary knob: frames, sizes, bubbles, typed values, wheel, resets, gestures, left hand.
#include "editor/WidgetTestSupport.h"
#include "editor/widgets/WexelKnob.h"
#include "engine/SharedData.h"

#include <cmath>

using namespace quelvo::test;
using wexel::MouseModifiers;
using wexel::WexelKnob;

namespace
{
/** A strip of frames w x h whose frame i is filled with red = i, so a pixel names its frame. */
juce::Image numberedStrip (int frames, int w, int h)
{
    // The frames are stacked downwards, so frame i starts at row i * h.
    juce::Image strip (juce::Image::ARGB, w, h * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        // Red holds the frame number in 8 bits, so a strip can have up to 256 distinguishable
        // frames. Full blue and alpha keep frame 0 distinct from an area where nothing was
        // painted.
        g.setColour (juce::Colour ((juce::uint8) i, (juce::uint8) 0, (juce::uint8) 255, (juce::uint8) 255));
        g.fillRect (0, i * h, w, h);
    }
    return strip;
}

// Calls the knob's own paint on a blank picture, without parent or child components, and reads the
// frame number from the red of the centre pixel. A transparent centre means nothing was drawn and
// gives -1.
int paintedFrame (WexelKnob& knob)
{
    // A knob without a strip has no size, and a picture needs at least one pixel each way.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, knob.getWidth()), juce::jmax (1, knob.getHeight()), true);
    juce::Graphics g (image);
    knob.paint (g);
    const auto pixel = image.getPixelAt (knob.getWidth() / 2, knob.getHeight() / 2);
    return pixel.getAlpha() == 0 ? -1 : pixel.getRed();
}

/** What the window does with a knob's slider callbacks: a gesture around every drag. */
struct WindowLikeListener : juce::Slider::Listener
{
    explicit WindowLikeListener (juce::RangedAudioParameter* p)
        : gesture (p)
    {
    }
    // The slider reports a start, any number of changes and an end, which map to begin, set and
    // end on the host's side. A value change sent outside a drag reaches set without a begin.
    void sliderDragStarted (juce::Slider*) override { gesture.begin(); }
    void sliderValueChanged (juce::Slider* s) override { gesture.set ((float) s->getValue()); }
    void sliderDragEnded (juce::Slider*) override { gesture.end(); }
    wexel::ParameterGesture gesture;
};

/** A knob set up as the window sets up its knobs, inside a parent that receives the bubbles. */
struct KnobFixture
{
    // The knob joins its parent before setup, because the padlock and the bubbles are placed in
    // that parent. The default strip's 40 x 40 frames end up as a 20 x 20 knob.
    explicit KnobFixture (juce::RangedAudioParameter* p, juce::Image strip = numberedStrip (129, 40, 40), int frames = 129)
    {
        parent.setLookAndFeel (&laf);
        parent.setSize (400, 400);
        parent.addAndMakeVisible (knob);
        knob.setup (p, strip, frames, 100, 120);
        // Set after setup, so setup itself still sees the knob's initial mode. Setup reads the
        // mode: with 3 it turns editing and locking off even for a bound knob.
        knob.popupMode = 2;
        knob.popupParent = &parent;
        knob.popupDistance = 10;
        knob.popupArrowLength = -1;
        knob.popupPlacement = 2;
        // Comes last because it changes the image scale to 2 and with it the size, and then
        // positions the padlock against the knob.
        knob.updateLockIcon();
    }
    // Detached here because the look-and-feel must not be destroyed while the parent still uses
    // it.
    ~KnobFixture() { parent.setLookAndFeel (nullptr); }

    wexel::WexelLookAndFeel laf;
    juce::Component parent;
    WexelKnob knob;
};

// The point (10, 10) is in the knob's own coordinates. The click count lets the same helper
// describe a double click.
juce::MouseEvent press (WexelKnob& knob, int clicks = 1) { return mouseAt (knob, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, clicks); }
} // namespace

TEST (WexelKnob, FrameFollowsTheValueByTruncation)
{
    KnobFixture f (nullptr);
    // The fixture leaves the scale at 2; at 1 a frame is drawn at its own size, so the centre
    // pixel keeps the exact colour that names it.
    f.knob.imageScale = 1;
    f.knob.setPosition (0, 0, 0, 0, 0);

    struct Case
    {
        double value;
        int frame;
    };
    // The frame is the value times 128, the last index of 129 frames, cut down to a whole number.
    // So 0.999 gives 127.87 and frame 127, where rounding would give 128, and 0.0079 gives 1.01
    // and frame 1. The last frame appears at 1.0 itself.
    const Case cases[] = { { 0.0, 0 }, { 0.5, 64 }, { 0.999, 127 }, { 1.0, 128 }, { 0.25, 32 }, { 0.0079, 1 } };
    // An interval of 0 turns off the slider's snapping, so values such as 0.0079 are kept as they
    // are.
    f.knob.setInterval (0.0, 1.0, 0.0);
    for (auto& c : cases)
    {
        f.knob.setValue (c.value, juce::dontSendNotification);
        // The first check covers the calculation, the second that painting picks the matching part
        // of the strip.
        EXPECT_EQ (f.knob.getFrameIndex(), c.frame) << c.value;
        EXPECT_EQ (paintedFrame (f.knob), c.frame) << c.value;
    }

    // A range other than 0..1: the frame follows the value's place in it.
    f.knob.setInterval (-10.0, 10.0, 0.0);
    // Zero lies 10 into a range of length 20, which is half way, so the frame is 0.5 * 128 = 64.
    f.knob.setValue (0.0, juce::dontSendNotification);
    EXPECT_EQ (paintedFrame (f.knob), 64);
    EXPECT_EQ (f.knob.rangeLength, 20.0);
}

TEST (WexelKnob, SizeFromFrameAndImageScale)
{
    struct Case
    {
        int frameSize, mode, scale;
        int width, height;
    };
    // Modes 1 to 3 divide the frame size by the scale and round: 201 / 2 = 100.5 gives 101. Mode 0
    // works in whole numbers: the width is size / scale, and the height is (10 + size) / scale +
    // 16, so size 41 at scale 2 gives 20 wide and 41 high.
    const Case cases[] = {
        { 200, 2, 2, 100, 100 },
        { 201, 2, 2, 101, 101 }, // halves away from zero
        { 201, 3, 2, 101, 101 },
        { 201, 1, 1, 201, 201 },
        { 188, 2, 2, 94, 94 },
        { 40, 0, 1, 40, 40 + 10 + 16 }, // the value-label mode keeps room for the label
        { 41, 0, 2, 20, 25 + 16 }, // (10 + 41) / 2 = 25 in whole numbers
    };
    for (auto& c : cases)
    {
        WexelKnob knob;
        // Mode and scale have to be set before setup, which works out the bounds from them.
        knob.popupMode = c.mode;
        knob.imageScale = c.scale;
        knob.setup (nullptr, numberedStrip (3, c.frameSize, c.frameSize), 3, 7, 9);
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (7, 9, c.width, c.height)) << c.frameSize << " mode " << c.mode << " scale " << c.scale;
    }

    // updateLockIcon makes the scale 2 and places the padlock in the parent.
    KnobFixture f (nullptr, numberedStrip (129, 188, 188));
    // The 188 pixel frame is halved to 94 while the position given to setup stays.
    EXPECT_EQ (f.knob.getBounds(), juce::Rectangle<int> (100, 120, 94, 94));
    EXPECT_EQ (f.knob.lockIcon.getParentComponent(), &f.parent);
    EXPECT_EQ (f.knob.lockIcon.getBounds(), juce::Rectangle<int> (102, 122, 13, 13));

    // No film strip: no size and nothing painted.
    WexelKnob empty;
    // The requested 129 frames are dropped when there is no strip to take them from, so the count
    // becomes 0.
    empty.setup (nullptr, {}, 129, 0, 0);
    EXPECT_EQ (empty.frameCount, 0);
    EXPECT_EQ (empty.getWidth(), 0);
}

TEST (WexelKnob, SetupFromTheParameter)
{
    WidgetProcessor p;
    KnobFixture level (p.level), pitch (p.pitch), none (nullptr);

    // Having a parameter is what switches on typing and the lock entries; the unbound knob gets
    // none of them.
    EXPECT_TRUE (level.knob.editable && level.knob.lockable && level.knob.randomLockable);
    EXPECT_FALSE (none.knob.editable || none.knob.lockable || none.knob.randomLockable);
    EXPECT_NEAR (level.knob.getValue(), p.level->getValue(), 1.0e-6);
    // This is 1 / 3, not the 1 / 2 that separates three evenly spread choices. The wheel test
    // below depends on that difference.
    EXPECT_DOUBLE_EQ (pitch.knob.getInterval(), 1.0 / 3.0); // steps of the choice count
    EXPECT_EQ (level.knob.getTitle(), "Level");
    // The text comes from the parameter's own formatter with a limit of 4 characters; the typing
    // bubble uses 12.
    EXPECT_EQ (level.knob.getTextFromValue (0.5), p.level->getText (0.5f, 4));
    EXPECT_EQ (none.knob.getTextFromValue (0.5), "na");

    WexelKnob quiet;
    // Set before setup, which then leaves editing and locking off although a parameter is given.
    quiet.popupMode = 3;
    quiet.setup (p.level, numberedStrip (3, 10, 10), 3, 0, 0);
    EXPECT_FALSE (quiet.editable || quiet.lockable || quiet.randomLockable);

    // The refresh takes the parameter's value, but not while the mouse holds the knob.
    p.level->setValueNotifyingHost (0.8f);
    level.knob.updateFromParameter();
    EXPECT_NEAR (level.knob.getValue(), p.level->getValue(), 1.0e-6);
    // Stands in for a held mouse button. Without this guard the window's regular refresh would
    // pull the knob away from the user's hand in the middle of a drag.
    level.knob.mouseIsDown = true;
    p.level->setValueNotifyingHost (0.1f);
    level.knob.updateFromParameter();
    // The knob still shows about 0.8 while the parameter has gone to about 0.1.
    EXPECT_NE (level.knob.getValue(), p.level->getValue());
}

TEST (WexelKnob, ValueBubbleGeometry)
{
    WidgetProcessor p;
    KnobFixture f (p.level, numberedStrip (129, 188, 188));
    auto& knob = f.knob;

    MouseModifiers::ScopedOverride left (juce::ModifierKeys::leftButtonModifier);
    // The press creates the bubble, and it is still there after the release, which is why it can
    // be fetched below.
    knob.mouseDown (press (knob));
    knob.mouseUp (press (knob));

    auto* bubble = knob.getValueBubble();
    ASSERT_NE (bubble, nullptr);
    // The bubble belongs to popupParent, not to the knob, so it can lie outside the knob's own
    // bounds and is measured in the parent's coordinates.
    EXPECT_EQ (bubble->getParentComponent(), &f.parent);
    EXPECT_EQ (bubble->getText(), p.level->getText (p.level->getValue(), 4));
    // 3 + 1.6 x 14 is 25.4, cut to 25.
    EXPECT_EQ (bubble->getHeight(), 25); // 3 + 1.6 x 14
    EXPECT_EQ (bubble->getY(), knob.getBottom() + 5);
    // One pixel of tolerance, because widths that differ by an odd number cannot be centred
    // exactly.
    EXPECT_NEAR (bubble->getBounds().getCentreX(), knob.getBounds().getCentreX(), 1);
    EXPECT_TRUE (bubble->isVisible());

    // The offsets take effect at the next press. Vertically, the usual gap of 5 plus -125 puts the
    // bubble 120 above the knob's bottom edge: 214 - 120 = 94.
    knob.bubbleOffsetY = -125.0f;
    knob.bubbleOffsetX = 7.0f;
    const int oldX = bubble->getX();
    knob.mouseDown (press (knob));
    EXPECT_EQ (bubble->getY(), knob.getBottom() - 120);
    EXPECT_EQ (bubble->getX(), oldX + 7);

    auto image = snapshot (f.parent, "knob-value-bubble");
    // Ends the fade at once; the opacity checked below is reached when the animation is complete.
    bubble->finishAnimation();
    image = snapshot (f.parent, "knob-value-bubble");
    // The bubble's fill, at the bubble's own opacity of 0.95 (the snapshot has no background).
    const auto fill = image.getPixelAt (bubble->getX() + 4, bubble->getBounds().getCentreY());
    // The alpha is replaced before comparing, so this line tests the colour alone and the next one
    // tests the opacity.
    EXPECT_TRUE (near (fill.withAlpha ((juce::uint8) 255), juce::Colour (0xffd2d2d2), 3)) << fill.toString();
    // The fill's own alpha of 242 is multiplied by the bubble's opacity: 242 * 0.95 is about 230.
    EXPECT_NEAR (fill.getAlpha(), 242 * 0.95, 3);

    // The Pitch knob's bubble draws nothing at all.
    knob.suppressBubble = true;
    // The bubble component still exists and keeps its place; the flag stops it from painting.
    image = snapshot (f.parent, "knob-suppressed-bubble");
    EXPECT_EQ (image.getPixelAt (bubble->getX() + 4, bubble->getBounds().getCentreY()).getAlpha(), 0);
}

TEST (WexelKnob, EditBubbleGeometryAndTypedValues)
{
    WidgetProcessor p;
    KnobFixture f (p.level, numberedStrip (129, 60, 60));
    auto& knob = f.knob; // 30 x 30 at (100, 120)
    GestureRecorder host (p);

    // Stays in force to the end of the test, so the unbound knob at the bottom is pressed with
    // Shift held too.
    MouseModifiers::ScopedOverride shift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    knob.mouseDown (press (knob));

    auto* edit = knob.getEditBubble();
    ASSERT_NE (edit, nullptr);
    // The 30 pixel knob is narrower than the minimum, so the bubble is 50 wide and centred on it:
    // x = 100 - 10 = 90, y = 120 + 30 + 5 = 155.
    EXPECT_EQ (edit->getBounds(), juce::Rectangle<int> (100 - (50 - 30) / 2, 120 + 30 + 5, 50, 28)); // at least 50 wide
    EXPECT_EQ (edit->editor.getBounds(), juce::Rectangle<int> (0, -2, 50, 28));
    EXPECT_EQ (edit->editor.getText(), p.level->getText (p.level->getValue(), 12));
    EXPECT_EQ (knob.getValueBubble(), nullptr); // Shift+click is not a press

    // A set width replaces the minimum: (90 - 30) / 2 moves the bubble 30 to the left. The offsets
    // lose their fractions, 3.6 to 3 and -4.5 to -4, which gives x = 73 and y = 151.
    knob.editBubbleWidth = 90;
    knob.bubbleOffsetX = 3.6f;
    knob.bubbleOffsetY = -4.5f;
    // Opened directly this time. The pointer fetched earlier still refers to the bubble in use, so
    // reopening moves it and does not replace it.
    knob.openEditBubble();
    EXPECT_EQ (edit->getBounds(), juce::Rectangle<int> (100 + 3 - 30, 120 + 30 + 5 - 4, 90, 28));

    // Return writes what the parameter's own parser reads, as one whole gesture.
    for (auto* typed : { "75", "12.5 %", "abc", "1000" })
    {
        host.events.clear();
        p.level->setValueNotifyingHost (0.5f);
        // Drops the event left by putting the parameter back to 0.5, so the list holds just what
        // Return causes.
        host.events.clear();
        // False means no text-change message, so the write can come only from the Return key
        // handler.
        edit->editor.setText (typed, false);
        edit->textEditorReturnKeyPressed (edit->editor);

        // Asking the parameter itself keeps the test free of assumptions about how "abc" or the
        // out-of-range "1000" is read.
        const float expected = p.level->getValueForText (typed);
        EXPECT_FLOAT_EQ (p.level->getValue(), expected) << typed;
        // After Return the field shows the accepted value in the parameter's own format, not the
        // text that was typed.
        EXPECT_EQ (edit->editor.getText(), p.level->getText (expected, 12)) << typed;
        // If the parser returns the 0.5 that is already set, the list of events is not checked.
        if (expected != 0.5f)
        {
            EXPECT_EQ (host.events, juce::StringArray (juce::String ("begin"), "set " + juce::String (expected, 3), juce::String ("end"))) << typed;
        }
    }

    edit->finishAnimation();
    const auto image = snapshot (f.parent, "knob-edit-bubble");
    EXPECT_TRUE (edit->isVisible());
    EXPECT_GT (image.getPixelAt (edit->getX() + 3, edit->getY() + 14).getAlpha(), 200); // the bubble shows

    // A knob without a parameter treats Shift+click as a plain press.
    KnobFixture none (nullptr);
    none.knob.mouseDown (press (none.knob));
    EXPECT_EQ (none.knob.getEditBubble(), nullptr);
    EXPECT_NE (none.knob.getValueBubble(), nullptr);
}

TEST (WexelKnob, WheelStepsWholeChoicesAndWraps)
{
    WidgetProcessor p;
    KnobFixture f (p.pitch);
    auto& knob = f.knob;

    // A step that overshoots stops at the end: 2 / 3 + 1 / 2 gives 1.0. Wrapping needs a start at
    // the end itself, as in the rows from 1.0 up and from 0.0 down.
    struct Case
    {
        double from;
        float deltaY;
        bool reversed;
        double to;
    };
    // The wheel steps by 1 / (3 - 1) of the range and the slider then snaps to its interval of
    // 1 / 3, so a step up from 0 lands on 2 / 3, not on the middle.
    const Case cases[] = {
        { 0.0, 1.0f, false, 2.0 / 3.0 },
        { 2.0 / 3.0, 1.0f, false, 1.0 },
        { 1.0, 1.0f, false, 0.0 }, // up from the top wraps to the bottom
        { 0.0, -1.0f, false, 1.0 }, // down from the bottom wraps to the top
        { 1.0, -1.0f, false, 2.0 / 3.0 },
        { 0.0, 0.0f, false, 1.0 }, // no vertical movement steps down
        { 0.0, 1.0f, true, 1.0 }, // a reversed wheel turns the other way
    };
    for (auto& c : cases)
    {
        // Set without a notification, so a row does not depend on where the one before it ended.
        knob.setValue (c.from, juce::dontSendNotification);
        knob.mouseWheelMove (press (knob), wheel (0.0f, c.deltaY, c.reversed));
        EXPECT_NEAR (knob.getValue(), c.to, 1.0e-9) << "from " << c.from << " dy " << c.deltaY;
    }

    // The wheel shows the bubble like a press does.
    EXPECT_NE (knob.getValueBubble(), nullptr);
}

TEST (WexelKnob, WheelOnAChoiceOfOneNeverDividesByZero)
{
    // The argument is needed for a processor that offers the choice parameter with a single entry.
    WidgetProcessor p (true);
    KnobFixture f (p.single);
    f.knob.setValue (0.0, juce::dontSendNotification);

    // The wheel step is 1 / (choices - 1), which for one choice would divide by zero. The knob
    // must stay at 0 in all three directions, including the wrap that starts from either end.
    for (float dy : { 1.0f, -1.0f, 0.0f })
    {
        f.knob.mouseWheelMove (press (f.knob), wheel (0.0f, dy));
        EXPECT_TRUE (std::isfinite (f.knob.getValue()));
        EXPECT_EQ (f.knob.getValue(), 0.0);
    }
}

TEST (WexelKnob, ResetsToTheDefaultInOneGesture)
{
    WidgetProcessor p;
    KnobFixture f (p.level);
    auto& knob = f.knob;
    // The knob reaches the parameter through this listener, as it does in the window, so a reset
    // has to look like a short drag: start, change, end.
    WindowLikeListener window (p.level);
    knob.addListener (&window);
    GestureRecorder host (p);

    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        bool doubleClick;
    };
    const Case cases[] = {
        { "double click", juce::ModifierKeys::leftButtonModifier, true },
        { "Alt+click", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier, false },
        { "Alt+Shift+click", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, false },
    };
    for (auto& c : cases)
    {
        // The notification carries 0.9 to the parameter as well, so the reset has something to
        // change. It is sent outside a drag and leaves a lone set, which the clear below removes.
        knob.setValue (0.9, juce::sendNotificationSync);
        host.events.clear();
        MouseModifiers::ScopedOverride mods (c.mods);

        if (c.doubleClick)
            knob.mouseDoubleClick (press (knob, 2));
        else
            knob.mouseDown (press (knob));

        EXPECT_FLOAT_EQ (p.level->getValue(), p.level->getDefaultValue()) << c.what;
        // Three events and no more: the Alt press must not start an ordinary drag on top of the
        // reset.
        EXPECT_EQ (host.events, juce::StringArray (juce::String ("begin"), "set " + juce::String (p.level->getDefaultValue(), 3), juce::String ("end"))) << c.what;
        EXPECT_EQ (knob.getEditBubble(), nullptr) << c.what; // Alt wins over Shift
        knob.mouseUp (press (knob));
    }

    // An unbound knob returns to the middle.
    KnobFixture none (nullptr);
    // Without a parameter there is no default to ask for, so the knob goes from 0.1 to the middle
    // of its range.
    none.knob.setValue (0.1, juce::dontSendNotification);
    MouseModifiers::ScopedOverride alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    none.knob.mouseDown (press (none.knob));
    EXPECT_DOUBLE_EQ (none.knob.getValue(), 0.5);

    // The listener is declared after the fixture and so destroyed before it; it must be removed
    // while both still exist.
    knob.removeListener (&window);
}

TEST (WexelKnob, ADragIsOneGesture)
{
    WidgetProcessor p;
    KnobFixture f (p.level);
    auto& knob = f.knob;
    WindowLikeListener window (p.level);
    knob.addListener (&window);
    GestureRecorder host (p);

    MouseModifiers::ScopedOverride left (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> start (10.0f, 10.0f);
    knob.mouseDown (mouseAt (knob, start));
    EXPECT_TRUE (knob.mouseIsDown);
    // Five moves of 12 pixels upwards, 60 in all. The starting point is passed along with each one
    // because the slider needs to know where the drag began.
    for (int i = 1; i <= 5; ++i)
        knob.mouseDrag (mouseAt (knob, start.translated (0.0f, -12.0f * (float) i), juce::ModifierKeys::leftButtonModifier, 1, start));
    knob.mouseUp (mouseAt (knob, start.translated (0.0f, -60.0f), juce::ModifierKeys::leftButtonModifier, 1, start));
    EXPECT_FALSE (knob.mouseIsDown);

    // The number of set events in between is left open. The check comes first because the lines
    // below index into the list.
    ASSERT_GE (host.events.size(), 3);
    EXPECT_EQ (host.events[0], "begin");
    EXPECT_EQ (host.events[host.events.size() - 1], "end");
    // No second begin after the first entry, and the first end is also the last entry, so the
    // whole drag lies inside one gesture.
    EXPECT_EQ (host.events.indexOf ("begin", false, 1), -1);
    EXPECT_EQ (host.events.indexOf ("end"), host.events.size() - 1);
    EXPECT_GT (p.level->getValue(), 0.25f); // dragged up
    EXPECT_NEAR (knob.getValue(), p.level->getValue(), 1.0e-6);

    knob.removeListener (&window);
}

TEST (WexelKnob, LeftHandedSwapsTheButtons)
{
    WidgetProcessor p;

    struct Case
    {
        bool leftHanded;
        juce::ModifierKeys::Flags button;
        bool menu;
    };
    // The last row differs from the switch, where Ctrl with the left button opens the menu; on a
    // knob it is an ordinary press.
    const Case cases[] = {
        { false, juce::ModifierKeys::leftButtonModifier, false },
        { false, juce::ModifierKeys::rightButtonModifier, true },
        { true, juce::ModifierKeys::rightButtonModifier, false }, // acts as a plain press
        { true, juce::ModifierKeys::leftButtonModifier, true },
        { false, (juce::ModifierKeys::Flags) (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), false }, // Ctrl is a plain press
    };
    for (auto& c : cases)
    {
        // A new knob per row, since the menu's items and the bubble would otherwise remain from
        // the row before.
        KnobFixture f (p.level);
        f.knob.leftHanded = c.leftHanded;
        MouseModifiers::ScopedOverride mods (c.button);
        f.knob.mouseDown (mouseAt (f.knob, { 10, 10 }, c.button));
        // Closes an open menu before the release. The items stay in contextMenu and can still be
        // counted.
        juce::PopupMenu::dismissAllActiveMenus();

        EXPECT_EQ (f.knob.contextMenu.getNumItems() > 0, c.menu) << c.leftHanded << " " << (int) c.button;
        // A press leads either to the menu or to the bubble, not to both.
        EXPECT_EQ (f.knob.getValueBubble() != nullptr, ! c.menu) << c.leftHanded << " " << (int) c.button;
        f.knob.mouseUp (mouseAt (f.knob, { 10, 10 }, c.button));
    }
}

TEST (WexelKnob, LockIconAndSnapshots)
{
    WidgetProcessor p;
    auto shared = SharedData::getInstance();
    // Uses the real film strip and its frame count, so the padlock is tested on top of the actual
    // picture.
    KnobFixture f (p.level, shared->getPicture (SharedData::bigKnobStrip), SharedData::knobFrames);
    auto& knob = f.knob;
    f.parent.setSize (300, 260);

    EXPECT_FALSE (knob.lockIcon.isVisible());
    knob.setLocked (true);
    // One call sets both flags; randomLocked is the one the randomiser looks at when it passes
    // over a knob.
    EXPECT_TRUE (knob.locked && knob.randomLocked);
    EXPECT_TRUE (knob.lockIcon.isVisible());
    // The padlock is a sibling of the knob in the parent, so it needs this to stay above
    // components added or raised later.
    EXPECT_TRUE (knob.lockIcon.isAlwaysOnTop());

    // Hiding a component does not hide its siblings, so the knob has to pass its own visibility on
    // to the padlock.
    knob.setVisible (false);
    EXPECT_FALSE (knob.lockIcon.isVisible());
    knob.setVisible (true);
    EXPECT_TRUE (knob.lockIcon.isVisible());

    // Bottom, middle and top show three different frames under the padlock, which must stay
    // visible over them.
    for (double value : { 0.0, 0.5, 1.0 })
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto image = snapshot (f.parent, "knob-big-" + juce::String (value, 1));
        // The padlock is yellow: more red than blue in its middle.
        const auto lock = image.getPixelAt (knob.getX() + 8, knob.getY() + 9);
        EXPECT_GT (lock.getRed(), lock.getBlue() + 40) << lock.toString();
    }

    knob.setLocked (false);
    EXPECT_FALSE (knob.locked || knob.randomLocked || knob.lockIcon.isVisible());

    // A knob without the lock entries shows no padlock and keeps its flag.
    KnobFixture none (nullptr);
    // Unlike a switch without a lock, which counts as locked, an unbound knob ignores the request
    // and stays unlocked.
    none.knob.setLocked (true);
    EXPECT_FALSE (none.knob.locked);
    EXPECT_FALSE (none.knob.lockIcon.isVisible());
}
