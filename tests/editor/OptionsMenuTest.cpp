/*
 * Drives the options menu without opening a popup: the menu is built, an item is looked up by its
 * path of names, and its action is run directly. Effects are then read from the processor's
 * members, from the settings files on disk through a fresh reader, and from a log that the
 * window's callbacks append to. Building takes the ticks from the state at that moment, so a
 * changed value shows only after another build. The last test leaves the menu and follows the
 * re-tint, which works on a thread and reports back through the message loop.
 */
#include "editor/OptionsMenu.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/DesktopServices.h"
#include "foundation/SettingsKeys.h"
#include "support/MenuHelpers.h"
#include "support/ProcessorProbe.h"
#include "support/TestHelpers.h"

namespace
{
using quelvo::test::describeMenu;
using quelvo::test::findMenuItem;

class OptionsMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the processor and the settings objects are used, so values saved by an
        // earlier test cannot reach this one. The notifications test relies on its key being
        // absent.
        quelvo::test::wipeMakerFolder();
        processor = std::make_unique<QuelvoAudioProcessor>();
        // The origin is not zero, so that the size items can be seen to keep the editor's
        // position.
        editor.setBounds (40, 30, 633, 680);

        OptionsMenu::Window window;
        window.editor = &editor;
        // The callbacks append to one list rather than set flags, so a test can compare their
        // order and number as well as their arguments.
        window.setLeftHanded = [this] (bool on)
        { calls.add ("left-handed " + juce::String (on ? 1 : 0)); };
        window.setAccelerated = [this] (bool on)
        { calls.add ("accelerated " + juce::String (on ? 1 : 0)); };
        window.applyBrightnessContrast = [this]
        { calls.add ("re-tint"); };
        window.showAbout = [this]
        { calls.add ("about"); };
        window.webPage = "https://www.nemrith.example/quelvo";
        options = std::make_unique<OptionsMenu> (*processor, windowSettings, std::move (window));

        // The launcher is set through a free function and captures this fixture. It records the
        // address instead of opening a browser.
        wexel::setUriLauncher ([this] (const juce::String& uri)
                               { calls.add ("open " + uri); return true; });
    }

    // The launcher would otherwise keep a pointer to a destroyed fixture.
    void TearDown() override { wexel::setUriLauncher ({}); }

    /** Builds the menu afresh, as every opening does, and runs one item's action. */
    void choose (const std::vector<juce::String>& path)
    {
        options->build (menu);
        auto* item = findMenuItem (menu, path);
        // A fatal assertion leaves this helper but not the test that called it, so the
        // expectations after a failed choose still run.
        ASSERT_NE (item, nullptr) << path.back();
        ASSERT_TRUE (item->action != nullptr);
        item->action();
    }

    // Rebuilds first, so the answer reflects the present state. A missing item reads as false, the
    // same as an unticked one.
    bool ticked (const std::vector<juce::String>& path)
    {
        options->build (menu);
        auto* item = findMenuItem (menu, path);
        return item != nullptr && item->isTicked;
    }

    /** The files as another reader finds them on disk. */
    static juce::String pluginValue (const char* key)
    {
        // A new reader loads the file for each call, so a value held in memory but not yet saved
        // cannot satisfy an expectation.
        GlobalSettings reader;
        return reader.loadPluginSettings()->getStringAttribute (key);
    }

    static juce::String sharedValue (const char* key)
    {
        GlobalSettings reader;
        return reader.loadSharedSettings()->getStringAttribute (key);
    }

    // Plays another instance of the plug-in. The file is loaded before one attribute is changed,
    // so that saving keeps the other keys.
    static void writeShared (const char* key, const juce::String& value)
    {
        GlobalSettings writer;
        writer.loadSharedSettings()->setAttribute (key, value);
        writer.saveSharedSettings();
    }

    // Members are destroyed in reverse order: options goes before the editor, the settings and the
    // processor it was built with.
    std::unique_ptr<QuelvoAudioProcessor> processor;
    GlobalSettings windowSettings;
    juce::Component editor;
    std::unique_ptr<OptionsMenu> options;
    juce::PopupMenu menu;
    juce::StringArray calls;
};

