// The editor and its main window: layout, sizes, refresh, binding, locks and clicks.
#include "editor/QuelvoPluginWindow.h"
#include "editor/QuelvoProcessorEditor.h"
#include "editor/WidgetTestSupport.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SettingsKeys.h"
#include "support/ProcessorProbe.h"
#include "support/TestHelpers.h"

#include <thread>

using namespace quelvo::test;
namespace layout = WindowLayout;

namespace
{
// Gives each test a processor at scale 1.0 with an open editor, and a direct pointer to the window
// inside it. Tests that need another starting state replace the editor themselves.
class PluginWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<QuelvoAudioProcessor>();
        // Set before the editor is made, because the editor takes its size from the scale in its
        // constructor. Coordinates and sizes in the tests count on 1.0.
        processor->guiScale = 1.0;
        editor = std::make_unique<QuelvoProcessorEditor> (*processor);
        window = editor->getWindow();
    }

    // The editor holds a reference to the processor, so it has to go first.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // Finds a parameter by the name a host sees. An unknown name throws instead of returning null,
    // so a misspelling fails the test with that name as its message.
    juce::RangedAudioParameter& param (const char* name)
    {
        for (auto* p : processor->getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p); r != nullptr && r->getName (50) == name)
                return *r;
        throw std::runtime_error (name);
    }

    // Sends a press without a release, which is all that strikes and the triple click need. The
    // position is in the window's design units, whatever the scale.
    void click (int x, int y) { window->mouseDown (mouseAt (*window, { (float) x, (float) y })); }

    std::unique_ptr<QuelvoAudioProcessor> processor;
    std::unique_ptr<QuelvoProcessorEditor> editor;
    // Owned by the editor. It dangles once the editor is reset or replaced, so a test that does
    // this must fetch it again or go through editor->getWindow().
    QuelvoPluginWindow* window = nullptr;
};

// One row of the hand-written layout. It holds a function that finds the component, not a pointer,
// because the table outlives the windows it is used on.
struct Expected
{
    const char* what;
    std::function<juce::Component&(QuelvoPluginWindow&)> component;
    // Relative to the component's parent and unscaled, so the same numbers hold at every scale.
    juce::Rectangle<int> bounds;
};

using W = QuelvoPluginWindow;
juce::Component& knobOf (W& w, layout::Control c) { return w.knob (c); }
juce::Component& switchOf (W& w, layout::Control c) { return w.switchOf (c); }

// Every child's place in design units, written out by hand rather than read from WindowLayout,
// so that a slip in the layout tables shows here.
const std::vector<Expected>& expectedLayout()
{
    // Built once and shared. The functions capture nothing and take the window as an argument, so
    // the table holds for a window made later.
    static const std::vector<Expected> table = {
        { "background", [] (W& w) -> juce::Component&
          { return w.backgroundImage; },
          { 0, 0, 633, 680 } },
        { "product name", [] (W& w) -> juce::Component&
          { return w.productNameLabel; },
          { 39, 1, 150, 50 } },
        { "logo strip", [] (W& w) -> juce::Component&
          { return w.logoStrip; },
          { 0, 0, 185, 46 } },
        { "preset panel", [] (W& w) -> juce::Component&
          { return w.presetPanel; },
          { 199, 11, 300, 29 } },
        { "button panel", [] (W& w) -> juce::Component&
          { return w.buttonPanel; },
          { 532, 11, 92, 29 } },
        { "preset browser", [] (W& w) -> juce::Component&
          { return w.presetBrowser; },
          { 222, 12, 180, 25 } },
        { "prev", [] (W& w) -> juce::Component&
          { return w.topBarButtons[0]; },
          { 201, 12, 21, 12 } },
        { "next", [] (W& w) -> juce::Component&
          { return w.topBarButtons[1]; },
          { 201, 26, 21, 12 } },
        { "save", [] (W& w) -> juce::Component&
          { return w.topBarButtons[2]; },
          { 403, 12, 31, 25 } },
        { "delete", [] (W& w) -> juce::Component&
          { return w.topBarButtons[3]; },
          { 435, 12, 31, 25 } },
        { "random", [] (W& w) -> juce::Component&
          { return w.topBarButtons[4]; },
          { 467, 12, 31, 25 } },
        { "notifications", [] (W& w) -> juce::Component&
          { return w.topBarButtons[5]; },
          { 537, 15, 20, 20 } },
        { "options", [] (W& w) -> juce::Component&
          { return w.topBarButtons[6]; },
          { 567, 15, 20, 20 } },
        { "bypass", [] (W& w) -> juce::Component&
          { return w.bypassButton; },
          { 597, 15, 20, 20 } },
        { "vertical separator", [] (W& w) -> juce::Component&
          { return w.verticalSeparator; },
          { 431, 489, 2, 187 } },
        { "horizontal separator", [] (W& w) -> juce::Component&
          { return w.horizontalSeparator; },
          { 431, 250, 198, 2 } },
        { "picture", [] (W& w) -> juce::Component&
          { return w.picture; },
          { 4, 50, 423, 435 } },
        { "loading bar", [] (W& w) -> juce::Component&
          { return w.loadingProgress; },
          { 445, 235, 169, 8 } },
        { "Drive", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::drive); },
          { 20, 569, 94, 94 } },
        { "drive level", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::driveLevel); },
          { 55, 535, 23, 23 } },
        { "Mono", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::mono); },
          { 122, 569, 94, 94 } },
        { "Stereo", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::stereo); },
          { 224, 569, 94, 94 } },
        { "Resonate", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::resonate); },
          { 326, 569, 94, 94 } },
        { "Mono Enable", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::monoEnable); },
          { 148, 527, 40, 44 } },
        { "Stereo Enable", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::stereoEnable); },
          { 250, 527, 40, 44 } },
        { "Resonate Enable", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::resonateEnable); },
          { 352, 527, 40, 44 } },
        { "Dry", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::dry); },
          { 440, 569, 94, 94 } },
        { "Wet", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::wet); },
          { 535, 569, 94, 94 } },
        { "Soft Clip", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::softClip); },
          { 561, 527, 40, 44 } },
        { "Chain 1", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::chain1); },
          { 110, 55, 36, 42 } },
        { "Chain 2", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::chain2); },
          { 200, 55, 36, 42 } },
        { "Pillow", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::pillow); },
          { 290, 55, 36, 42 } },
        { "Dynamic", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::dynamic); },
          { 464, 106, 39, 22 } },
        { "Pitch", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::pitch); },
          { 546, 106, 53, 22 } },
        { "Modulation", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::modulation); },
          { 456, 156, 58, 58 } },
        { "Howl", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::howl); },
          { 554, 176, 39, 22 } },
        { "Trip Speed", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::tripSpeed); },
          { 440, 309, 87, 87 } },
        { "Trip Spread", [] (W& w) -> juce::Component&
          { return knobOf (w, layout::tripSpread); },
          { 536, 309, 87, 87 } },
        { "Trip Sync", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::tripSync); },
          { 440, 294, 20, 20 } },
        { "Trip Enable", [] (W& w) -> juce::Component&
          { return switchOf (w, layout::tripEnable); },
          { 542, 262, 20, 20 } },
        { "PERFORMANCE plate", [] (W& w) -> juce::Component&
          { return w.captionPlates[0]; },
          { 474, 58, 120, 25 } },
        { "TRIP plate", [] (W& w) -> juce::Component&
          { return w.captionPlates[1]; },
          { 492, 260, 80, 25 } },
        { "MIXER plate", [] (W& w) -> juce::Component&
          { return w.captionPlates[2]; },
          { 184, 496, 70, 25 } },
        { "MASTER plate", [] (W& w) -> juce::Component&
          { return w.captionPlates[3]; },
          { 492, 496, 70, 25 } },
    };
    return table;
}

