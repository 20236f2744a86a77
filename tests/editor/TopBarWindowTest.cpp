// The top bar's actions in the main window: the randomiser, the "Notifications" button with its
// badge, and the state captions' shortcuts.
#include "editor/QuelvoPluginWindow.h"
#include "editor/QuelvoProcessorEditor.h"
#include "editor/WidgetTestSupport.h"
#include "engine/QuelvoAudioProcessor.h"
#include "news/PluginNotifications.h"
#include "support/TestHelpers.h"

using namespace quelvo::test;
namespace layout = WindowLayout;

namespace
{
class TopBarWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { wipeMakerFolder(); }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        wipeMakerFolder();
    }

    /** A processor whose news cache, fresh when it starts, holds the document (none: no cache). */
    void open (const juce::String& newsDocument = {})
    {
        if (newsDocument.isNotEmpty())
        {
            ASSERT_TRUE (juce::File (GlobalSettings().getNewsFile()).replaceWithText (newsDocument));
        }

        processor = std::make_unique<QuelvoAudioProcessor>();
        editor = std::make_unique<QuelvoProcessorEditor> (*processor);
        window = editor->getWindow();
    }

    juce::Array<float> parameterValues() const
    {
        juce::Array<float> values;

        for (auto* p : processor->getParameters())
            values.add (p->getValue());

        return values;
    }

    wexel::WexelButton& topButton (int index) { return window->topBarButtons[(size_t) index]; }

    std::unique_ptr<QuelvoAudioProcessor> processor;
    std::unique_ptr<QuelvoProcessorEditor> editor;
    QuelvoPluginWindow* window = nullptr;
};

TEST_F (TopBarWindowTest, TheRandomiserGivesEveryUnlockedControlADrawAndLeavesBypass)
{
    open();
    processor->bypass->setValueNotifyingHost (1.0f);
    window->knob (layout::stereo).setLocked (true);
    window->switchOf (layout::pillow).setLocked (true);

    // With "Trip" on the refresh shows the modulated path levels, not the parameters: keep it off.
    processor->tripEnable->setValueNotifyingHost (0.0f);
    window->switchOf (layout::tripEnable).setLocked (true);
    const auto stereo = processor->stereo->getValue(), pillow = processor->pillow->getValue();

    window->random = juce::Random (42);
    juce::Random twin (42);
    topButton (layout::randomIndex).onClick();
    window->refresh(); // what the 55 ms timer does next

    for (auto* knob : window->knobs)
    {
        SCOPED_TRACE (knob->parameter->getName (50));

        if (knob->randomLocked)
            continue;

        // The slider keeps its own step ("Pitch" lands on a choice); the parameter holds what it shows.
        const auto drawn = std::floor (twin.nextFloat() * 100.0f) / 100.0f;
        EXPECT_NEAR (knob->getValue(), knob->snapValue (drawn, juce::Slider::notDragging), 0.5 * knob->getInterval() + 1.0e-6);
        EXPECT_NEAR (knob->parameter->getValue(), knob->getValue(), 0.002); // "Pitch" shows Normal as 0.501
        EXPECT_LE (knob->getValue(), 0.99 + 1.0e-6);
    }

    for (auto* button : window->switches)
    {
        if (! button->locked)
        {
            EXPECT_EQ (button->parameter->getValue(), twin.nextBool() ? 1.0f : 0.0f) << button->parameter->getName (50);
        }
    }

    EXPECT_EQ (window->random.nextInt(), twin.nextInt());
    EXPECT_EQ (processor->bypass->getValue(), 1.0f);
    EXPECT_EQ (processor->stereo->getValue(), stereo);
    EXPECT_EQ (processor->pillow->getValue(), pillow);
}

