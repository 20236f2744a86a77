/*
 * Drives a ComboboxSubmenu over real files and checks the menu it builds, the preset it makes
 * current, the change messages it posts and when it reads the disk. The fixture lays out presets
 * and links, then the tests call the browser's own entry points, including its timer and mouse
 * callbacks, and inspect its state. Preset items are numbered from 1 in menu order while
 * presetPaths counts from 0, so item 3 is presetPaths[2]. Change messages are posted, not sent at
 * once, so a test must call broadcasts() after an action to see them. Folder readings are observed
 * through inotify, which ties these tests to Linux.
 */
#include "editor/PresetBrowser.h"
#include "foundation/DesktopServices.h"
#include "support/MenuHelpers.h"
#include "support/TestHelpers.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
using wexel::ComboboxSubmenu;

// Gives one string per menu row: two spaces of indent per level, "[name]" for a sub-menu, "id
// name" for an item with " *" after a ticked one, and "---" for a separator.
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    return quelvo::test::describeMenu (menu);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** Tells whether a folder has been opened for reading, as the kernel reports it: every listing
    of its entries opens it (openings in a row may be reported as one). */
class FolderOpenings
{
public:
    explicit FolderOpenings (const juce::File& folder)
        : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        // A constructor cannot return a failure, so the outcome is kept in a flag. The test must
        // assert it first: without a watch, take() would report 0 forever and look like "no
        // reading".
        watching = descriptor >= 0 && inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_OPEN) >= 0;
    }

    ~FolderOpenings()
    {
        if (descriptor >= 0)
            close (descriptor);
    }

    /** The reported openings of the folder itself since the last call (not of its files). */
    int take()
    {
        int count = 0;
        // Events are read in place through a cast pointer, hence the alignment. The buffer must
        // hold at least one whole event with its name, or read() fails instead of returning a part
        // of it.
        alignas (inotify_event) char buffer[8192];

        for (;;)
        {
            const auto length = read (descriptor, buffer, sizeof (buffer));

            // An empty queue makes read() return -1, which is the normal way out. Since the queue
            // is drained by then, the next call counts from zero.
            if (length <= 0)
                return count;

            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);

                // An event about the watched folder itself carries no name, so its len is 0.
                // Opening a file or sub-folder inside it reports the entry's name and is left out.
                // The mask test drops other nameless events, such as a queue overflow.
                if (event->len == 0 && (event->mask & IN_OPEN) != 0)
                    ++count;

                // Events vary in size: len covers the name with its padding zeros, so header plus
                // len leads exactly to the next event.
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
    }

    bool watching = false;

private:
    int descriptor;
};

// Gives each test a presets folder without presets, so that item numbers can be predicted, and a
// second folder outside it for link targets and extra roots.
class PresetBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quelvo::test::wipeMakerFolder();
        presets = GlobalSettings().getPresetsFolder();
        outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Elsewhere");
        // Also cleared here, not just in TearDown, because a run that was cut short may have left
        // files behind.
        outside.deleteRecursively();
        browser = std::make_unique<ComboboxSubmenu>();
        browser->addChangeListener (&changes);
        // Records the address instead of opening a file manager, and reports success. The lambda
        // captures the fixture, so it must be replaced before the fixture goes away.
        wexel::setUriLauncher ([this] (const juce::String& uri)
                               { launched.add (uri); return true; });
    }

    void TearDown() override
    {
        wexel::setUriLauncher ({});
        // The browser holds a pointer to changes, which is declared later and would therefore be
        // destroyed first. Resetting the browser here lets it go while its listener still exists.
        browser.reset();
        outside.deleteRecursively();
    }

    // Creates missing parent folders, so "Bass/Deep/C.qvp" works in one call, and overwrites a
    // file that is already there.
    juce::File preset (const juce::String& relativePath)
    {
        auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<Quelvo_SETTINGS/>");
        return file;
    }

    // Returns void because ASSERT_EQ needs that; a failure leaves this helper but not the calling
    // test. The target need not exist, which allows dangling links, but nothing may exist yet at
    // the link's own path.
    static void link (const juce::File& at, const juce::File& target)
    {
        at.getParentDirectory().createDirectory();
        ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    }

    /** Delivers the posted change messages now and returns how many came. */
    int broadcasts()
    {
        // Messages posted since the last delivery are merged into one callback. Call this after
        // each step to count steps; two steps followed by one call would count as 1.
        browser->dispatchPendingMessages();
        const auto count = changes.count;
        changes.count = 0;
        return count;
    }

    juce::File presets, outside;
    std::unique_ptr<ComboboxSubmenu> browser;
    ChangeCounter changes;
    juce::StringArray launched;
};