// Captions are matched by their index in an array, so the text is part of what is checked and not
// just a label for failures.
struct CaptionExpected
{
    const char* text;
    juce::Rectangle<int> bounds;
};

// The captions, array by array, in the order they are made.
const CaptionExpected sectionCaptions[] = { { "PERFORMANCE", { 474, 58, 120, 24 } }, { "TRIP", { 492, 260, 60, 24 } }, { "MIXER", { 184, 496, 70, 24 } }, { "MASTER", { 492, 496, 70, 24 } } };
// These captions reach 10 units past their control on both sides and start 4 below it. For DYNAMIC
// the switch is at x 464 with width 39, which gives 464 - 10 = 454 and 39 + 20 = 59, and y 106 +
// 22 + 4 = 132.
const CaptionExpected controlCaptions[] = { { "DYNAMIC", { 454, 132, 59, 12 } }, { "PITCH", { 536, 132, 73, 12 } }, { "HOWL", { 544, 202, 59, 12 } } };
// The order matters beyond this table: the caption test below uses 2 to 4 as Pitch LO, OFF and HI,
// and 5 and 6 as Howl OFF and ON.
const CaptionExpected stateCaptions[] = { { "LO", { 454, 95, 25, 12 } }, { "HI", { 488, 95, 25, 12 } }, { "LO", { 536, 95, 25, 12 } }, { "OFF", { 558, 95, 30, 12 } }, { "HI", { 582, 95, 25, 12 } }, { "OFF", { 544, 165, 25, 12 } }, { "ON", { 578, 165, 25, 12 } } };
// The large knobs' captions are 10 units wider on both sides and start 4 units above the knob's
// bottom edge: 569 + 94 - 4 = 659. The others are 15 wider and start at the edge: MODULATION at
// 456 - 15 = 441 and 156 + 58 = 214. Pitch has its caption among the control captions.
const CaptionExpected knobCaptions[] = { { "DRIVE", { 10, 659, 114, 12 } }, { "MONO", { 112, 659, 114, 12 } }, { "STEREO", { 214, 659, 114, 12 } }, { "RESONATE", { 316, 659, 114, 12 } }, { "DRY", { 430, 659, 114, 12 } }, { "WET", { 525, 659, 114, 12 } }, { "MODULATION", { 441, 214, 88, 12 } }, { "SPEED", { 425, 396, 117, 12 } }, { "SPREAD", { 521, 396, 117, 12 } } };