TEST_F (TopBarWindowTest, WithEveryControlLockedTheRandomiserDoesNothing)
{
    open();
    window->actionListenerCallback (wexel::WidgetMessages::lockAll);
    const auto before = parameterValues();

    window->random = juce::Random (3);
    juce::Random twin (3);
    topButton (layout::randomIndex).onClick();
    window->refresh();

    EXPECT_EQ (parameterValues(), before);
    EXPECT_EQ (window->random.nextInt(), twin.nextInt());
}

TEST_F (TopBarWindowTest, TheBadgeShowsTheUnseenNoticeUntilTheButtonIsPressed)
{
    open ("<NemrithNewsMessage version=\"2.0\" typ=\"update\"/>");
    EXPECT_EQ (window->notificationBadge.number, 1);
    EXPECT_EQ (window->notificationBadge.getBounds(), juce::Rectangle<int> (549, 12, 11, 16));
    bool clicks = true, childClicks = true;
    window->notificationBadge.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    snapshot (*editor, "editor-unseen-badge");

    topButton (layout::notificationsIndex).onClick();
    auto& popUp = window->notificationWindow;
    EXPECT_TRUE (runMessageLoopUntil ([&popUp]
                                      { return popUp.isVisible() && popUp.getAlpha() == 1.0f; })); // the fade-in

    EXPECT_EQ (popUp.getBounds(), window->getLocalBounds());
    EXPECT_EQ (popUp.panelX, 556 - 300);
    ASSERT_EQ (popUp.list.getNumRows(), 1);
    EXPECT_TRUE (popUp.list.getRow (0)->content.getText().startsWith ("New Version Available: v.2.0\n"));
    EXPECT_EQ (window->notificationBadge.number, 0);
    EXPECT_FALSE (processor->getNewsFetcher().hasUnseen());

    // A rebuild of the top bar takes the flag again: still cleared.
    window->createTopBar();
    EXPECT_EQ (window->notificationBadge.number, 0);

    // The pop-up dims the whole window below it.
    EXPECT_EQ (popUp.getAlpha(), 1.0f);
    const auto shown = snapshot (*editor, "editor-notifications");
    popUp.setVisible (false);
    const auto closed = snapshot (*editor, "editor-closed");
    EXPECT_LT (shown.getPixelAt (300, 600).getBrightness(), 0.8f * closed.getPixelAt (300, 600).getBrightness());
}

TEST_F (TopBarWindowTest, TheStateCaptionsSetTheirParametersInOneGesture)
{
    open();

    // The captions in the window's order: Dynamic LO, HI; Pitch LO, OFF, HI; Howl OFF, ON.
    const struct
    {
        int caption;
        const char* text;
        const char* parameter;
        float value; // the parameter's normalised value afterwards
    } cases[] = {
        { 1, "HI", "Dynamic", 1.0f },
        { 0, "LO", "Dynamic", 0.0f },
        { 4, "HI", "Pitch", 1.0f },
        { 3, "OFF", "Pitch", 0.5f },
        { 2, "LO", "Pitch", 0.0f },
        { 3, "OFF", "Pitch", 0.5f },
        { 6, "ON", "Howl", 1.0f },
        { 5, "OFF", "Howl", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " " + c.text);
        auto* caption = window->stateCaptions[c.caption];
        EXPECT_EQ (caption->getText(), c.text);

        juce::RangedAudioParameter* parameter = nullptr;

        for (auto* p : processor->getParameters())
            if (p->getName (50) == c.parameter)
                parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        ASSERT_NE (parameter, nullptr);

        GestureRecorder host (*processor);
        caption->onClick();
        ASSERT_EQ (host.events.size(), 3);
        EXPECT_EQ (host.events[0], "begin");
        EXPECT_TRUE (host.events[1].startsWith ("set "));
        EXPECT_EQ (host.events[2], "end");
        EXPECT_EQ (parameter->getValue(), c.value);
    }

    // "OFF" beside "Pitch" selects its middle choice.
    window->stateCaptions[3]->onClick();
    EXPECT_EQ (processor->pitch->getCurrentValueAsText(), "Normal");
}
} // namespace