// Numbers are handed out depth first in display order, with sub-folders before files at each
// level: Deep is walked before B, so C is 3 and B is 4. Digits compare as numbers (9 before 10)
// and case is ignored ("Preset 2" before "preset 10"). The text file gets no row.
TEST_F (PresetBrowser, MenuMirrorsTheFolderSubFoldersFirstInNaturalOrder)
{
    preset ("Preset 2.qvp");
    preset ("preset 10.qvp");
    preset ("Alpha.qvp");
    preset (".qvp");
    preset ("Bass/B.qvp");
    preset ("Bass/Deep/C.qvp");
    preset ("10 Keys/K.qvp");
    preset ("9 Keys/J.qvp");
    presets.getChildFile ("Empty").createDirectory();
    presets.getChildFile ("readme.txt").replaceWithText ("not a preset");

    browser->buildMenu (false);

    const std::vector<std::string> expected {
        "[9 Keys]",
        "  1 J",
        "[10 Keys]",
        "  2 K",
        "[Bass]",
        "  [Deep]",
        "    3 C",
        "  4 B",
        "[Empty]",
        "5 .qvp",
        "6 Alpha",
        "7 Preset 2",
        "8 preset 10",
        "---",
        "99999 Open presets folder",
    };
    EXPECT_EQ (describe (browser->menu), expected);
    // Eight presets took 1 to 8. The folder item has a fixed id and does not advance the counter.
    EXPECT_EQ (browser->nextItemId, 9);
    EXPECT_EQ (browser->presetPaths[2], presets.getChildFile ("Bass/Deep/C.qvp").getFullPathName());
    EXPECT_TRUE (browser->menuBuilt);
}

TEST_F (PresetBrowser, LinksAreFollowedOnceAndNeverBackIntoThemselves)
{
    preset ("A.qvp");
    auto shared = outside.getChildFile ("Shared");
    // create() makes the parent folders too and leaves the file empty. It is listed all the same,
    // so a row depends on the file's name and not on its content.
    shared.getChildFile ("S.qvp").create();
    auto other = outside.getChildFile ("Other");
    other.getChildFile ("O.qvp").create();

    link (presets.getChildFile ("Back Home"), presets); // a cycle through the root
    link (presets.getChildFile ("Everything"), juce::File ("/")); // holds the root, and far more
    link (presets.getChildFile ("Bass/Up"), presets.getChildFile ("Bass")); // a cycle one level down
    link (presets.getChildFile ("Shared 1"), shared);
    link (presets.getChildFile ("Shared 2"), shared); // the same target again
    link (shared.getChildFile ("To Other"), other);
    link (other.getChildFile ("To Shared"), shared); // a cycle between two outside folders
    link (presets.getChildFile ("Gone"), outside.getChildFile ("missing"));

    browser->buildMenu (false);

    // Skipped links leave no row at all, not even an empty sub-menu. Shared 1 uses up its target,
    // so Shared 2 is dropped, and To Shared is dropped inside To Other because it leads back to a
    // folder being walked.
    const std::vector<std::string> expected {
        "[Bass]",
        "[Shared 1]",
        "  [To Other]",
        "    1 O",
        "  2 S",
        "3 A",
        "---",
        "99999 Open presets folder",
    };
    EXPECT_EQ (describe (browser->menu), expected);
    // The stored path is that of the link's target, not one through "Shared 1".
    EXPECT_EQ (browser->presetPaths[1], shared.getChildFile ("S.qvp").getFullPathName());
}