TEST_F (OptionsMenuTest, HoldsEveryItemInOrderWithTheTicksOfTheState)
{
    // Sets each value that has a tick, so the expected list does not depend on defaults. A tail
    // size of 0 stands for Auto.
    processor->setTailBlockSize (0);
    processor->windowState.caseSoundEnabled = true;
    processor->leftHandedMouse = false;
    processor->brightness = 0.0f;
    processor->contrast = 0.1f;
    processor->guiScale = 1.0;
    options->build (menu);

    // describeMenu gives one line per item: two spaces for each level of depth, brackets round a
    // submenu, a star after a ticked item and dashes for a separator.
    std::vector<std::string> expected {
        "[Convolution Tail Block Size]",
        "  Auto *",
        "  ---",
    };

    for (const char* size : { "32", "64", "128", "256", "512", "1024", "2048", "4096", "8192" })
        expected.push_back (std::string ("  ") + size);

    for (const auto& line : std::vector<std::string> { "Case Sound *", "---", "[Copy & Paste]", "  Copy Settings", "  Paste Settings", "---", "Notifications *", "Left-Handed Mouse", "---", "OpenGL Acceleration", "[Pictures]", "  [Brightness]" })
        expected.push_back (line);

    // The rows come from the menu's own table, and the tick needs an exact float match. The 0.1f
    // set above therefore ticks a contrast row only if the table holds that same float.
    for (const auto& row : OptionsMenu::adjustments)
        expected.push_back (std::string ("    ") + row.label + (row.value == 0.0f ? " *" : ""));

    expected.push_back ("  [Contrast]");

    for (const auto& row : OptionsMenu::adjustments)
        expected.push_back (std::string ("    ") + row.label + (row.value == 0.1f ? " *" : ""));

    for (const auto& line : std::vector<std::string> { "  ---", "  Reset", "[GUI Size]", "  75%", "  100% *", "  125%", "---", "Visit Nemrith", "About Quelvo" })
        expected.push_back (line);

    EXPECT_EQ (describeMenu (menu), expected);
}

TEST_F (OptionsMenuTest, TicksFollowTheValuesExactly)
{
    struct TailCase
    {
        int size;
        const char* tickedItem; // nullptr: none
    };

    for (const auto& c : { TailCase { 0, "Auto" }, TailCase { 512, "512" }, TailCase { 8192, "8192" }, TailCase { 100, nullptr } })
    {
        // Written through the probe rather than the setter, so that a size the menu does not
        // offer, such as 100, can be tried.
        ProcessorProbe (*processor).tailBlockSize = c.size; // as an edited settings file may leave it
        options->build (menu);
        // Walks the whole submenu, so a second tick beside the right one would fail too.
        juce::PopupMenu::MenuItemIterator items (*findMenuItem (menu, { OptionsMenu::tailBlockSizeMenu })->subMenu);
        juce::StringArray tickedItems;

        while (items.next())
            if (items.getItem().isTicked)
                tickedItems.add (items.getItem().text);

        EXPECT_EQ (tickedItems, c.tickedItem != nullptr ? juce::StringArray (c.tickedItem) : juce::StringArray()) << c.size;
    }

    // 0.07 lies between rows and must tick nothing; the nearest row is not chosen.
    const std::pair<float, const char*> adjustments[] = { { 0.05f, "+5%" }, { -0.3f, "-30%" }, { 0.07f, nullptr } };

    for (const auto& [value, label] : adjustments)
    {
        processor->brightness = value;
        processor->contrast = value;

        for (const auto& row : OptionsMenu::adjustments)
        {
            const auto expected = label != nullptr && juce::String (row.label) == label;
            EXPECT_EQ (ticked ({ OptionsMenu::picturesMenu, OptionsMenu::brightnessMenu, row.label }), expected) << value << " " << row.label;
            EXPECT_EQ (ticked ({ OptionsMenu::picturesMenu, OptionsMenu::contrastMenu, row.label }), expected) << value << " " << row.label;
        }
    }

    // The size ticks work by bands, unlike the exact matches above: 0.98 still ticks 75%, 0.99 to
    // 1.01 tick 100%, and 1.02 ticks 125%. Scales outside the offered sizes, such as 0.5 and 2.0,
    // tick the end items.
    const std::pair<double, int> scales[] = { { 0.5, 0 }, { 0.98, 0 }, { 0.99, 1 }, { 1.01, 1 }, { 1.02, 2 }, { 2.0, 2 } };

    for (const auto& [scale, index] : scales)
    {
        processor->guiScale = scale;

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (ticked ({ OptionsMenu::guiSizeMenu, OptionsMenu::guiSizeItems[(size_t) i] }), i == index) << scale << " item " << i;
    }
}