// Compares a caption array with its table by index. The array length is deduced, so adding a row
// to the table also changes the count that is expected.
template <size_t N>
void expectCaptions (const juce::OwnedArray<WexelLabel>& labels, const CaptionExpected (&expected)[N], juce::Component& editor, double scale)
{
    // Fatal for this function, so that the loop does not index past the labels, where an
    // OwnedArray returns null.
    ASSERT_EQ ((size_t) labels.size(), N);
    for (size_t i = 0; i < N; ++i)
    {
        EXPECT_EQ (labels[(int) i]->getText(), expected[i].text);
        EXPECT_EQ (labels[(int) i]->getBounds(), expected[i].bounds) << expected[i].text;
        // Mapped through the window's transform into the editor's pixels. The result is a
        // whole-pixel rectangle, hence the tolerance of one.
        const auto shown = editor.getLocalArea (labels[(int) i], labels[(int) i]->getLocalBounds());
        EXPECT_NEAR (shown.getX(), expected[i].bounds.getX() * scale, 1.0) << expected[i].text;
        EXPECT_NEAR (shown.getRight(), expected[i].bounds.getRight() * scale, 1.0) << expected[i].text;
    }
}
} // namespace

TEST_F (PluginWindowTest, EveryChildInItsPlaceAtTwoScales)
{
    // 1.5 does not divide evenly: 633 * 1.5 = 949.5 becomes a width of 949, so the real scale is
    // about 1.4992. The right edge then differs from the ideal 949.5 by half a pixel, which the
    // tolerance allows.
    for (double scale : { 1.0, 1.5 })
    {
        editor->setSize ((int) (633 * scale), (int) (680 * scale));
        // The scale is derived from the width alone. It is checked first because the positions
        // below depend on it.
        ASSERT_DOUBLE_EQ (processor->guiScale, editor->getWidth() / 633.0);
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, 0, 633, 680)); // the window itself never changes size

        for (auto& e : expectedLayout())
        {
            auto& c = e.component (*window);
            // Checked at both scales, because resizing must alter the transform and leave the
            // children's own bounds as they were.
            EXPECT_EQ (c.getBounds(), e.bounds) << e.what;
            EXPECT_TRUE (c.isVisible()) << e.what;
            const auto shown = editor->getLocalArea (&c, c.getLocalBounds());
            EXPECT_NEAR (shown.getX(), e.bounds.getX() * scale, 1.0) << e.what << " at " << scale;
            EXPECT_NEAR (shown.getY(), e.bounds.getY() * scale, 1.0) << e.what << " at " << scale;
            EXPECT_NEAR (shown.getRight(), e.bounds.getRight() * scale, 1.0) << e.what << " at " << scale;
            EXPECT_NEAR (shown.getBottom(), e.bounds.getBottom() * scale, 1.0) << e.what << " at " << scale;
        }

        expectCaptions (window->sectionCaptions, sectionCaptions, *editor, scale);
        expectCaptions (window->controlCaptions, controlCaptions, *editor, scale);
        expectCaptions (window->stateCaptions, stateCaptions, *editor, scale);
        expectCaptions (window->knobCaptions, knobCaptions, *editor, scale);
    }

    EXPECT_EQ (window->productNameLabel.getText(), "QUELVO");
    EXPECT_EQ (window->notificationWindow.anchor, juce::Point<int> (556, 18));
    EXPECT_EQ (window->linksMenu.getNumItems(), 6); // the maker's site and five pages
    const char* titles[] = { "Prev Preset", "Next Preset", "Save Preset", "Delete Preset", "Randomizer", "Notifications", "Options" };
    // The titles run in the same order as the indices used in the layout table, so button 0 is the
    // previous-preset button in both.
    for (size_t i = 0; i < std::size (titles); ++i)
        EXPECT_EQ (window->topBarButtons[i].getTitle(), titles[i]);
    EXPECT_EQ (window->switchOf (layout::softClip).getTooltip(), "SOFT CLIP");
}