TEST_F (PresetBrowser, DeepFoldersStopAtTheDepthLimit)
{
    juce::String path;

    for (int level = 0; level < ComboboxSubmenu::maxFolderDepth + 5; ++level)
        path << "L" << level << "/";

    preset (path + "Deepest.qvp");
    preset ("Top.qvp");

    browser->buildMenu (false);

    int depth = 0;
    const juce::PopupMenu* level = &browser->menu;

    // Follows the first row of each menu, which works because sub-folders come before files. The
    // root menu counts as depth 0. The pointer refers to sub-menus owned by browser->menu, so the
    // menu must not be rebuilt during the walk.
    while (true)
    {
        juce::PopupMenu::MenuItemIterator items (*level);

        if (! items.next() || items.getItem().subMenu == nullptr)
            break;

        level = items.getItem().subMenu.get();
        ++depth;
    }

    EXPECT_EQ (depth, ComboboxSubmenu::maxFolderDepth);
    // Deepest.qvp lies five folders below the limit, so it is neither listed nor given a number.
    EXPECT_EQ (browser->presetPaths, juce::StringArray (presets.getChildFile ("Top.qvp").getFullPathName()));
}

TEST_F (PresetBrowser, StepsWrapAtBothEnds)
{
    preset ("A.qvp");
    preset ("B.qvp");
    preset ("C.qvp");
    const auto path = [this] (const char* name)
    { return presets.getChildFile (name).getFullPathName(); };

    // No menu exists yet, so naming a preset file builds one in order to find its number. Showing
    // a name this way posts no change message.
    browser->setCurrentName (path ("C.qvp"), false, false);
    ASSERT_EQ (browser->currentItemId, 3);
    EXPECT_EQ (broadcasts(), 0);

    struct Step
    {
        bool next;
        const char* expected;
        int expectedId;
    };

    // The rows build on each other: starting from item 3, the current item goes 1, 2, 1, 3, 2.
    const Step steps[] = {
        { true, "A.qvp", 1 }, // past the last: the first
        { true, "B.qvp", 2 },
        { false, "A.qvp", 1 },
        { false, "C.qvp", 3 }, // before the first: the last
        { false, "B.qvp", 2 },
    };

    for (const auto& step : steps)
    {
        step.next ? browser->selectNext() : browser->selectPrevious();
        SCOPED_TRACE (step.expected);
        EXPECT_EQ (browser->getCurrentName(), path (step.expected));
        EXPECT_EQ (browser->currentItemId, step.expectedId);
        EXPECT_EQ (browser->nameDisplay.getText(), ComboboxSubmenu::displayName (path (step.expected)));
        EXPECT_EQ (broadcasts(), 1);

        // Exactly the current preset is ticked.
        for (const auto& line : describe (browser->menu))
            EXPECT_EQ (line.back() == '*', line == std::to_string (step.expectedId) + " " + juce::File (path (step.expected)).getFileNameWithoutExtension().toStdString() + " *");
    }
}

TEST_F (PresetBrowser, InitIsShownWithoutAScanAndTheFirstStepLandsOnAPreset)
{
    preset ("A.qvp");
    preset ("B.qvp");

    browser->setCurrentName ("Init", false, false);
    EXPECT_EQ (browser->nameDisplay.getText(), "Init");
    // Item 1 is assumed before anything has been scanned. The later step counts on from it, 1 to
    // 2, which is why it lands on B and passes over A.
    EXPECT_EQ (browser->currentItemId, 1);
    EXPECT_FALSE (browser->menuBuilt);
    EXPECT_EQ (browser->getShownPresetFile(), "");

    // The menu is built before the step, so the step finds the second preset instead of
    // blanking the name.
    browser->selectNext();
    EXPECT_EQ (browser->getCurrentName(), presets.getChildFile ("B.qvp").getFullPathName());
    EXPECT_EQ (browser->nameDisplay.getText(), "B");
    EXPECT_EQ (broadcasts(), 1);
}

TEST_F (PresetBrowser, TheFirstPresetShownIsFoundAndTicked)
{
    preset ("A.qvp");
    const auto b = preset ("B.qvp");

    browser->setCurrentName (b.getFullPathName(), false, false);

    EXPECT_EQ (browser->currentItemId, 2);
    EXPECT_EQ (browser->nameDisplay.getText(), "B");
    EXPECT_EQ (describe (browser->menu)[1], "2 B *");
    EXPECT_EQ (broadcasts(), 0);

    // A path that names no preset shows its name and keeps the current item.
    browser->setCurrentName (presets.getChildFile ("Old Song.qvp").getFullPathName(), false, false);
    EXPECT_EQ (browser->nameDisplay.getText(), "Old Song");
    EXPECT_EQ (browser->currentItemId, 2);
}