TEST_F (OptionsMenuTest, PluginSettingsAreSavedAtOnce)
{
    choose ({ OptionsMenu::tailBlockSizeMenu, "512" });
    EXPECT_EQ (processor->getTailBlockSize(), 512);
    EXPECT_EQ (pluginValue (SettingsKeys::tailBlockSize), "512");
    choose ({ OptionsMenu::tailBlockSizeMenu, OptionsMenu::automatic });
    EXPECT_EQ (pluginValue (SettingsKeys::tailBlockSize), "0");

    // The starting state is read rather than assumed, since the item toggles it.
    const auto caseSound = processor->windowState.caseSoundEnabled.load();
    choose ({ OptionsMenu::caseSound });
    EXPECT_EQ (processor->windowState.caseSoundEnabled.load(), ! caseSound);
    EXPECT_EQ (pluginValue (SettingsKeys::caseSound), caseSound ? "0" : "1");

    choose ({ OptionsMenu::picturesMenu, OptionsMenu::brightnessMenu, "+15%" });
    choose ({ OptionsMenu::picturesMenu, OptionsMenu::contrastMenu, "-20%" });
    EXPECT_FLOAT_EQ (processor->brightness, 0.15f);
    EXPECT_FLOAT_EQ (processor->contrast, -0.2f);
    // Compared as numbers, because the stored text of a float need not be the short form: 0.15f is
    // about 0.150000006, well within the tolerance.
    EXPECT_NEAR (pluginValue (SettingsKeys::brightness).getDoubleValue(), 0.15, 1e-6);
    EXPECT_NEAR (pluginValue (SettingsKeys::contrast).getDoubleValue(), -0.2, 1e-6);
    EXPECT_TRUE (ticked ({ OptionsMenu::picturesMenu, OptionsMenu::brightnessMenu, "+15%" }));

    choose ({ OptionsMenu::picturesMenu, OptionsMenu::resetItem });
    EXPECT_EQ (processor->brightness, 0.0f);
    EXPECT_EQ (processor->contrast, 0.0f);
    EXPECT_EQ (pluginValue (SettingsKeys::brightness).getDoubleValue(), 0.0);
    // Three re-tints for three choices: reset changes two values but asks for one. The tail size
    // and case sound items ask for none.
    EXPECT_EQ (calls, juce::StringArray ("re-tint", "re-tint", "re-tint"));

    // Sizes are the design size times the scale, cut to whole pixels: 633 * 0.75 = 474.75 gives
    // 474, and 680 * 0.75 = 510.
    choose ({ OptionsMenu::guiSizeMenu, "75%" });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (40, 30, 474, 510));
    EXPECT_EQ (pluginValue (SettingsKeys::windowSize).getDoubleValue(), 0.75);
    // Scaled from 633 again, not from the present 474: 633 * 1.25 = 791.25 gives 791.
    choose ({ OptionsMenu::guiSizeMenu, "125%" });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (40, 30, 791, 850));
}

TEST_F (OptionsMenuTest, SharedFlagsAreWrittenIntoTheMakerWideFile)
{
    // Notifications: on when absent; the item writes the inverse of what it read when built.
    options->build (menu);
    // Keeps the item from this build while the file changes beneath it. It was built ticked, so
    // its action writes 0; a toggle of the file's newer 0 would have written 1.
    auto* notifications = findMenuItem (menu, { OptionsMenu::notificationsItem });
    ASSERT_TRUE (notifications->isTicked);
    writeShared (SettingsKeys::notifications, "0"); // another instance switched it off meanwhile
    // Added after the build, so it survives only if the action takes in the file's present content
    // before saving.
    writeShared ("OtherPlugin", "kept");
    notifications->action();
    EXPECT_EQ (sharedValue (SettingsKeys::notifications), "0");
    EXPECT_EQ (sharedValue ("OtherPlugin"), "kept");
    EXPECT_FALSE (ticked ({ OptionsMenu::notificationsItem }));
    choose ({ OptionsMenu::notificationsItem });
    EXPECT_EQ (sharedValue (SettingsKeys::notifications), "1");

    choose ({ OptionsMenu::leftHandedItem });
    EXPECT_TRUE (processor->leftHandedMouse);
    EXPECT_EQ (sharedValue (SettingsKeys::leftHandedMouse), "1");
    EXPECT_TRUE (ticked ({ OptionsMenu::leftHandedItem }));
    choose ({ OptionsMenu::leftHandedItem });
    EXPECT_EQ (sharedValue (SettingsKeys::leftHandedMouse), "0");

    // Acceleration is read from the file at every build, so another instance's change shows.
    writeShared (SettingsKeys::accelerateGui, "1");
    EXPECT_TRUE (ticked ({ OptionsMenu::acceleratedItem }));
    // Checked after the line above, whose build carries the file's value to the processor.
    EXPECT_TRUE (processor->accelerateGui);
    choose ({ OptionsMenu::acceleratedItem });
    EXPECT_FALSE (processor->accelerateGui);
    EXPECT_EQ (sharedValue (SettingsKeys::accelerateGui), "0");
    EXPECT_EQ (sharedValue ("OtherPlugin"), "kept");

    // Notifications calls nothing back, and acceleration appears once because its switch to 1 came
    // through the file and not through the item.
    EXPECT_EQ (calls, juce::StringArray ("left-handed 1", "left-handed 0", "accelerated 0"));

    // None of these belongs in the plug-in's own file.
    for (const auto* key : { SettingsKeys::notifications, SettingsKeys::leftHandedMouse, SettingsKeys::accelerateGui })
        EXPECT_EQ (pluginValue (key), "") << key;
}

