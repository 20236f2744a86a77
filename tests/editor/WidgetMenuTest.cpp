// The widgets' context menus and the action messages their choices send; the combo box.
#include "editor/WidgetTestSupport.h"
#include "editor/widgets/WexelBox.h"
#include "editor/widgets/WexelButton.h"
#include "editor/widgets/WexelKnob.h"

using namespace quelvo::test;

namespace
{
/** One line per item: "id text", "---" for a separator, "> title" then the submenu indented;
    "(off)" marks a disabled item, "(tick)" a ticked one, "(icon)" one with a picture. */
juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    // The iterator is not recursive by default, so it visits this level only; submenus are reached
    // by the recursive call below, which adds two spaces of indent per level.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
        {
            // A separator carries no meaningful id or text, so it skips the rest of the loop and
            // never gets an "(off)", "(tick)" or "(icon)" mark.
            lines.add (indent + "---");
            continue;
        }

        juce::String line = indent + (item.subMenu != nullptr ? "> " + item.text : juce::String (item.itemID) + " " + item.text);
        if (! item.isEnabled)
            line << " (off)";
        if (item.isTicked)
            line << " (tick)";
        if (item.image != nullptr)
            line << " (icon)";
        lines.add (line);

        // A submenu that exists but is empty adds no lines here, so it appears as its title alone.
        if (item.subMenu != nullptr)
            lines.addArray (describe (*item.subMenu, indent + "  "));
    }
    return lines;
}

/** Runs the message loop until the box's stepping window and any pending step are over. */
void settle (wexel::WexelBox& box)
{
    // Both timers must have stopped: while either runs, a further step would count as part of the
    // same burst. ASSERT_TRUE leaves only this helper, so after a timeout the failure is recorded
    // and the calling test carries on.
    ASSERT_TRUE (quelvo::test::runMessageLoopUntil ([&box]
                                                    { return ! box.isTimerRunning (wexel::WexelBox::stepWindowTimer) && ! box.isTimerRunning (wexel::WexelBox::pendingStepTimer); }));
}

juce::StringArray lines (std::initializer_list<const char*> l)
{
    juce::StringArray a;
    for (auto* s : l)
        a.add (s);
    return a;
}
} // namespace

// Compares whole menus, so order, separators and ids are fixed along with the texts. The same knob
// is rebuilt many times, which also shows that a build replaces the old items rather than adding
// to them.
TEST (WidgetMenus, KnobMenus)
{
    WidgetProcessor p;
    wexel::WexelKnob bound, unbound;
    bound.setup (p.level, {}, 0, 0, 0);
    unbound.setup (nullptr, {}, 0, 0, 0);

    bound.buildContextMenu();
    EXPECT_EQ (describe (bound.contextMenu), lines ({ "8 Edit Value", "---", "> Parameter Lock", "  1 Lock (icon)", "  ---", "  3 Lock All", "  4 Unlock All" }));

    // Locking swaps the first entry from id 1 to id 2; the two "All" entries stay the same in both
    // states.
    bound.setLocked (true);
    bound.buildContextMenu();
    EXPECT_EQ (describe (bound.contextMenu), lines ({ "8 Edit Value", "---", "> Parameter Lock", "  2 Unlock (icon)", "  ---", "  3 Lock All", "  4 Unlock All" }));

    // Without a parameter there is nothing to edit or lock, so the menu has no items at all.
    unbound.buildContextMenu();
    EXPECT_EQ (unbound.contextMenu.getNumItems(), 0);

    // The learn states (nothing in the plug-in makes a widget learnable, but the library can).
    struct Case
    {
        int state;
        juce::StringArray learn;
    };
    // Each state has its own submenu: 0 offers id 5, 1 shows id 5 disabled next to id 6, 2 offers
    // id 7 with the controller number in its text. State 5 stands for a value outside those three
    // and gives an empty submenu.
    const Case cases[] = {
        { 0, lines ({ "  5 Learn..." }) },
        { 1, lines ({ "  5 Learning... (off)", "  6 Stop Learning" }) },
        { 2, lines ({ "  7 Remove CC(7)" }) },
        { 5, {} },
    };
    for (auto& c : cases)
    {
        bound.learnable = true;
        bound.learnState = c.state;
        bound.learnedController = 7;
        // The knob is still locked from the step above; without this the lock entry would read "2
        // Unlock" and no case would match.
        bound.setLocked (false);
        bound.buildContextMenu();

        // An empty submenu is shown disabled by JUCE.
        auto expected = lines ({ "8 Edit Value", "---", c.learn.isEmpty() ? "> MIDI Learn (off)" : "> MIDI Learn" });
        // The learn lines go between the title and the lock part. For state 2 the list runs "8
        // Edit Value", "---", "> MIDI Learn", "  7 Remove CC(7)", "---" and then the lock submenu.
        expected.addArray (c.learn);
        expected.addArray (lines ({ "---", "> Parameter Lock", "  1 Lock (icon)", "  ---", "  3 Lock All", "  4 Unlock All" }));
        EXPECT_EQ (describe (bound.contextMenu), expected) << "learn state " << c.state;
    }
}

