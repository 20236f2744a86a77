// The picture switch and the top-bar action button.
#include "editor/WidgetTestSupport.h"
#include "editor/widgets/WexelButton.h"
#include "engine/SharedData.h"

using namespace quelvo::test;
using wexel::MouseModifiers;
using wexel::WexelButton;

namespace
{
// Makes a picture of one solid colour, so a single sampled pixel is enough to tell which picture
// was drawn. The default 80 x 88 divides evenly by the scale of 2 used in the fixture.
juce::Image plain (juce::Colour colour, int w = 80, int h = 88)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    // The temporary Graphics is gone at the end of this statement, so the drawing is finished
    // before the picture is handed back.
    juce::Graphics (image).fillAll (colour);
    return image;
}

const juce::Colour offColour (0xff204080), onColour (0xffe0a020);

/** What the window does with a switch click: the new state, written in one gesture. */
struct WindowLikeListener : juce::Button::Listener
{
    // Runs after the button has flipped its toggle state, so it writes the new state and not the
    // old one. The cast gives access to the bound parameter, which a plain juce::Button does not
    // have.
    void buttonClicked (juce::Button* b) override
    {
        // Counted before the cast and the write, so the tests can tell "no click" from "a click
        // that left the value alone".
        ++clicks;
        if (auto* w = dynamic_cast<WexelButton*> (b))
            wexel::ParameterGesture (w->parameter).setAsCompleteGesture (b->getToggleState() ? 1.0f : 0.0f);
    }
    int clicks = 0;
};

// Members are destroyed in reverse order: the button goes before its parent, and the look-and-feel
// goes last because the parent refers to it.
struct SwitchFixture
{
    explicit SwitchFixture (juce::RangedAudioParameter* p)
    {
        parent.setLookAndFeel (&laf);
        parent.setSize (200, 200);
        parent.addAndMakeVisible (button);
        button.setup (p, plain (offColour), plain (onColour), 30, 40);
        button.setListeners (&window, nullptr);
        // Scale 2 halves the 80 x 88 picture, so the button covers 40 x 44 from (30, 40). The
        // sample points in the tests below count on that area.
        button.setImageScale (2);
    }
    // The parent has to let go of the look-and-feel while both still exist; JUCE does not allow
    // one to be destroyed while a component uses it.
    ~SwitchFixture() { parent.setLookAndFeel (nullptr); }

    // The point (5, 5) lies inside the button at the fixture's size. A test that depends on the
    // held button also installs a ScopedOverride with the same flags.
    juce::MouseEvent press (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) { return mouseAt (button, { 5, 5 }, mods); }

    wexel::WexelLookAndFeel laf;
    juce::Component parent;
    WexelButton button;
    WindowLikeListener window;
};
} // namespace