TEST_F (OptionsMenuTest, PageAndAboutItems)
{
    // The default differs from the address set in SetUp, so the opened page below shows that the
    // window's own value is used.
    EXPECT_EQ (OptionsMenu::Window().webPage, WebAddresses::makerSite);
    choose ({ OptionsMenu::webPageItem });
    choose ({ OptionsMenu::aboutItem });
    EXPECT_EQ (calls, juce::StringArray ("open https://www.nemrith.example/quelvo", "about"));
}

TEST_F (OptionsMenuTest, CopyAndPasteCarryEverySetting)
{
    QUELVO_SKIP_WITHOUT_DISPLAY(); // the clipboard is the X server's
    auto& drive = *processor->drive;
    drive.setValueNotifyingHost (0.25f);
    choose ({ OptionsMenu::transferMenu, OptionsMenu::copyItem });
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("Quelvo_SETTINGS"));

    // Moved away from the copied value, so that the paste has something to restore.
    drive.setValueNotifyingHost (0.75f);
    choose ({ OptionsMenu::transferMenu, OptionsMenu::pasteItem });
    EXPECT_NEAR (drive.getValue(), 0.25f, 1e-4f);
}

TEST_F (OptionsMenuTest, TheReTintReachesThePicturesAndCallsBackOnlyWhileTheWindowLives)
{
    // Kept from before the re-tint as the source for the expected picture. An image is a shared
    // handle, so the comparison below also shows that the re-tint makes a new picture instead of
    // writing into this one.
    const auto before = processor->getSharedData().getPicture (SharedData::pillowOn);
    processor->brightness = 0.3f;
    processor->contrast = 0.0f;

    int done = 0;
    auto window = std::make_unique<juce::Component>();
    retintPictures (*processor, *window, [&done]
                    { ++done; });

    // The first re-tint also decodes every picture, which takes a while in a sanitizer build.
    quelvo::test::runMessageLoopUntil ([&done]
                                       { return done != 0; },
                                       60000);

    // Fatal, because after a timeout the pictures would not be adjusted and the pixel checks would
    // mean nothing.
    ASSERT_EQ (done, 1);
    const auto after = processor->getSharedData().getPicture (SharedData::pillowOn);
    const auto expected = SharedData::adjustImage (before, 0.3f, 0.0f);
    const auto x = before.getWidth() / 2, y = before.getHeight() / 2;
    EXPECT_NE (after.getPixelAt (x, y), before.getPixelAt (x, y));
    EXPECT_EQ (after.getPixelAt (x, y), expected.getPixelAt (x, y));

    // The window closes while the re-tint runs: the posted rebuild finds it gone.
    processor->brightness = 0.0f;
    retintPictures (*processor, *window, [&done]
                    { ++done; });
    window.reset();
    // The thread is awaited first, so that what it posts is already queued when the loop runs.
    // Running the loop also settles the callback while the local counter it refers to still
    // exists.
    processor->getSharedData().waitForThreadToExit (5000);
    quelvo::test::runMessageLoopUntil (quelvo::test::pendingDelivered);
    EXPECT_EQ (done, 1);
}
} // namespace