TEST_F (PresetBrowser, AnEmptyFolderStepsOntoTheEmptyName)
{
    browser->buildMenu (false);
    EXPECT_EQ (describe (browser->menu), (std::vector<std::string> { "---", "99999 Open presets folder" }));

    // With no presets, a step still moves the number and still notifies. Items 1 and 0 have no
    // path, so the current name is empty, and listeners must cope with that.
    browser->selectNext();
    EXPECT_EQ (browser->currentItemId, 1);
    EXPECT_EQ (browser->getCurrentName(), "");
    EXPECT_EQ (broadcasts(), 1);

    browser->selectPrevious();
    EXPECT_EQ (browser->currentItemId, 0);
    EXPECT_EQ (broadcasts(), 1);
}

TEST_F (PresetBrowser, TheFolderItemOpensTheFolderAndChangesNothing)
{
    const auto a = preset ("A.qvp");
    browser->setCurrentName (a.getFullPathName(), false, false);

    browser->selectItem (ComboboxSubmenu::openFolderItemId);
    // A popup menu reports 0 when it is closed without a choice, so 0 can never be a preset's
    // number.
    browser->handleMenuResult (0, browser->presetPaths); // dismissed

    EXPECT_EQ (launched, juce::StringArray (wexel::fileUri (presets)));
    EXPECT_TRUE (launched[0].startsWith ("file:///"));
    EXPECT_EQ (browser->currentItemId, 1);
    EXPECT_EQ (broadcasts(), 0);
}

TEST_F (PresetBrowser, AVanishedPresetNeverLoadsItsNeighbour)
{
    const auto a = preset ("A.qvp");
    const auto b = preset ("B.qvp");
    preset ("C.qvp");
    browser->setCurrentName (a.getFullPathName(), false, false);
    // A copy of the paths as the menu showed them. handleMenuResult looks the chosen number up in
    // this list, because a rescan may have renumbered the browser's own.
    const auto shown = browser->presetPaths;

    b.deleteFile(); // gone between the menu's build and the click

    // After B is gone, a fresh scan would make C item 2. The browser notices the missing file,
    // rescans down to two presets, and keeps A current and ticked rather than loading C.
    browser->selectItem (2);
    EXPECT_EQ (broadcasts(), 0);
    EXPECT_EQ (browser->getCurrentName(), a.getFullPathName());
    EXPECT_EQ (browser->presetPaths.size(), 2);
    EXPECT_EQ (describe (browser->menu)[0], "1 A *");

    // A choice from a menu shown before a rescan goes to the preset that was shown.
    preset ("0 First.qvp");
    browser->buildMenu (false);
    browser->handleMenuResult (3, shown);
    EXPECT_EQ (broadcasts(), 1);
    EXPECT_EQ (browser->getCurrentName(), presets.getChildFile ("C.qvp").getFullPathName());

    // The fresh menu holds 0 First, A and C, so number 2 there would be A. Looked up in the shown
    // list it is B, whose file is missing, so nothing is loaded.
    browser->handleMenuResult (2, shown); // B, still gone
    EXPECT_EQ (broadcasts(), 0);
    EXPECT_EQ (browser->getCurrentName(), presets.getChildFile ("C.qvp").getFullPathName());
}

