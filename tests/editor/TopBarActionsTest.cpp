// The top bar's actions: the links menu, the randomiser and the "Notifications" button.
#include "editor/TopBarActions.h"
#include "editor/WidgetTestSupport.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/DesktopServices.h"
#include "foundation/SettingsKeys.h"
#include "news/NotificationWindow.h"
#include "news/PluginNotifications.h"
#include "support/TestHelpers.h"
#include <unistd.h>

namespace
{
TEST (TopBarActionsTest, TheLinksMenuOpensTheMakersBuiltInPages)
{
    juce::StringArray launched;
    // Records the addresses instead of opening a browser. The lambda refers to a local list, so
    // the launcher is cleared again at the end of the test.
    wexel::setUriLauncher ([&launched] (const juce::String& uri)
                           { launched.add (uri); return true; });

    juce::PopupMenu menu;
    // An entry put in beforehand shows that filling the menu replaces its content: if it stayed,
    // the first row would not match.
    menu.addItem ("left over from before", [] {});
    TopBarActions::fillLinksMenu (menu);

    const struct
    {
        const char* text;
        const char* address; // none: a separator
    } expected[] = {
        { "www.nemrith.com", "https://www.nemrith.com" },
        { "", nullptr },
        { "Join our Discord server", "https://discord.gg/nemrith" },
        { "Follow us on Instagram", "https://www.instagram.com/nemrith/" },
        { "Follow us on Bluesky", "https://bsky.app/profile/nemrith.com" },
        { "Follow us on Facebook", "https://www.facebook.com/nemrith" },
        { "Watch us on Youtube", "https://www.youtube.com/@nemrith" },
    };

    size_t index = 0;

    // The index moves on in the loop header, so the separator's "continue" still counts its row.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++index)
    {
        // Stops before the table is read past its end, which is how a menu with too many rows is
        // caught. The count after the loop catches one with too few.
        ASSERT_LT (index, std::size (expected));
        const auto& item = it.getItem();
        const auto& e = expected[index];
        SCOPED_TRACE (e.text);

        if (e.address == nullptr)
        {
            EXPECT_TRUE (item.isSeparator);
            continue;
        }

        EXPECT_EQ (item.text, e.text);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_NE (item.image, nullptr);
        ASSERT_TRUE (item.action != nullptr);

        // Emptied for each item, so the comparison proves that its action launched exactly one
        // address.
        launched.clear();
        item.action();
        EXPECT_EQ (launched, juce::StringArray (e.address));
    }

    EXPECT_EQ (index, std::size (expected));
    wexel::setUriLauncher ({});
}

//==============================================================================
/** Knobs and switches bound to a processor's parameters, with a listener that writes them as
    the window does: a knob's value when its slider reports it, a switch's state on its click. */
struct Controls : juce::Slider::Listener
    , juce::Button::Listener
{
    Controls()
    {
        // A blank strip of 129 square frames, 10 pixels each, stacked vertically to match the
        // frame count given to the knobs. The tests look at values, not at the drawing.
        const juce::Image strip (juce::Image::ARGB, 10, 10 * 129, true);
        const juce::Image picture (juce::Image::ARGB, 10, 10, true);

        // The order fixes the indices the tests use: 0 is drive, 1 mono, 2 stereo and 3 wet. The
        // list type is spelled out so that the parameters convert to their common base.
        for (juce::RangedAudioParameter* p : std::initializer_list<juce::RangedAudioParameter*> { processor.drive, processor.mono, processor.stereo, processor.wet })
        {
            auto* knob = ownedKnobs.add (std::make_unique<wexel::WexelKnob>());
            knob->setup (p, strip, 129, 0, 0);
            knob->addListener (this);
            knobs.add (knob);
        }

        // Here 0 is bypass, 1 dynamic, 2 howl and 3 chain 1.
        for (juce::RangedAudioParameter* p : std::initializer_list<juce::RangedAudioParameter*> { processor.bypass, processor.dynamic, processor.howl, processor.chain1 })
        {
            auto* button = ownedSwitches.add (std::make_unique<wexel::WexelButton>());
            button->setup (p, picture, picture, 0, 0);
            // Set before the unlocking below, which has no effect on a switch that is not
            // lockable.
            button->lockable = p != static_cast<juce::RangedAudioParameter*> (processor.bypass);
            button->setLocked (false); // "Bypass" offers no lock, so it stays locked
            button->addListener (this);
            switches.add (button);
        }
    }

    void sliderValueChanged (juce::Slider* slider) override
    {
        // The cast holds because this listener is added to no other kind of slider.
        auto* knob = static_cast<wexel::WexelKnob*> (slider);
        // Passes the slider's value on unscaled, so the knobs here have to run over the
        // parameter's normalised range of 0 to 1.
        wexel::ParameterGesture (knob->parameter).setAsCompleteGesture ((float) slider->getValue());
    }

    void buttonClicked (juce::Button* button) override
    {
        // Counts each click that reaches the listener, which lets the tests tell a switch that was
        // left alone from one set to the state it already had.
        ++clicks;
        auto* s = static_cast<wexel::WexelButton*> (button);
        wexel::ParameterGesture (s->parameter).setAsCompleteGesture (button->getToggleState() ? 1.0f : 0.0f);
    }

    /** What the window's refresh does every 55 ms: every control re-reads its parameter. */
    void refresh()
    {
        // Neither loop may act as user input. The switches are set without notification, so a
        // refresh adds no clicks and writes nothing back.
        for (auto* k : knobs)
            k->updateFromParameter();

        for (auto* s : switches)
            s->setToggleState (s->parameter->getValue() >= 0.5f, juce::dontSendNotification);
    }

    // Declared first and so destroyed last, because the controls below stay bound to its
    // parameters.
    QuelvoAudioProcessor processor;
    juce::OwnedArray<wexel::WexelKnob> ownedKnobs;
    juce::OwnedArray<wexel::WexelButton> ownedSwitches;
    // Plain views of the owned controls, in the form the randomiser takes. They do not keep
    // anything alive.
    juce::Array<wexel::WexelKnob*> knobs;
    juce::Array<wexel::WexelButton*> switches;
    int clicks = 0;
};

TEST (TopBarActionsTest, TheRandomiserWritesHundredthsToUnlockedControlsAndTheRefreshKeepsThem)
{
    Controls c;
    const auto bypassBefore = c.processor.bypass->getValue();

    for (int seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE (seed);
        // Two generators with the same seed: the randomiser uses one, and the twin replays its
        // draws to predict each value.
        juce::Random random (seed), twin (seed);
        c.knobs[2]->randomLocked = true; // "Stereo"
        c.switches[3]->setLocked (true); // "Chain 1"
        const auto stereoBefore = c.processor.stereo->getValue();
        const auto chainBefore = c.processor.chain1->getValue();

        TopBarActions::randomiseControls (c.knobs, c.switches, random);

        // Written before any message is delivered, so the refresh reads the new values back.
        c.refresh();

        // The twin has to draw in the randomiser's order: the unlocked knobs first, then the
        // unlocked switches. Knob 2 is locked and takes no draw; including it would shift all
        // later predictions.
        for (int i : { 0, 1, 3 })
        {
            // Rounds down to hundredths, so a draw of 0.4567 becomes 0.45. A draw is always below
            // 1, which makes 0.99 the highest value.
            const auto expected = std::floor (twin.nextFloat() * 100.0f) / 100.0f;
            EXPECT_FLOAT_EQ (c.knobs[i]->parameter->getValue(), expected) << i;
            // The knob is read after the refresh, so this shows that the parameter and the control
            // agree. The tolerance covers the step from float to double.
            EXPECT_NEAR (c.knobs[i]->getValue(), expected, 1.0e-6) << i;
            EXPECT_LE (expected, 0.99f);
        }

        // Switch 3 is locked by this test and switch 0 cannot be unlocked, so only these two are
        // drawn for.
        for (int i : { 1, 2 })
            EXPECT_EQ (c.switches[i]->parameter->getValue(), twin.nextBool() ? 1.0f : 0.0f) << i;

        // The same number of draws from both: the randomiser took one per unlocked control.
        EXPECT_EQ (random.nextInt(), twin.nextInt());
        EXPECT_EQ (c.processor.stereo->getValue(), stereoBefore);
        EXPECT_EQ (c.processor.chain1->getValue(), chainBefore);
        EXPECT_EQ (c.processor.bypass->getValue(), bypassBefore);
    }
}

TEST (TopBarActionsTest, WithEverythingLockedTheRandomiserChangesAndDrawsNothing)
{
    Controls c;

    for (auto* k : c.knobs)
        k->randomLocked = true;

    for (auto* s : c.switches)
        s->setLocked (true);

    juce::Array<float> before;

    // Covers all the processor's parameters, including those without a control here, so a stray
    // write elsewhere is noticed too.
    for (auto* p : c.processor.getParameters())
        before.add (p->getValue());

    juce::Random random (7), twin (7);
    TopBarActions::randomiseControls (c.knobs, c.switches, random);

    // Equal next numbers from equal seeds mean that the randomiser took no draw, not even one it
    // threw away for a locked control.
    EXPECT_EQ (random.nextInt(), twin.nextInt());
    EXPECT_EQ (c.clicks, 0);

    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (c.processor.getParameters()[i]->getValue(), before[i]) << i;
}

TEST (TopBarActionsTest, ASwitchAlreadyInTheDrawnStateSendsNoClick)
{
    Controls c;
    juce::Array<wexel::WexelButton*> one { c.switches[1] };
    // With no knobs to serve, the randomiser's first draw goes to the switch, which is the draw
    // the twin makes below.
    const juce::Array<wexel::WexelKnob*> none;

    for (int seed = 1; seed <= 10; ++seed)
    {
        juce::Random twin (seed);
        const bool drawn = twin.nextBool();
        // Control and parameter are both put in the state about to be drawn, without a click, so a
        // click counted later can come only from the randomiser.
        c.switches[1]->setToggleState (drawn, juce::dontSendNotification);
        c.processor.dynamic->setValueNotifyingHost (drawn ? 1.0f : 0.0f);
        c.clicks = 0;

        juce::Random random (seed);
        TopBarActions::randomiseControls (none, one, random);
        EXPECT_EQ (c.clicks, 0) << seed;
    }
}

//==============================================================================
class NotificationsButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        quelvo::test::wipeMakerFolder();
        // The process id in the name keeps test runs at the same time out of each other's folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvo-button-" + juce::String ((int) getpid()), "", false);
        folder.createDirectory();
        window.setBounds (0, 0, 633, 680);
        window.setAnchor (556, 18);
        badge.setBounds (549, 12, 30, 30);
        // Starts as a full-sized badge with a number, so the tests can tell a cleared badge from
        // an untouched one.
        badge.number = 1;
        setNotificationsOption (true);
    }

    void TearDown() override
    {
        setNotificationsOption (true);
        folder.deleteRecursively();
        quelvo::test::wipeMakerFolder();
    }

    /** A fetcher that has read a cache holding the document, or no cache at all. */
    std::unique_ptr<wexel::PluginNotifications> fetcherWith (const juce::String& document)
    {
        wexel::NewsService service;
        service.endpoint = {};
        service.cacheFile = folder.getChildFile ("Quelvo.qvn");

        // With an empty document no file is written. The folder is new for each test, so the
        // fetcher then finds no cache.
        if (document.isNotEmpty())
            service.cacheFile.replaceWithText (document);

        auto fetcher = std::make_unique<wexel::PluginNotifications> ("quelvo1", service);
        // The tests read the unseen flag straight after this, so the cached notice has to be taken
        // in before the call returns.
        fetcher->checkForNews();
        return fetcher;
    }

    static void setNotificationsOption (bool on)
    {
        // Uses a settings object of its own and goes through the file, so the fixture's object
        // keeps what it loaded earlier. The test with the option off depends on that difference.
        GlobalSettings s;
        s.loadSharedSettings();
        s.setSharedInt (SettingsKeys::notifications, on ? 1 : 0);
        s.saveSharedSettings();
    }

    // The row is used without a check, so tests assert the number of rows before they ask for a
    // text.
    juce::String rowText (int row) const { return window.list.getRow (row)->content.getText(); }

    juce::File folder;
    GlobalSettings settings;
    wexel::NotificationWindow window;
    wexel::WexelTopNotificationAmount badge;
};