TEST_F (PluginWindowTest, ControlListsInOrderOnceEachAfterRebuilds)
{
    // The lists' order is a contract: the list of locked parameters is expected in the same order,
    // knobs first and then switches.
    const juce::StringArray knobNames { "Drive", "Mono", "Stereo", "Resonate", "Dry", "Wet", "Pitch", "Modulation", "Trip Speed", "Trip Spread" };
    const juce::StringArray switchNames { "Bypass", "Mono Enable", "Stereo Enable", "Resonate Enable", "Soft Clip", "Chain 1",
                                          "Chain 2", "Pillow", "Dynamic", "Howl", "Trip Sync", "Trip Enable" };

    // Round 0 checks the window as constructed. The later rounds call the two builders again, and
    // names or captions would appear twice if a builder added to its arrays without emptying them.
    for (int build = 0; build < 3; ++build)
    {
        if (build > 0)
        {
            window->createTopBar();
            window->createControls();
        }

        juce::StringArray k, s;
        for (auto* knob : window->knobs)
            k.add (knob->parameter->getName (50));
        for (auto* sw : window->switches)
            s.add (sw->parameter->getName (50));
        EXPECT_EQ (k, knobNames) << "build " << build;
        EXPECT_EQ (s, switchNames) << "build " << build;
        // Ten knobs but nine captions, because Pitch has its own among the control captions. The
        // seven state captions are two for Dynamic, three for Pitch and two for Howl.
        EXPECT_EQ (window->knobCaptions.size(), 9);
        EXPECT_EQ (window->controlCaptions.size(), 3);
        EXPECT_EQ (window->stateCaptions.size(), 7);
        EXPECT_EQ (window->sectionCaptions.size(), 4);
    }

    // The bubbles sit above the knobs: 26 units above the top of "Drive" (94 + 5 - 125).
    auto& drive = window->knob (layout::drive);
    EXPECT_EQ (drive.bubbleOffsetY, -125.0f);
    // The same sum for the other sizes: 58 + 5 - 90 puts this bubble 27 units above its knob, and
    // 87 + 5 - 120 puts the next one 28 above.
    EXPECT_EQ (window->knob (layout::modulation).bubbleOffsetY, -90.0f);
    EXPECT_EQ (window->knob (layout::tripSpread).bubbleOffsetY, -120.0f);
    EXPECT_TRUE (window->knob (layout::pitch).suppressBubble);
    // The drive level is a display in the form of a knob. It is disabled so that the mouse cannot
    // move it, and it is absent from the knob list above.
    EXPECT_FALSE (window->knob (layout::driveLevel).isEnabled());
    // Bypass is permanently locked: it starts locked and offers no way to change that. This is why
    // it stays in the locked list after everything is unlocked.
    EXPECT_FALSE (window->bypassButton.lockable);
    EXPECT_TRUE (window->bypassButton.locked);
}

TEST_F (PluginWindowTest, EditorSizesFromTheScale)
{
    struct Case
    {
        double scale;
        int w, h;
    };
    // Sizes are cut, not rounded: 633 * 0.75 = 474.75 gives 474, and 633 * 0.5 = 316.5 gives 316.
    const Case cases[] = { { 1.0, 633, 680 }, { 0.75, 474, 510 }, { 1.25, 791, 850 }, { 0.5, 316, 340 }, { 2.0, 1266, 1360 } };
    for (auto& c : cases)
    {
        // The scale must be set while no editor exists, since the next one reads it when
        // constructed. The fixture's window pointer is stale from here on, so this test asks the
        // editor for its window.
        editor.reset();
        processor->guiScale = c.scale;
        editor = std::make_unique<QuelvoProcessorEditor> (*processor);
        EXPECT_EQ (editor->getWidth(), c.w) << c.scale;
        EXPECT_EQ (editor->getHeight(), c.h) << c.scale;
        // The scale is taken back from the whole-pixel width, so 0.75 becomes 474 / 633, about
        // 0.7488. For 316 the quotient is about 0.4992, and the limit lifts it to 0.5.
        EXPECT_NEAR (processor->guiScale, juce::jlimit (0.5, 2.0, c.w / 633.0), 1.0e-12);
    }

    // The host resizes: the scale follows the width; below the limit it stops at 0.5.
    editor->setSize (950, 1021);
    EXPECT_NEAR (processor->guiScale, 950.0 / 633.0, 1.0e-12);
    EXPECT_FLOAT_EQ (editor->getWindow()->getTransform().mat00, (float) (950.0 / 633.0));
    editor->setSize (300, 322);
    EXPECT_DOUBLE_EQ (processor->guiScale, 0.5);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_NE (editor->getResizeCorner(), nullptr);
    EXPECT_EQ (&editor->getLookAndFeel(), static_cast<juce::LookAndFeel*> (processor->getEditorLookAndFeel()));
}