TEST_F (PresetBrowser, DeletionsRebuildOnceAfterTheDelay)
{
    const auto a = preset ("A.qvp");
    const auto b = preset ("B.qvp");
    browser->setCurrentName (b.getFullPathName(), false, false);

    b.deleteFile();
    browser->buildMenu (true);
    a.deleteFile();
    browser->buildMenu (true);

    // A deferred rebuild forgets the current preset at once, but the old paths and the displayed
    // name stay until the timer fires.
    EXPECT_EQ (browser->currentItemId, -1);
    EXPECT_EQ (browser->getCurrentName(), "");
    EXPECT_TRUE (browser->isTimerRunning());
    EXPECT_EQ (browser->getTimerInterval(), ComboboxSubmenu::deferredRebuildMs);
    EXPECT_EQ (browser->presetPaths.size(), 2); // not yet rescanned
    EXPECT_EQ (browser->nameDisplay.getText(), "B");

    // Called directly to avoid waiting for the delay. The callback stops the timer itself, so one
    // rebuild serves both deletions.
    browser->timerCallback();
    EXPECT_FALSE (browser->isTimerRunning());
    EXPECT_EQ (describe (browser->menu), (std::vector<std::string> { "---", "99999 Open presets folder" }));

    // After a deletion the next step starts from the first preset again.
    preset ("C.qvp");
    preset ("D.qvp");
    browser->buildMenu (true);
    browser->timerCallback();
    browser->selectNext();
    EXPECT_EQ (browser->getCurrentName(), presets.getChildFile ("C.qvp").getFullPathName());
}

TEST_F (PresetBrowser, DeferredRebuildRunsFromTheMessageLoop)
{
    preset ("A.qvp");
    browser->buildMenu (false);
    preset ("B.qvp");
    browser->buildMenu (true);

    // Confirms that the timer was started; otherwise the wait below would succeed at once without
    // any rebuild.
    EXPECT_TRUE (browser->isTimerRunning());
    EXPECT_TRUE (quelvo::test::runMessageLoopUntil ([this]
                                                    { return ! browser->isTimerRunning(); }));
    EXPECT_EQ (browser->presetPaths.size(), 2);
}

TEST_F (PresetBrowser, RootsExclusionsAndEmptyFoldersWhenAsked)
{
    preset ("Keep/K.qvp");
    preset ("Skip/S.qvp");
    presets.getChildFile ("Hollow/Deeper").createDirectory();
    outside.getChildFile ("Root Two/R.qvp").create();

    browser->excludedFolderNames.add ("Skip");
    browser->hideEmptyFolders = true;
    browser->buildMenu (false);
    // Hollow contains a folder but no preset at any depth, so it counts as empty and disappears
    // with Deeper. The excluded Skip takes its preset with it, and no number is spent on S.
    EXPECT_EQ (describe (browser->menu), (std::vector<std::string> { "[Keep]", "  1 K", "---", "99999 Open presets folder" }));

    // Several roots, in order, replace the presets folder; the override is the folder opened.
    browser->excludedFolderNames.clear();
    browser->hideEmptyFolders = false;
    browser->rootFolders = { outside.getFullPathName(), presets.getChildFile ("Skip").getFullPathName() };
    browser->folderOverride = outside.getFullPathName();
    browser->buildMenu (false);
    // The contents of each root go straight to the top level without a row for the root itself,
    // and numbering runs on from one root to the next.
    EXPECT_EQ (describe (browser->menu), (std::vector<std::string> { "[Root Two]", "  1 R", "2 S", "---", "99999 Open presets folder" }));

    browser->selectItem (ComboboxSubmenu::openFolderItemId);
    EXPECT_EQ (launched, juce::StringArray (wexel::fileUri (outside)));
}