TEST (WexelButton, SetupAndImageScale)
{
    WidgetProcessor p;
    SwitchFixture f (p.toggle);
    EXPECT_EQ (f.button.getBounds(), juce::Rectangle<int> (30, 40, 40, 44));
    EXPECT_TRUE (f.button.lockable);
    EXPECT_EQ (f.button.getTitle(), "Toggle");
    EXPECT_EQ (f.button.lockIcon.getParentComponent(), &f.parent);
    // The padlock is a sibling of the button, so its bounds are in the parent's coordinates: the
    // button's corner (30, 40) plus 2 pixels each way.
    EXPECT_EQ (f.button.lockIcon.getBounds(), juce::Rectangle<int> (32, 42, 13, 13));

    struct Case
    {
        int n, width, height;
    };
    // Scales 1 to 3 divide the picture in whole numbers: 80 / 3 gives 26 and 88 / 3 gives 29. The
    // other values in the table fall back to full size. Since 0 follows 3 and still gives 80 x 88,
    // the size comes from the picture and not from the button's current bounds.
    const Case cases[] = { { 1, 80, 88 }, { 3, 26, 29 }, { 0, 80, 88 }, { 4, 80, 88 }, { -2, 80, 88 } };
    for (auto& c : cases)
    {
        f.button.setImageScale (c.n);
        EXPECT_EQ (f.button.getWidth(), c.width) << c.n;
        EXPECT_EQ (f.button.getHeight(), c.height) << c.n;
    }

    // With no parameter and no pictures the button stays empty: no width, no lock, and Return is
    // reported as not handled.
    WexelButton nothing;
    nothing.setup (nullptr, {}, {}, 0, 0);
    nothing.setImageScale (1);
    EXPECT_EQ (nothing.getWidth(), 0);
    EXPECT_FALSE (nothing.lockable);
    EXPECT_FALSE (nothing.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (WexelButton, PressTogglesInsideOneGesture)
{
    WidgetProcessor p;
    SwitchFixture f (p.toggle);
    GestureRecorder host (p);
    // The handlers are called directly with no real mouse, so this stands in for the held button
    // wherever the current modifiers are looked up apart from the event.
    MouseModifiers::ScopedOverride left (juce::ModifierKeys::leftButtonModifier);

    f.button.mouseDown (f.press());
    // The click fires on the press, before any release.
    EXPECT_TRUE (f.button.getToggleState());
    EXPECT_TRUE (p.toggle->isOn());
    // Comparing the whole list also rules out a second gesture or a repeated value.
    EXPECT_EQ (host.events, juce::StringArray (juce::String ("begin"), juce::String ("set 1.000"), juce::String ("end")));
    // The release must not click. If it did, the next press would start from the wrong state and
    // its event list would not match.
    f.button.mouseUp (f.press());

    host.events.clear();
    f.button.mouseDown (f.press());
    f.button.mouseUp (f.press());
    EXPECT_FALSE (p.toggle->isOn());
    EXPECT_EQ (host.events, juce::StringArray (juce::String ("begin"), juce::String ("set 0.000"), juce::String ("end")));

    // The refresh follows the parameter without telling anyone.
    p.toggle->setValueNotifyingHost (1.0f);
    const int clicks = f.window.clicks;
    // A notification here would reach buttonClicked, which would write the value straight back to
    // the host as a new gesture.
    f.button.updateFromParameter();
    EXPECT_TRUE (f.button.getToggleState());
    EXPECT_EQ (f.window.clicks, clicks);
}

TEST (WexelButton, PictureFollowsTheStateOnly)
{
    WidgetProcessor p;
    SwitchFixture f (p.toggle);

    // Samples a point well inside the 40 x 44 button, in the parent's coordinates because the
    // parent is what gets rendered.
    const auto pixel = [&f]
    {
        auto image = snapshot (f.parent, f.button.getToggleState() ? "switch-on" : "switch-off");
        return image.getPixelAt (f.button.getX() + 20, f.button.getY() + 30);
    };

    EXPECT_EQ (f.button.getCurrentImage().getPixelAt (0, 0), offColour);
    f.button.setState (juce::Button::buttonOver); // hovering keeps the off picture
    EXPECT_TRUE (near (pixel(), offColour));
    f.button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (near (pixel(), offColour));

    // Set without a notification and with the mouse state back to normal, so the toggle state
    // alone can explain the change of picture.
    f.button.setToggleState (true, juce::dontSendNotification);
    f.button.setState (juce::Button::buttonNormal);
    EXPECT_TRUE (near (pixel(), onColour));
}

TEST (WexelButton, WheelThresholds)
{
    WidgetProcessor p;

    struct Case
    {
        bool from;
        float dx, dy;
        bool to;
        int clicks;
    };
    // Vertical movement beyond 0.01 decides: up is on, down is off. Otherwise the horizontal
    // movement counts with the sign reversed: negative is on, positive is off. In the row (0.5,
    // 0.02) x alone would ask for off, but y turns the switch on. A click is sent when the state
    // changes.
    const Case cases[] = {
        { false, 0.0f, 0.01f, false, 0 }, // exactly 0.01 does nothing, in any direction
        { false, -0.01f, 0.0f, false, 0 },
        { true, 0.0f, -0.01f, true, 0 },
        { true, 0.01f, 0.0f, true, 0 },
        { false, 0.0f, 0.02f, true, 1 },
        { false, 0.5f, 0.02f, true, 1 }, // y decides first
        { false, -0.02f, 0.0f, true, 1 },
        { true, 0.02f, 0.0f, false, 1 },
        { true, 0.0f, -0.02f, false, 1 },
        { true, 0.0f, 0.5f, true, 0 }, // already on: nothing sent
    };
    for (auto& c : cases)
    {
        // A new fixture per row starts the click count at zero. The parameter is shared between
        // rows, so the starting state is put on the button itself.
        SwitchFixture f (p.toggle);
        f.button.setToggleState (c.from, juce::dontSendNotification);
        f.button.mouseWheelMove (f.press(), wheel (c.dx, c.dy));
        EXPECT_EQ (f.button.getToggleState(), c.to) << c.dx << "," << c.dy;
        EXPECT_EQ (f.window.clicks, c.clicks) << c.dx << "," << c.dy;
    }
}

TEST (WexelButton, ActionButtonFlashes)
{
    // Held for the length of the test; the cast below just silences the unused-variable warning.
    const auto shared = SharedData::getInstance();
    (void) shared;
    juce::Component parent;
    parent.setSize (100, 60);
    WexelButton action;
    parent.addAndMakeVisible (action);
    WindowLikeListener window;
    action.setupAction (plain (offColour, 36, 36), plain (onColour, 36, 36), 10, 10, &window);
    action.setupAction (plain (offColour, 36, 36), plain (onColour, 36, 36), 10, 10, &window); // the listener is added once
    action.setImageScale (2);
    EXPECT_EQ (action.getBounds(), juce::Rectangle<int> (10, 10, 18, 18));
    EXPECT_FALSE (action.lockable);

    MouseModifiers::ScopedOverride left (juce::ModifierKeys::leftButtonModifier);
    action.mouseDown (mouseAt (action, { 3, 3 }));
    EXPECT_EQ (window.clicks, 1); // clicked on the press
    EXPECT_TRUE (action.getToggleState()); // its pressed picture shows
    // The parent is rendered, so (15, 15) is the point (5, 5) of the button placed at (10, 10).
    EXPECT_TRUE (near (snapshot (parent, "action-pressed").getPixelAt (15, 15), onColour));

    action.mouseUp (mouseAt (action, { 3, 3 }));
    EXPECT_TRUE (action.getToggleState()); // still pressed after the release, for 80 ms
    EXPECT_TRUE (action.isTimerRunning());
    EXPECT_EQ (action.getTimerInterval(), 80);
    // Called by hand instead of waiting 80 ms. It puts the released picture back without another
    // click, as the unchanged count shows.
    action.timerCallback();
    EXPECT_FALSE (action.getToggleState());
    EXPECT_EQ (window.clicks, 1);
    EXPECT_TRUE (near (snapshot (parent, "action-released").getPixelAt (15, 15), offColour));
}

TEST (WexelButton, MenuButtonsAndLocks)
{
    WidgetProcessor p;

    struct Case
    {
        const char* what;
        bool bound, leftHanded;
        juce::ModifierKeys mods;
        bool menu, toggled;
    };
    const Case cases[] = {
        { "right click", true, false, juce::ModifierKeys::rightButtonModifier, true, false },
        { "Ctrl+left click", true, false, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, true, false },
        { "left, left-handed", true, true, juce::ModifierKeys::leftButtonModifier, true, false },
        { "right, left-handed", true, true, juce::ModifierKeys::rightButtonModifier, false, true },
        { "right click on an unlockable switch", false, false, juce::ModifierKeys::rightButtonModifier, false, false },
    };
    for (auto& c : cases)
    {
        SwitchFixture f (c.bound ? p.toggle : nullptr);
        // Lockable is cleared by hand, so the right press has no lock entries to offer. It must
        // neither open a menu nor toggle the switch.
        if (! c.bound)
            f.button.lockable = false;
        f.button.leftHanded = c.leftHanded;
        f.button.setToggleState (false, juce::dontSendNotification);

        MouseModifiers::ScopedOverride mods (c.mods);
        f.button.mouseDown (f.press (c.mods));
        // Closes a menu the press may have opened, so it does not stay up into the next row. The
        // contextMenu member keeps its items, and those are what is counted below.
        juce::PopupMenu::dismissAllActiveMenus();
        f.button.mouseUp (f.press (c.mods));

        EXPECT_EQ (f.button.contextMenu.getNumItems() > 0, c.menu) << c.what;
        EXPECT_EQ (f.button.getToggleState(), c.toggled) << c.what;
    }

    SwitchFixture f (p.toggle);
    f.button.setLocked (true);
    EXPECT_TRUE (f.button.locked);
    EXPECT_TRUE (f.button.lockIcon.isVisible());
    const auto image = snapshot (f.parent, "switch-locked");
    // With the padlock 2 pixels in from the corner, this is point (6, 7) of its 13 x 13 area, near
    // the middle.
    const auto lock = image.getPixelAt (f.button.getX() + 8, f.button.getY() + 9);
    EXPECT_GT (lock.getRed(), lock.getBlue() + 40) << lock.toString();
    f.button.setLocked (false);
    EXPECT_FALSE (f.button.locked || f.button.lockIcon.isVisible());

    // An unlockable switch told "unlocked" still counts as locked, with no padlock.
    WexelButton action;
    action.setLocked (false);
    // The randomiser passes over locked switches, so counting as locked keeps a switch without a
    // lock out of the draw.
    EXPECT_TRUE (action.locked);
    EXPECT_FALSE (action.lockIcon.isVisible());

    // A bound switch that offers no lock, placed and shown as the window places its own: it
    // counts as locked, and its picture stays uncovered in both states.
    SwitchFixture bound (p.toggle);
    // Has to follow the fixture's setup, which makes a switch with a parameter lockable.
    bound.button.lockable = false;
    bound.button.setLocked (true);
    bound.button.setImageScale (2);
    // Hiding and showing again gives a visibility change the chance to bring up the padlock, which
    // must not happen here.
    bound.button.setVisible (false);
    bound.button.setVisible (true);
    EXPECT_TRUE (bound.button.locked);

    for (bool on : { false, true })
    {
        bound.button.setToggleState (on, juce::dontSendNotification);
        EXPECT_FALSE (bound.button.lockIcon.isVisible()) << on;
        const auto shown = snapshot (bound.parent, juce::String ("switch-unlockable-") + (on ? "on" : "off"));
        // The same point where the padlock is sampled above, so a padlock drawn here would change
        // the colour.
        EXPECT_EQ (shown.getPixelAt (bound.button.getX() + 8, bound.button.getY() + 9), on ? onColour : offColour) << on;
    }
}