TEST_F (PluginWindowTest, SaveAfterAResizeAndCornerReset)
{
    auto settingsFile = juce::File (processor->globalSettings.getPluginSettingsFile());
    // Loads the file before reading, so the answer is what was saved and not what the processor
    // holds now. The fallback of -1 cannot be mistaken for a scale.
    const auto savedScale = [&]
    {
        processor->globalSettings.loadPluginSettings();
        return processor->globalSettings.getPluginDouble (SettingsKeys::windowSize, -1.0);
    };

    // Opening starts the save; a resize during it does not restart it.
    EXPECT_EQ (editor->getPendingTimerInterval(), 1500);
    editor->setSize (791, 850);
    EXPECT_EQ (editor->getPendingTimerInterval(), 1500);
    // Runs the timer's work at once, so the test need not wait. The scale saved is the one in
    // force now, 791 / 633, and not the one in force when the timer was started.
    editor->runPendingTimer();
    EXPECT_EQ (editor->getPendingTimerInterval(), 0);
    EXPECT_NEAR (savedScale(), 791.0 / 633.0, 1.0e-9);

    // A double click on the corner returns to the design size after 100 ms, and saves.
    auto* corner = editor->getResizeCorner();
    ASSERT_NE (corner, nullptr);
    // The event is handed to the editor but originates from the corner, and the last argument
    // makes it a double click. The editor must tell the two apart by the event's component.
    editor->mouseDown (mouseAt (*corner, { 3, 3 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (editor->getPendingTimerInterval(), 100);
    editor->runPendingTimer();
    EXPECT_EQ (editor->getWidth(), 633);
    EXPECT_EQ (editor->getHeight(), 680);
    EXPECT_DOUBLE_EQ (processor->guiScale, 1.0);
    EXPECT_DOUBLE_EQ (savedScale(), 1.0);
    EXPECT_EQ (editor->getPendingTimerInterval(), 0); // one save, then idle

    // A double click anywhere else resets nothing.
    editor->runPendingTimer();
    // Starts a fresh 1500 ms save. Had the double click below counted as a reset, the interval
    // would have dropped to 100.
    editor->setSize (474, 510);
    editor->mouseDown (mouseAt (*window, { 3, 3 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (editor->getPendingTimerInterval(), 1500);

    // Closed before its save is due: nothing saved, then or later (the save goes with its timer).
    editor->runPendingTimer();
    const auto before = savedScale();
    editor.reset();
    // Chosen to differ from the saved scale, about 0.749, so that a save made on closing would
    // show.
    processor->guiScale = 1.25;
    editor = std::make_unique<QuelvoProcessorEditor> (*processor);
    EXPECT_EQ (editor->getPendingTimerInterval(), 1500);
    editor.reset();
    // Delivers whatever was posted during closing before the file is read for the last time.
    runMessageLoopUntil (pendingDelivered);
    EXPECT_EQ (savedScale(), before);
    (void) settingsFile;
}

TEST_F (PluginWindowTest, RefreshShowsParametersSetElsewhere)
{
    // A host may set parameters from its own thread, so the writes are made away from the message
    // thread.
    std::thread host ([this]
                      { param ("Drive").setValueNotifyingHost (0.8f); param ("Chain 1").setValueNotifyingHost (1.0f); });
    // Joining blocks the message thread until both writes are done. Any refresh that runs
    // afterwards sees both, so once Chain 1 shows, Drive can be checked without another wait.
    host.join();

    // The refresh timer, not a call of the test's, brings them to the controls.
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return window->switchOf (layout::chain1).getToggleState(); }));
    EXPECT_NEAR (window->knob (layout::drive).getValue(), 0.8, 1.0e-3);
}

TEST_F (PluginWindowTest, ADragIsOneGestureAndAClickIsAnother)
{
    // Records what the host is told: the start of a gesture, the values set and its end, in order.
    GestureRecorder host (*processor);
    auto& knob = window->knob (layout::wet);
    // Makes the left button count as held for the whole drag, since no real mouse is involved.
    wexel::MouseModifiers::ScopedOverride left (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> start (40, 40);
    knob.mouseDown (mouseAt (knob, start));
    // Four steps of 15 units upwards, 60 in all. Each event also carries the starting point, as a
    // real drag does.
    for (int i = 1; i <= 4; ++i)
        knob.mouseDrag (mouseAt (knob, start.translated (0, -15.0f * (float) i), juce::ModifierKeys::leftButtonModifier, 1, start));
    knob.mouseUp (mouseAt (knob, start.translated (0, -60), juce::ModifierKeys::leftButtonModifier, 1, start));

    // At least a begin, one value and an end. The number of values depends on the drag, so it is
    // left open.
    ASSERT_GE (host.events.size(), 3);
    EXPECT_EQ (host.events[0], "begin");
    EXPECT_EQ (host.events[host.events.size() - 1], "end");
    // The search starts after the first entry, so a second begin within the drag would be found.
    EXPECT_EQ (host.events.indexOf ("begin", false, 1), -1);
    EXPECT_EQ (host.events.indexOf ("end"), host.events.size() - 1);

    // Emptied so that the click is judged alone.
    host.events.clear();
    auto& pillow = window->switchOf (layout::pillow);
    const bool wasOn = processor->pillow->isOn();
    pillow.mouseDown (mouseAt (pillow, { 5, 5 }));
    pillow.mouseUp (mouseAt (pillow, { 5, 5 }));
    EXPECT_EQ (processor->pillow->isOn(), ! wasOn);
    // The exact list shows one value inside one gesture. A switch that was off gives begin, "set
    // 1.000", end.
    EXPECT_EQ (host.events, juce::StringArray (juce::String ("begin"), "set " + juce::String (wasOn ? 0.0f : 1.0f, 3), juce::String ("end")));
}

TEST_F (PluginWindowTest, LockAllUnlockAllAndTheList)
{
    // The callback is called directly, so the result is there at once, without the message loop.
    window->actionListenerCallback (wexel::WidgetMessages::lockAll);
    const juce::StringArray all { "Drive", "Mono", "Stereo", "Resonate", "Dry", "Wet", "Pitch", "Modulation", "Trip Speed", "Trip Spread",
                                  "Bypass", "Mono Enable", "Stereo Enable", "Resonate Enable", "Soft Clip", "Chain 1", "Chain 2",
                                  "Pillow", "Dynamic", "Howl", "Trip Sync", "Trip Enable" };
    EXPECT_EQ (processor->getLockedParameters(), all);
    // The processor also keeps the list as one text with bars between the names, and the two forms
    // must agree.
    EXPECT_EQ (processor->lockedParametersText, all.joinIntoString ("|"));
    EXPECT_TRUE (window->knob (layout::drive).lockIcon.isVisible());

    window->actionListenerCallback (wexel::WidgetMessages::knobEntered); // not one of the three
    EXPECT_EQ (processor->getLockedParameters(), all);

    window->actionListenerCallback (wexel::WidgetMessages::unlockAll);
    // Bypass stays because it is not lockable and starts locked.
    EXPECT_EQ (processor->getLockedParameters(), juce::StringArray ("Bypass"));
    EXPECT_FALSE (window->knob (layout::drive).lockIcon.isVisible());

    // One knob locked through its own menu: the message rebuilds the list from every widget.
    window->knob (layout::stereo).handleContextMenuResult (1);
    runMessageLoopUntil ([this]
                         { return processor->getLockedParameters().size() > 1; });
    EXPECT_EQ (processor->getLockedParameters(), juce::StringArray (juce::String ("Stereo"), juce::String ("Bypass")));

    // The marks one second after the build take the stored list; they never unlock.
    processor->setLockedParameters ({ "Wet", "Pillow" });
    window->markLockedControls();
    EXPECT_TRUE (window->knob (layout::wet).locked);
    EXPECT_TRUE (window->switchOf (layout::pillow).locked);
    EXPECT_TRUE (window->switchOf (layout::pillow).lockIcon.isVisible());
    EXPECT_TRUE (window->knob (layout::stereo).locked);
}

// The value comes from a static function of drive and level, so the cases need no window. The last
// part sends one of them through the parameter and the display to check the wiring.
TEST_F (PluginWindowTest, DriveIndicator)
{
    struct Case
    {
        float drive, level, value;
    };
    // Without drive the indicator stays at 0 even with a signal, and full drive shows 0.125 in
    // silence. The relation is not a plain proportion: a drive of 0.1 in silence gives 0, not
    // 0.0125.
    const Case cases[] = { { 0.0f, 0.5f, 0.0f }, { 1.0f, 0.0f, 0.125f }, { 0.5f, 0.1f, 0.5625f }, { 0.1f, 0.0f, 0.0f } };
    for (auto& c : cases)
        EXPECT_NEAR (QuelvoPluginWindow::driveIndicatorValue (c.drive, c.level), c.value, 1.0e-6) << c.drive << " " << c.level;
    // Checks that full drive reaches the top of the scale at a fairly low level, without fixing
    // the exact value.
    EXPECT_GE (QuelvoPluginWindow::driveIndicatorValue (1.0f, 0.0778f), 1.0f);

    param ("Drive").setValueNotifyingHost (0.5f);
    // Stands in for the audio side, which is not running here. With drive at 0.5 this is the third
    // case above, so the knob must show 0.5625.
    processor->display.inputLevel.store (0.1f);
    window->refresh();
    EXPECT_NEAR (window->knob (layout::driveLevel).getValue(), 0.5625, 1.0e-3);
}

TEST_F (PluginWindowTest, LoadingBarFollowsTheEngines)
{
    auto& states = processor->display.engineStates;
    // The engine states are indexed by path and impulse set together, so the set in use decides
    // which entries the bar reads.
    const auto set = processor->display.getImpulseSet();
    const auto loading = [&] (int path, bool on)
    { states[(size_t) QuelvoAudioProcessor::engineIndex (path, set)].store (on ? wexel::ConvolverEngine::rendering : wexel::ConvolverEngine::steady); };
    // All three paths are switched on, because a path that is off is left out of the count.
    for (auto* p : { "Mono Enable", "Stereo Enable", "Resonate Enable" })
        param (p).setValueNotifyingHost (1.0f);

    window->refresh();
    EXPECT_EQ (window->loadingProgress.progress, 1.0);

    loading (1, true);
    window->refresh();
    // A second refresh would reveal creeping; the value must still be 0.75, a quarter less than
    // full for the one path that is loading.
    window->refresh();
    EXPECT_NEAR (window->loadingProgress.progress, 0.75, 1.0e-6); // no creep with one loading

    // With two paths loading the base falls to 0.5, and each refresh adds 0.0016: 0.5016 after the
    // first and 0.5032 after the second.
    loading (2, true);
    window->refresh();
    const double first = window->loadingProgress.progress;
    window->refresh();
    EXPECT_NEAR (window->loadingProgress.progress - first, 0.0016, 1.0e-6);
    EXPECT_NEAR (first, 0.5 + 0.0016, 1.0e-6);

    // A disabled path never counts.
    param ("Stereo Enable").setValueNotifyingHost (0.0f);
    param ("Resonate Enable").setValueNotifyingHost (0.0f);
    window->refresh();
    EXPECT_EQ (window->loadingProgress.progress, 1.0);
    // The creep is kept in the processor's window state and must return to 0, or the next load
    // would start from an old offset.
    EXPECT_EQ (processor->windowState.loadingProgressOffset, 0.0);
}

TEST_F (PluginWindowTest, StrikesAndTheTripleClick)
{
    auto& state = processor->windowState;

    // A click position and the strike it should cause. Gain and speed are read only where a strike
    // is expected.
    struct Case
    {
        int x, y;
        bool strike;
        float gain, speed;
    };
    // The misses lie at the edges of the area: x 50 gives nothing where x 51 strikes. Where the
    // blow lands also matters, as some points give gain 1 with no speed offset and others gain 2
    // with an offset of 1.
    const Case cases[] = {
        { 51, 106, true, 1.0f, 0.0f },
        { 117, 188, true, 2.0f, 1.0f },
        { 50, 300, false, 0, 0 },
        { 382, 300, false, 0, 0 },
        { 200, 448, false, 0, 0 },
        { 315, 362, true, 2.0f, 1.0f },
    };
    // Follows the window's own counter. The first strike uses 1, and a miss must not advance it.
    int expectedIndex = 0;
    for (auto& c : cases)
    {
        // A click sets the flag but does not clear it, and no audio is running to take the
        // request, so the test clears it by hand.
        state.strikeRequested.store (false);
        click (c.x, c.y);
        EXPECT_EQ (state.strikeRequested.load(), c.strike) << c.x << "," << c.y;
        if (c.strike)
        {
            // Counts up to 5 and then returns to 0: from 4 the next is 5, and from 5, which is no
            // longer at most 4, it is 0.
            expectedIndex = expectedIndex <= 4 ? expectedIndex + 1 : 0;
            EXPECT_EQ (state.pendingStrike.index, expectedIndex);
            EXPECT_EQ (state.pendingStrike.gain, c.gain);
            EXPECT_EQ (state.pendingStrike.speedOffset, c.speed);
            // Random, so only its range can be checked: 0 is included and 0.5 is not.
            EXPECT_GE (state.pendingStrike.randomOffset, 0.0);
            EXPECT_LT (state.pendingStrike.randomOffset, 0.5);
        }
    }

    // The sounds go round: 1 .. 5, then 0.
    for (int i = 0; i < 6; ++i)
    {
        state.strikeRequested.store (false);
        click (200, 200);
        expectedIndex = expectedIndex <= 4 ? expectedIndex + 1 : 0;
        EXPECT_EQ (state.pendingStrike.index, expectedIndex);
    }

    state.strikeRequested.store (false);
    // With the case sound off, a click at a place that struck just before must request nothing.
    state.caseSoundEnabled.store (false);
    click (200, 200);
    EXPECT_FALSE (state.strikeRequested.load());

    // Three clicks in the small zone, with others between, start the triple click on the third.
    click (463, 432);
    // Outside the zone. It neither counts nor breaks the series, so the two clicks that follow are
    // the second and third.
    click (10, 10);
    click (595, 462);
    EXPECT_FALSE (state.tripleClickRequest.load());
    click (500, 450);
    EXPECT_TRUE (state.tripleClickRequest.load());
    state.tripleClickRequest.store (false);
    // x 463 counted above but 462 does not, so just two of these three clicks count and no triple
    // click starts.
    click (462, 440); // the zone's bounds are not in it
    click (470, 440);
    click (470, 440);
    EXPECT_FALSE (state.tripleClickRequest.load());
}

TEST_F (PluginWindowTest, TripLevelsSyncStepsAndStateCaptions)
{
    // With the trip running, the path knobs show the levels reported by the audio side in place of
    // their parameters.
    param ("Trip Enable").setValueNotifyingHost (1.0f);
    // Gives the three paths 0.2, 0.5 and 0.8, so that a mix-up between paths would show.
    for (int p = 0; p < 3; ++p)
        processor->display.pathLevels[(size_t) p].store (0.2f + 0.3f * (float) p);
    window->refresh();
    EXPECT_NEAR (window->knob (layout::mono).getValue(), 0.2, 1.0e-3);
    EXPECT_NEAR (window->knob (layout::resonate).getValue(), 0.8, 1.0e-3);
    // The knob was moved for display alone. Had it passed its position on, the host would see the
    // parameter change with every refresh.
    EXPECT_NEAR (param ("Mono").getValue(), param ("Mono").getDefaultValue(), 1.0e-6); // the parameter stays

    param ("Trip Sync").setValueNotifyingHost (1.0f);
    window->refresh();
    // With sync on the speed moves in steps of 0.05. Switching it off must restore the almost
    // continuous interval, which the second half checks.
    EXPECT_DOUBLE_EQ (window->knob (layout::tripSpeed).getInterval(), 0.05);
    param ("Trip Sync").setValueNotifyingHost (0.0f);
    window->refresh();
    EXPECT_LT (window->knob (layout::tripSpeed).getInterval(), 1.0e-6);

    // brighter divides the distance to 255 by 1 + amount. For red, 0x23 is 35, and 255 - 220 /
    // 1.06 is about 47, or 0x2f.
    const juce::Colour active (0xff000000), inactive (juce::Colour (0xff232526).brighter (0.06f));
    EXPECT_EQ (inactive, juce::Colour (0xff2f3132));
    param ("Pitch").setValueNotifyingHost (1.0f);
    param ("Howl").setValueNotifyingHost (1.0f);
    window->refresh();
    const auto colour = [this] (int i)
    { return window->stateCaptions[i]->findColour (juce::Label::textColourId); };
    // Pitch at 1.0 is its last choice, HI, so the LO caption at index 2 must have the inactive
    // colour.
    EXPECT_EQ (colour (2), inactive);
    EXPECT_EQ (colour (4), active); // Pitch HI
    EXPECT_EQ (colour (5), inactive);
    EXPECT_EQ (colour (6), active); // Howl ON

    // A state caption's click sets its parameter.
    window->stateCaptions[2]->onClick();
    EXPECT_EQ (processor->pitch->getIndex(), 0);
}

TEST_F (PluginWindowTest, SnapshotsAtThreeScales)
{
    for (double scale : { 0.5, 1.0, 2.0 })
    {
        // At 0.5 the width is cut to 316, for which the scale would be just under 0.5. The lower
        // limit keeps the window wide enough to reach the far edge.
        editor->setSize ((int) (633 * scale), (int) (680 * scale));
        const auto image = snapshot (*editor, "editor-" + juce::String (scale, 1));
        EXPECT_EQ (image.getWidth(), (int) (633 * scale));
        // The window covers the editor: no pixel of the editor's own fill at the far corner.
        EXPECT_NE (image.getPixelAt (image.getWidth() - 2, image.getHeight() - 2), juce::Colour (0xff2c2c2d));
    }
}

// Destroys the editor while two menus are open and a re-tint is running, then shows that the
// processor can still serve a new editor. The order of the steps is the point of the test.
TEST_F (PluginWindowTest, ClosingWithMenusAndARetintPendingIsSafe)
{
    QUELVO_SKIP_WITHOUT_DISPLAY();
    // The editor must really be showing, as the menus are opened from its controls.
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return editor->isShowing(); }));

    // A knob's context menu and the options menu open, a re-tint running: then the editor goes.
    auto& knob = window->knob (layout::drive);
    knob.buildContextMenu();
    knob.showContextMenu (24);
    window->showOptionsMenu();
    processor->brightness = 0.1f;
    window->applyBrightnessContrast();
    // The overlay appears as soon as the re-tint is asked for, before any picture is done.
    EXPECT_TRUE (window->loadingOverlay.isVisible());
    editor.reset();

    // The re-tint's completion arrives for a window that has gone.
    auto& store = processor->getSharedData();
    // Waiting for the thread first ensures that its completion has been posted; the loop run after
    // it then delivers that message with no window left.
    EXPECT_TRUE (runMessageLoopUntil ([&store]
                                      { return ! store.isThreadRunning(); }));
    runMessageLoopUntil (pendingDelivered);

    // A new editor on the same processor rebuilds with the re-tinted pictures.
    editor = std::make_unique<QuelvoProcessorEditor> (*processor);
    // The old pointer went with the first editor.
    window = editor->getWindow();
    window->applyBrightnessContrast();
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window->loadingOverlay.isVisible(); },
                                      15000)); // rebuilt and the overlay gone
    // The rebuild replaces the controls, so there must be ten knobs again and not twenty.
    EXPECT_EQ (window->knobs.size(), 10);
}