TEST_F (PresetBrowser, StepsReadTheFoldersOnlyAfterAChange)
{
    // Links to big trees, so every scan walks as far as the limits let it (trees where no other
    // program keeps presets that could come and go during the test).
    const auto a = preset ("A.qvp");
    preset ("B.qvp");
    preset ("C.qvp");
    link (presets.getChildFile ("System"), juce::File ("/usr"));
    link (presets.getChildFile ("Processes"), juce::File ("/proc"));
    link (presets.getChildFile ("Devices"), juce::File ("/dev"));

    // Created after the files and links but before the first showing, so that the first scan is
    // the first reading it sees. The watch covers the presets folder alone, not its sub-folders.
    FolderOpenings openings (presets);
    ASSERT_TRUE (openings.watching);
    browser->setCurrentName (a.getFullPathName(), false, false);
    EXPECT_GT (openings.take(), 0); // the first showing reads the folder

    int loads = 0;

    for (int step = 0; step < 8; ++step)
    {
        // Steps 2 and 5 go back, the others forward. From A this gives B, C, B, C, A, C, A, B, so
        // both ends are crossed and the run finishes on B.
        step % 3 == 2 ? browser->selectPrevious() : browser->selectNext();
        loads += broadcasts();
    }

    EXPECT_EQ (loads, 8);
    EXPECT_EQ (browser->getCurrentName(), presets.getChildFile ("B.qvp").getFullPathName());
    EXPECT_EQ (openings.take(), 0) << "nothing changed, yet the steps read the folder again";

    // A preset saved, as the save dialog then shows it: read again, found and current.
    const auto saved = preset ("B2.qvp");
    // The last argument is true here, and the folder is read again although a menu is already
    // built. B2 sorts between B and C.
    browser->setCurrentName (saved.getFullPathName(), false, true);
    EXPECT_GT (openings.take(), 0);
    EXPECT_EQ (browser->getCurrentName(), saved.getFullPathName());
    EXPECT_EQ (browser->presetPaths.size(), 4);

    // One removed behind the browser's back: the step onto it reads again and loads nothing.
    presets.getChildFile ("C.qvp").deleteFile();
    browser->selectNext();
    EXPECT_GT (openings.take(), 0);
    EXPECT_EQ (broadcasts(), 0);
    EXPECT_EQ (browser->presetPaths.size(), 3);
    EXPECT_EQ (browser->getCurrentName(), saved.getFullPathName());

    // One added in a sub-folder (named to come before the links, which use up the folder
    // limit): the next step reads again, and the step after it reaches the new preset.
    const auto added = preset ("Bank/D.qvp");
    // The target is chosen from the list as it stood: B2 is the last of A, B, B2, so the step
    // wraps to A. The new reading puts D first and makes A item 2, so the step back then reaches D
    // without another reading.
    browser->selectNext();
    EXPECT_GT (openings.take(), 0);
    EXPECT_EQ (broadcasts(), 1);
    EXPECT_EQ (browser->getCurrentName(), a.getFullPathName());
    browser->selectPrevious();
    EXPECT_EQ (openings.take(), 0);
    EXPECT_EQ (broadcasts(), 1);
    EXPECT_EQ (browser->getCurrentName(), added.getFullPathName());
}

TEST (PresetBrowserNames, DisplayNamesComeFromTheFileName)
{
    // Plain strings; none of these files exist. Just the last extension is removed, a name that is
    // nothing but an extension is kept whole, and a backslash is an ordinary character, not a
    // separator.
    const std::pair<const char*, const char*> cases[] = {
        { "/p/Warm.qvp", "Warm" },
        { "/p/.qvp", ".qvp" },
        { "/p/two.dots.qvp", "two.dots" },
        { "/p/back\\slash.qvp", "back\\slash" },
        { "/p/Folder", "Folder" },
        { "Init", "Init" },
        { "", "" },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (ComboboxSubmenu::displayName (path), expected) << path;
}

TEST_F (PresetBrowser, AClickShowsTheBuiltMenu)
{
    QUELVO_SKIP_WITHOUT_DISPLAY();
    preset ("A.qvp");
    // Leaves the menu unbuilt, so that the click has to build it.
    browser->setCurrentName ("Init", false, false);

    juce::Component window;
    window.setBounds (100, quelvo::test::belowHostWindows, 400, 200);
    // Adding a child this way does not transfer ownership; the browser still belongs to the
    // fixture.
    window.addAndMakeVisible (*browser);
    browser->setBounds (10, 12, 180, 25);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto before = juce::Desktop::getInstance().getNumComponents();
    browser->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, browser.get(), browser.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));

    EXPECT_TRUE (browser->menuBuilt);
    EXPECT_EQ (describe (browser->menu)[0], "1 A"); // "Init" is no file: nothing ticked
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    juce::PopupMenu::dismissAllActiveMenus();
    // The modal state ends through the message loop, not inside the dismiss call. Waiting for it
    // keeps the menu from outliving the window, which is a local of this test.
    EXPECT_TRUE (quelvo::test::runMessageLoopUntil ([]
                                                    { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (broadcasts(), 0);
    window.removeFromDesktop();
}
} // namespace