// With locking as the only topic these menus are flat; once the widget is learnable, both topics
// become submenus, each followed by a separator. The knob differs: its lock entries sit in a
// submenu even when it is alone.
TEST (WidgetMenus, SwitchAndBoxMenus)
{
    WidgetProcessor p;
    wexel::WexelButton button, action;
    button.setup (p.toggle, {}, {}, 0, 0);
    action.setupAction ({}, {}, 0, 0, nullptr);

    button.buildContextMenu();
    EXPECT_EQ (describe (button.contextMenu), lines ({ "1 Lock (icon)", "---", "3 Lock All", "4 Unlock All" })); // flat
    button.setLocked (true);
    button.buildContextMenu();
    EXPECT_EQ (describe (button.contextMenu), lines ({ "2 Unlock (icon)", "---", "3 Lock All", "4 Unlock All" }));

    button.learnable = true;
    button.buildContextMenu();
    EXPECT_EQ (describe (button.contextMenu),
               lines ({ "> Parameter Lock", "  2 Unlock (icon)", "  ---", "  3 Lock All", "  4 Unlock All", "---", "> MIDI Learn", "  5 Learn...", "---" }));

    // A button set up as an action has no parameter and gets an empty menu, like the unbound knob.
    action.buildContextMenu();
    EXPECT_EQ (action.contextMenu.getNumItems(), 0);

    wexel::WexelBox box;
    box.setup (p.pitch);
    box.buildContextMenu();
    // The box numbers its entries differently: lock entries use 5 to 8 where the knob and the
    // switch use 1 to 4, and removing the controller is 11 instead of 7. Ids cannot be carried
    // from one widget to another.
    EXPECT_EQ (describe (box.contextMenu), lines ({ "5 Lock (icon)", "---", "7 Lock All", "8 Unlock All" }));
    box.learnable = true;
    box.learnState = 2;
    box.learnedController = 12;
    box.buildContextMenu();
    EXPECT_EQ (describe (box.contextMenu),
               lines ({ "> Parameter Lock", "  5 Lock (icon)", "  ---", "  7 Lock All", "  8 Unlock All", "---", "> MIDI Learn", "  11 Remove CC(12)", "---" }));
}

TEST (WidgetMenus, PadlockIconsTakeTheTextColour)
{
    WidgetProcessor p;
    // Declared before the knob so that it is destroyed after it, even when one of the assertions
    // below leaves the test early.
    wexel::WexelLookAndFeel laf;
    wexel::WexelKnob knob;
    knob.setLookAndFeel (&laf);
    knob.setup (p.level, {}, 0, 0, 0);
    // Set before the build, because that is when the menu item receives its picture.
    knob.setColour (juce::Label::textColourId, juce::Colour (0xff00c000));
    knob.buildContextMenu();

    const juce::PopupMenu* lock = nullptr;
    // Keeps the last submenu found; this knob is not learnable, so the lock submenu is the only
    // one. The pointer refers to an item inside contextMenu and would not survive another build.
    for (juce::PopupMenu::MenuItemIterator it (knob.contextMenu); it.next();)
        if (it.getItem().subMenu != nullptr)
            lock = it.getItem().subMenu.get();
    ASSERT_NE (lock, nullptr);

    juce::PopupMenu::MenuItemIterator it (*lock);
    // getItem() is valid only after next() has returned true. The first entry is the lock item,
    // the one with the padlock.
    ASSERT_TRUE (it.next());
    ASSERT_NE (it.getItem().image, nullptr);

    const auto image = paintInto (32, 32, juce::Colours::white, "padlock-open-icon", [&] (juce::Graphics& g)
                                  { it.getItem().image->drawWithin (g, { 0, 0, 32, 32 }, juce::RectanglePlacement::centred, 1.0f); });
    int green = 0, dark = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // White has equal green and red and never counts. The text colour has green 192 and
            // red 0, and an edge pixel half covered by it is about 223 against 127, a difference
            // of 96, so smoothed edges count too.
            green += c.getGreen() > c.getRed() + 80 ? 1 : 0;
            // The text colour's brightness is about 0.75, well above the limit, so only black or
            // nearly black pixels are caught.
            dark += c.getBrightness() < 0.2f ? 1 : 0;
        }
    EXPECT_GT (green, 60); // drawn in the widget's own text colour
    EXPECT_EQ (dark, 0); // no black left
    knob.setLookAndFeel (nullptr);
}