TEST_F (NotificationsButtonTest, ShowsTheNoticesAndClearsBadgeAndFlag)
{
    auto fetcher = fetcherWith ("<NemrithNewsMessage version=\"2.0\" typ=\"update\"/>");
    ASSERT_TRUE (fetcher->hasUnseen());
    // A row from an earlier showing. Finding a single row afterwards proves that the list is
    // rebuilt and not added to.
    window.addNotification ("stale", "row", "#", "news");

    TopBarActions::showNotifications (window, badge, settings, *fetcher);

    ASSERT_EQ (window.list.getNumRows(), 1);
    EXPECT_EQ (rowText (0), "New Version Available: v.2.0\nLog in to your account to download the new version.\n");
    EXPECT_EQ (window.list.getRow (0)->link, "https://www.nemrith.com/account/?source=pni");
    EXPECT_STREQ (window.list.getRow (0)->iconName, "download_svg");
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (badge.number, 0);
    // Clearing the number also shrinks the badge from 30 by 30 to 11 by 16, with its top left
    // corner staying where it was.
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (549, 12, 11, 16));
    EXPECT_FALSE (fetcher->hasUnseen());
}

TEST_F (NotificationsButtonTest, WithoutANoticeItShowsTheNoNewsEntry)
{
    auto fetcher = fetcherWith ({});
    TopBarActions::showNotifications (window, badge, settings, *fetcher);

    ASSERT_EQ (window.list.getNumRows(), 1);
    EXPECT_EQ (rowText (0), "No news\nQuelvo is up to date.\n");
    EXPECT_FALSE (window.list.getRow (0)->hasLink());
    EXPECT_EQ (badge.number, 0);
    EXPECT_TRUE (window.isVisible());
}