TEST_F (PluginWindowTest, OpenGLOnlyWhenTheSettingSaysSo)
{
    EXPECT_FALSE (window->isOpenGLAttached()); // missing reads as off

    // A separate settings object writes the shared file, as the options menu of another instance
    // would. It must be saved before the editor is made, since acceleration is decided when the
    // window is built.
    GlobalSettings shared;
    shared.loadSharedSettings();
    shared.setSharedInt (SettingsKeys::accelerateGui, 1);
    shared.saveSharedSettings();
    // The assignment builds the new editor before it destroys the old one, so for a moment two
    // editors share the processor.
    editor = std::make_unique<QuelvoProcessorEditor> (*processor);
    EXPECT_TRUE (editor->getWindow()->isOpenGLAttached());
    editor.reset();

    // Writing 0 checks an explicit off as well as the missing key, and leaves the shared file with
    // acceleration off.
    shared.setSharedInt (SettingsKeys::accelerateGui, 0);
    shared.saveSharedSettings();
    editor = std::make_unique<QuelvoProcessorEditor> (*processor);
    EXPECT_FALSE (editor->getWindow()->isOpenGLAttached());
    window = editor->getWindow();
}

TEST_F (PluginWindowTest, AChosenPresetLoadsAndShowsAtOnce)
{
    const auto file = processor->globalSettings.getPresetsFolder().getChildFile ("Window Test.qvp");
    // The presets folder need not exist yet, and saving needs it.
    file.getParentDirectory().createDirectory();
    param ("Drive").setValueNotifyingHost (0.9f);
    // Saving returns an error text, which is empty on success. The check is fatal because the rest
    // depends on the file.
    ASSERT_TRUE (processor->savePresetFile (file).isEmpty());
    // Moves away from the saved 0.9, so that loading the preset has a visible effect.
    param ("Drive").setValueNotifyingHost (0.1f);
    window->refresh();

    // A message from a convolver engine changes nothing.
    window->changeListenerCallback (&ProcessorProbe (*processor).engines[0]);
    EXPECT_NEAR (param ("Drive").getValue(), 0.1f, 1.0e-6);

    window->presetBrowser.setCurrentName (file.getFullPathName(), false, false);
    // Called by hand, so the load is finished when the call returns.
    window->changeListenerCallback (&window->presetBrowser);
    EXPECT_NEAR (param ("Drive").getValue(), 0.9f, 1.0e-6);
    EXPECT_NEAR (window->knob (layout::drive).getValue(), 0.9, 1.0e-3); // before any refresh
    // A failed expectation does not end the test, so the preset is removed then too.
    file.deleteFile();
}