// Feeds each id straight to handleContextMenuResult, so no popup has to be shown and ids that the
// current menu would not offer can be tried as well.
TEST (WidgetMenus, ChoicesSendTheirMessages)
{
    WidgetProcessor p;

    struct Case
    {
        const char* widget;
        int id;
        const char* message;
    };
    // The same id can mean different things: 1 sends "LockParameterUpdate" from the knob but
    // "LockRandomUpdate" from the box, whose parameter lock starts at 5. A null message means that
    // nothing may be sent.
    const Case cases[] = {
        { "knob", 1, "LockParameterUpdate" },
        { "knob", 2, "LockParameterUpdate" },
        { "knob", 3, "LockParameterAll" },
        { "knob", 4, "unLockParameterAll" },
        { "knob", 5, "midiLearning" },
        { "knob", 6, "midiLearnCancel" },
        { "knob", 7, "removeMidiLearned" },
        { "knob", 8, nullptr }, // opens the edit bubble, sends nothing
        { "knob", 99, nullptr },
        { "switch", 1, "LockParameterUpdate" },
        { "switch", 2, "LockParameterUpdate" },
        { "switch", 3, "LockParameterAll" },
        { "switch", 4, "unLockParameterAll" },
        { "switch", 6, "midiLearnCancel" },
        { "switch", 8, nullptr },
        { "box", 1, "LockRandomUpdate" },
        { "box", 2, "LockRandomUpdate" },
        { "box", 3, "LockRandomAll" },
        { "box", 4, "unLockRandomAll" },
        { "box", 5, "LockParameterUpdate" },
        { "box", 6, "LockParameterUpdate" },
        { "box", 7, "LockParameterAll" },
        { "box", 8, "unLockParameterAll" },
        { "box", 9, "midiLearning" },
        { "box", 10, "midiLearnCancel" },
        { "box", 11, "removeMidiLearned" },
        { "box", 12, nullptr },
    };

    for (auto& c : cases)
    {
        // New widgets for every case, so a lock or learn state left by one id cannot affect the
        // next.
        wexel::WexelKnob knob;
        wexel::WexelButton button;
        wexel::WexelBox box;
        knob.setup (p.level, {}, 0, 0, 0);
        button.setup (p.toggle, {}, {}, 0, 0);
        box.setup (p.pitch);

        MessageRecorder recorder;
        const juce::String kind (c.widget);
        // The casts give the branches of the conditional a common type; the three widget classes
        // are otherwise unrelated to the operator.
        wexel::WidgetBase& widget = kind == "knob" ? (wexel::WidgetBase&) knob : kind == "switch" ? (wexel::WidgetBase&) button
                                                                                                  : (wexel::WidgetBase&) box;
        juce::ActionBroadcaster& sender = kind == "knob" ? (juce::ActionBroadcaster&) knob : kind == "switch" ? (juce::ActionBroadcaster&) button
                                                                                                              : (juce::ActionBroadcaster&) box;
        sender.addActionListener (&recorder);

        widget.learnState = 1;
        widget.handleContextMenuResult (c.id);
        // ActionBroadcaster posts its messages, so the recorder stays empty until the message loop
        // has run.
        quelvo::test::runMessageLoopUntil (quelvo::test::pendingDelivered); // the message, if one was sent

        // The whole list is compared, so a message sent twice fails just like a wrong one.
        EXPECT_EQ (recorder.messages, c.message != nullptr ? lines ({ c.message }) : juce::StringArray()) << c.widget << " id " << c.id;
        // The recorder is declared after the widgets and destroyed before them, so it has to be
        // taken off the broadcaster first.
        sender.removeActionListener (&recorder);
    }
}

// The steps build on one another: each starts from the flags the previous one left, so their order
// matters.
TEST (WidgetMenus, ChoicesChangeOnlyTheirOwnFlags)
{
    WidgetProcessor p;
    wexel::WexelKnob knob;
    knob.setup (p.level, {}, 0, 0, 0);

    knob.handleContextMenuResult (1);
    EXPECT_TRUE (knob.locked && knob.randomLocked);
    knob.handleContextMenuResult (4); // "Unlock All": the listener acts, not the sender
    EXPECT_TRUE (knob.locked);
    knob.handleContextMenuResult (2);
    EXPECT_FALSE (knob.locked || knob.randomLocked);
    // Id 3 is tried while unlocked and id 4 while locked, because only then would a change to the
    // knob's own flag be visible.
    knob.handleContextMenuResult (3);
    EXPECT_FALSE (knob.locked);

    knob.handleContextMenuResult (5);
    EXPECT_EQ (knob.learnState, 1);
    knob.handleContextMenuResult (6);
    EXPECT_EQ (knob.learnState, 0);
    // Set by hand, as no controller is learned in this test; id 7 then has to clear the state and
    // raise removeLearnedRequested.
    knob.learnState = 2;
    knob.handleContextMenuResult (7);
    EXPECT_EQ (knob.learnState, 0);
    EXPECT_TRUE (knob.removeLearnedRequested);

    wexel::WexelBox box;
    box.setup (p.pitch);
    // On the box, ids 1 and 2 touch randomLocked alone, while the parameter lock with id 5 sets
    // both flags.
    box.handleContextMenuResult (1);
    EXPECT_TRUE (box.randomLocked);
    EXPECT_FALSE (box.locked);
    box.handleContextMenuResult (2);
    EXPECT_FALSE (box.randomLocked);
    box.handleContextMenuResult (5);
    EXPECT_TRUE (box.locked && box.randomLocked);
}