TEST_F (NotificationsButtonTest, WithTheOptionOffItShowsTheOffEntryAndLeavesBadgeAndFlag)
{
    auto fetcher = fetcherWith ("<NemrithNewsMessage version=\"2.0\" typ=\"update\"/>");
    ASSERT_TRUE (fetcher->hasUnseen());

    // The option is read from the file when the button is pressed, not when the settings
    // object was made.
    settings.loadSharedSettings();
    // The fixture's object has just loaded the option as on, and this turns it off only in the
    // file. The "off" entry can then appear only if the button reads the file again.
    setNotificationsOption (false);

    TopBarActions::showNotifications (window, badge, settings, *fetcher);

    ASSERT_EQ (window.list.getNumRows(), 1);
    EXPECT_EQ (rowText (0), "Notifications are off\nSwitch them on in the options menu to hear of new versions.\n");
    EXPECT_STREQ (window.list.getRow (0)->iconName, "mehblank_svg");
    EXPECT_TRUE (window.isVisible());
    // The notice itself was not shown, so it must still count as unseen, and the badge keeps both
    // its number and its full size.
    EXPECT_EQ (badge.number, 1);
    EXPECT_EQ (badge.getWidth(), 30);
    EXPECT_TRUE (fetcher->hasUnseen());
}
} // namespace