TEST (WidgetMenus, KnobEntryMessage)
{
    WidgetProcessor p;
    wexel::WexelKnob knob;
    knob.setup (p.level, {}, 0, 0, 0);
    MessageRecorder recorder;
    knob.addActionListener (&recorder);
    // Two entries with no exit between them: each one sends its own message.
    knob.mouseEnter (mouseAt (knob, { 1, 1 }));
    knob.mouseEnter (mouseAt (knob, { 1, 1 }));
    quelvo::test::runMessageLoopUntil ([&recorder]
                                       { return recorder.messages.size() >= 2; });
    EXPECT_EQ (recorder.messages, lines ({ "WexelKnobName", "WexelKnobName" }));
    knob.removeActionListener (&recorder);
}

TEST (WexelBox, StepsWrapAndBurstsMoveOne)
{
    WidgetProcessor p;
    wexel::WexelBox box;
    box.setup (p.pitch);
    box.setSize (150, 24);
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (1), "Normal");
    // The parameter starts at 0.5, the middle of three choices, which is index 1; item ids are one
    // higher than indices, hence 2.
    EXPECT_EQ (box.getSelectedId(), 2); // the parameter's choice

    box.showNext();
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    settle (box);
    box.showNext(); // wraps to the first
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    settle (box);
    box.showPrevious(); // and back round to the last
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
    settle (box);

    // A burst: the first click selects at once, the rest only move the pending choice.
    box.showNext();
    box.showNext();
    box.showNext();
    // From index 2 the first step wraps to 0 at once. The two further clicks add a single step
    // when the box settles, giving 1; three full steps would have ended at 2.
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    settle (box);
    EXPECT_EQ (box.getSelectedItemIndex(), 1);

    // The last item is skipped when asked.
    box.skipLastItem = true;
    settle (box);
    // With the last item skipped only 0 and 1 are reachable, so next goes from 1 to 0 and previous
    // from 0 back to 1. Without the flag both would land on 2.
    box.setSelectedItemIndex (1, juce::dontSendNotification);
    box.showNext();
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    settle (box);
    box.showPrevious();
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
}

TEST (WexelBox, ZonesAndRefresh)
{
    WidgetProcessor p;
    wexel::WexelBox box;
    box.setup (p.pitch);
    box.setSize (100, 24);
    box.arrowMode = true;
    wexel::MouseModifiers::ScopedOverride left (juce::ModifierKeys::leftButtonModifier);

    // The box is 100 wide, so halves meet at 50: x = 30 steps back from 1 to 0 and x = 70 steps
    // forward again.
    box.mouseDown (mouseAt (box, { 30, 10 }));
    EXPECT_EQ (box.getSelectedItemIndex(), 0); // left half: previous
    settle (box);
    box.mouseDown (mouseAt (box, { 70, 10 }));
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    settle (box);

    // Each fifth is 20 wide: 85 falls in the last one, from 80 to 100, and 20, on the border of
    // the first, still steps back.
    box.fiveZoneMode = true;
    box.mouseDown (mouseAt (box, { 85, 10 }));
    EXPECT_EQ (box.getSelectedItemIndex(), 2); // right fifth: next
    settle (box);
    box.mouseDown (mouseAt (box, { 20, 10 }));
    EXPECT_EQ (box.getSelectedItemIndex(), 1); // left fifth: previous

    // The refresh leaves the box alone while the user has just used it.
    p.pitch->setValueNotifyingHost (0.0f);
    // There is no settle after the last click on purpose: userTimer must still be running for the
    // refresh to be held off. Once it has stopped, the same call takes over the parameter's 0.
    box.updateFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_TRUE (quelvo::test::runMessageLoopUntil ([&box]
                                                    { return ! box.isTimerRunning (wexel::WexelBox::userTimer); }));
    box.updateFromParameter();
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
}
