/*
 * Drives the preset save and delete dialogs against a real processor, a preset browser and real
 * files, then checks what lands on disk and what the processor and browser hold as current. The
 * dialogs show their alerts asynchronously, so a test starts an action, runs the message loop
 * until an alert appears, presses one of its buttons and runs the loop again until the alert has
 * gone. Checks that nothing happened must first deliver the pending messages, or an alert still on
 * its way would go unnoticed. The fixture starts with emptied maker and trash folders, so the
 * files found come from the running test.
 */
#include "editor/PresetDialogs.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/DesktopServices.h"
#include "support/TestHelpers.h"

namespace
{
using quelvo::test::pendingDelivered;
using quelvo::test::runMessageLoopUntil;

/** The alert windows on screen now. */
std::vector<juce::AlertWindow*> alertWindows()
{
    std::vector<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    // Takes a snapshot of raw pointers that the vector does not own. They may dangle once the
    // message loop has run, so the tests fetch the list again after each answer.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            found.push_back (alert);

    return found;
}

/** An alert window's message: it keeps "title. message" in a label for screen readers. */
juce::String messageOf (juce::AlertWindow& alert)
{
    // The title prefix tells the message label from other labels in the window. The cut comes
    // after the first ". ", so with the title "T" the text "T. Gone" gives "Gone".
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith (alert.getName() + ". "))
            return label->getText().fromFirstOccurrenceOf (". ", false, false);

    return {};
}

/** Presses a button of the only alert window and lets its callback run. */
void answer (const juce::String& button)
{
    const auto alerts = alertWindows();
    // A failed ASSERT leaves only this helper, not the test that called it. It also guards the
    // index below.
    ASSERT_EQ (alerts.size(), 1u);
    // The click is posted, not run here, so the loop has to turn before the callback acts. Waiting
    // for no alerts at all means this helper does not suit an answer that brings up a second
    // alert.
    alerts[0]->triggerButtonClick (button);
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return alertWindows().empty(); }));
}

/** Runs the message loop until an alert window shows, as the asynchronous dialogs make it. */
void waitForAnAlert()
{
    EXPECT_TRUE (runMessageLoopUntil ([]
                                      { return ! alertWindows().empty(); }));
}

/** Delivers what the dialogs have posted, for checks that nothing came of it. */
void deliverPending()
{
    runMessageLoopUntil (pendingDelivered);
}

class PresetDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUELVO_SKIP_WITHOUT_DISPLAY();
        // Done before the processor and the settings object are built, so neither is made while
        // files of an earlier test are still there.
        quelvo::test::wipeMakerFolder();
        processor = std::make_unique<QuelvoAudioProcessor>();
        presets = GlobalSettings().getPresetsFolder();
        owner.setBounds (0, quelvo::test::belowHostWindows, 633, 680);
        owner.addAndMakeVisible (browser);
        owner.addToDesktop (0);
        owner.setVisible (true);
        // Built last, because it works on the owner, the processor and the browser, which have to
        // exist first.
        dialogs = std::make_unique<PresetDialogs> (owner, *processor, browser);
        trash = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
        // A leftover A.qvp in the trash would satisfy the delete test without anything having been
        // deleted.
        trash.deleteRecursively();
    }

    void TearDown() override
    {
        // The loop runs over a copied list, so windows that close do not disturb it. The result 0
        // is what a dismissed alert gives.
        for (auto* alert : alertWindows())
            alert->exitModalState (0);

        // The dialogs go before the pending messages are delivered, so callbacks of alerts still
        // open run without them, the same order that the last test checks.
        dialogs.reset();
        deliverPending();
        owner.removeFromDesktop();
        trash.deleteRecursively();
    }

    // The name may hold a subfolder, as in "Factory/Stock.qvp", whose folder is made first. An
    // existing file of that name gets the new content.
    juce::File preset (const juce::String& name, const juce::String& content = "<Quelvo_SETTINGS/>")
    {
        auto file = presets.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    // Members are destroyed in reverse order, so the dialogs go before the browser, the owner and
    // the processor they work on, even if TearDown has not reset them.
    std::unique_ptr<QuelvoAudioProcessor> processor;
    juce::Component owner;
    wexel::ComboboxSubmenu browser;
    std::unique_ptr<PresetDialogs> dialogs;
    juce::File presets, trash;
};

TEST_F (PresetDialogsTest, SavingAddsTheExtensionAndMakesTheFileCurrent)
{
    // The extension is matched without regard to case, so "Loud.QVP" stays as typed. Another
    // ending is part of the name: "Take.v2" gets the extension appended, not its ".v2" replaced.
    const std::pair<const char*, const char*> cases[] = {
        { "Warm", "Warm.qvp" },
        { "Bright.qvp", "Bright.qvp" },
        { "Loud.QVP", "Loud.QVP" },
        { "Take.v2", "Take.v2.qvp" },
        { "Sub/Deep", "Sub/Deep.qvp" },
    };
    presets.getChildFile ("Sub").createDirectory();

    for (const auto& [typed, written] : cases)
    {
        // No message loop runs before the checks, so a save that needs no question must be
        // complete when this returns.
        dialogs->writePresetFile (presets.getChildFile (typed));

        const auto file = presets.getChildFile (written);
        SCOPED_TRACE (typed);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (file.loadFileAsString().contains ("Quelvo_SETTINGS"));
        // Processor and browser both hold the full path, while the display shows the bare name:
        // "Take.v2.qvp" is shown as "Take.v2".
        EXPECT_EQ (processor->getCurrentPresetFile(), file.getFullPathName());
        EXPECT_EQ (browser.getCurrentName(), file.getFullPathName());
        EXPECT_EQ (browser.nameDisplay.getText(), file.getFileNameWithoutExtension());
        EXPECT_TRUE (alertWindows().empty());
    }

    // The last file saved is ticked at once.
    juce::PopupMenu::MenuItemIterator items (browser.menu, true);
    // The iterator is told to go into submenus; "Deep" lies in the folder "Sub" and would
    // otherwise be missed.
    juce::StringArray ticked;

    while (items.next())
        if (items.getItem().isTicked)
            ticked.add (items.getItem().text);

    // Comparing the whole list also proves that the ticks of the four earlier saves have gone.
    EXPECT_EQ (ticked, juce::StringArray ("Deep"));
}

TEST_F (PresetDialogsTest, AFileTheExtensionLandsOnIsAskedAbout)
{
    const auto existing = preset ("Warm.qvp", "old");

    // The typed name has no extension and names no existing file. The clash with "Warm.qvp" arises
    // only when the extension is added, so the question has to be asked after that step.
    dialogs->writePresetFile (presets.getChildFile ("Warm"));
    waitForAnAlert();

    auto alerts = alertWindows();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0]->getName(), PresetDialogs::replaceTitle);
    EXPECT_TRUE (messageOf (*alerts[0]).contains ("\"Warm\""));
    EXPECT_EQ (existing.loadFileAsString(), "old"); // nothing written while asking

    // Taken while the question is open, so the comparison after "Cancel" shows that refusing
    // leaves the current preset alone too.
    const auto before = processor->getCurrentPresetFile();
    answer ("Cancel");
    EXPECT_EQ (existing.loadFileAsString(), "old");
    EXPECT_EQ (processor->getCurrentPresetFile(), before);

    dialogs->writePresetFile (presets.getChildFile ("Warm"));
    waitForAnAlert();
    answer ("OK");
    EXPECT_TRUE (existing.loadFileAsString().contains ("Quelvo_SETTINGS"));
    EXPECT_EQ (processor->getCurrentPresetFile(), existing.getFullPathName());
}

TEST_F (PresetDialogsTest, AFailedSaveIsShownAndChangesNothing)
{
    const auto current = preset ("Current.qvp");
    browser.setCurrentName (current.getFullPathName(), false, false);
    processor->setCurrentPresetFile (current.getFullPathName());
    // A plain file used as a folder makes the write fail: nothing can be created at a path below
    // plain.txt.
    const auto notAFolder = preset ("plain.txt");

    dialogs->writePresetFile (notAFolder.getChildFile ("Inside"));
    waitForAnAlert();

    const auto alerts = alertWindows();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0]->getName(), PresetDialogs::saveErrorTitle);
    EXPECT_TRUE (messageOf (*alerts[0]).isNotEmpty());
    EXPECT_EQ (alerts[0]->getNumButtons(), 1);
    answer ("OK");

    // The path and the shown name must still be those of the preset that was current before, so a
    // failed save may not update them ahead of the write.
    EXPECT_EQ (processor->getCurrentPresetFile(), current.getFullPathName());
    EXPECT_EQ (browser.getCurrentName(), current.getFullPathName());
    EXPECT_EQ (browser.nameDisplay.getText(), "Current");

    // An empty file stands for a chooser closed without a choice. It must end quietly, without the
    // error alert that the failed write above brings.
    dialogs->writePresetFile ({}); // cancelled
    deliverPending();
    EXPECT_TRUE (alertWindows().empty());
}

TEST_F (PresetDialogsTest, TheSaveDialogStartsOnTheCurrentPreset)
{
    const auto user = preset ("Mine.qvp");
    const auto factory = preset ("Factory/Stock.qvp");

    struct Case
    {
        juce::String current;
        juce::File expected;
    };

    // A user preset is offered as it is. A factory preset is offered under the same name but
    // directly in the presets folder, so "Factory/Stock.qvp" becomes "Stock.qvp" and the save does
    // not aim at the factory file.
    const Case cases[] = {
        { user.getFullPathName(), user },
        { factory.getFullPathName(), presets.getChildFile ("Stock.qvp") },
        { "Init", presets }, // "Init" names no file, even though item 1 is current for stepping
    };

    for (const auto& c : cases)
    {
        browser.setCurrentName (c.current, false, false);
        EXPECT_EQ (dialogs->getInitialSaveFile().getFullPathName(), c.expected.getFullPathName()) << c.current;
    }
}

TEST_F (PresetDialogsTest, TheSaveDialogWritesWhatIsTypedIntoIt)
{
    browser.setCurrentName ("Init", false, false);
    dialogs->savePreset();

    ASSERT_NE (dialogs->presetChooser, nullptr);
    juce::FileChooserDialogBox* box = nullptr;

    // The chooser appears asynchronously. The result of the wait is dropped because the check on
    // the pointer below reports a timeout as well.
    runMessageLoopUntil ([this, &box]
                         {
                             for (auto* child : owner.getChildren()) // JUCE's own chooser, inside the window
                                 if (auto* found = dynamic_cast<juce::FileChooserDialogBox*> (child))
                                     box = found;

                             return box != nullptr; });

    ASSERT_NE (box, nullptr);
    // The file browser may be the box's content itself or one of its children, so both places are
    // searched.
    auto* files = dynamic_cast<juce::FileBrowserComponent*> (box->getContentComponent());

    if (files == nullptr)
        for (auto* child : box->getContentComponent()->getChildren())
            if (auto* found = dynamic_cast<juce::FileBrowserComponent*> (child))
                files = found;

    ASSERT_NE (files, nullptr);
    EXPECT_TRUE (files->isSaveMode());
    // "Init" names no file, so the dialog opens on the presets folder itself.
    EXPECT_EQ (files->getRoot(), presets);

    files->setFileName ("Typed");
    juce::Button* save = nullptr;

    for (auto* child : box->getContentComponent()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Save")
            save = button;

    ASSERT_NE (save, nullptr);
    // The click is posted, so the test waits for the display to show the new name, which happens
    // after the file has been written and made current.
    save->triggerClick();
    runMessageLoopUntil ([this]
                         { return browser.nameDisplay.getText() == "Typed"; });

    EXPECT_TRUE (presets.getChildFile ("Typed.qvp").existsAsFile());
    EXPECT_EQ (browser.nameDisplay.getText(), "Typed");
}

TEST_F (PresetDialogsTest, DeleteAsksAboutThePresetNamedAndTrashesIt)
{
    const auto a = preset ("A.qvp");
    preset ("B.qvp");
    browser.setCurrentName (a.getFullPathName(), false, false);

    dialogs->deletePreset();
    waitForAnAlert();
    auto alerts = alertWindows();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0]->getName(), PresetDialogs::deleteTitle);
    // The question names the preset without its extension: "A.qvp" is asked about as "A?".
    EXPECT_EQ (messageOf (*alerts[0]), juce::String (PresetDialogs::deleteQuestion) + "A?");

    // Stepping while the question is open does not change what the answer deletes.
    browser.selectNext();
    ASSERT_EQ (browser.nameDisplay.getText(), "B");
    answer ("OK");

    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (presets.getChildFile ("B.qvp").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("files/A.qvp").existsAsFile());
    // The trash keeps a record beside each file with its original path in URI encoding. The path
    // part of the file's URI is therefore expected, not the plain path name.
    EXPECT_TRUE (trash.getChildFile ("info/A.qvp.trashinfo").loadFileAsString().contains ("Path=" + wexel::fileUri (a).fromFirstOccurrenceOf ("file://", false, false)));
    // No menu item is current after the delete and the browser's timer is running; a cancelled
    // delete leaves the timer stopped. The display keeps "B", the preset stepped to meanwhile.
    EXPECT_EQ (browser.currentItemId, -1);
    EXPECT_TRUE (browser.isTimerRunning());
    EXPECT_EQ (browser.nameDisplay.getText(), "B");
}

TEST_F (PresetDialogsTest, DeleteCancelledOrWithoutAPresetDoesNothing)
{
    const auto a = preset ("A.qvp");

    dialogs->deletePreset(); // nothing current
    browser.setCurrentName ("Init", false, false);
    dialogs->deletePreset(); // "Init" is no file, though item 1 is current for stepping
    // Serves both calls above: an alert from either would show only once the loop has run.
    deliverPending();
    EXPECT_TRUE (alertWindows().empty());

    browser.setCurrentName (a.getFullPathName(), false, false);
    dialogs->deletePreset();
    waitForAnAlert();
    answer ("Cancel");
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_FALSE (browser.isTimerRunning());
}

TEST_F (PresetDialogsTest, AFailedDeleteIsShown)
{
    const auto a = preset ("A.qvp");
    browser.setCurrentName (a.getFullPathName(), false, false);
    dialogs->deletePreset();
    waitForAnAlert();

    a.deleteFile(); // gone before the answer
    ASSERT_EQ (alertWindows().size(), 1u);
    // Pressed directly instead of through answer(), which waits until no alert is left and would
    // trip over the error alert that follows this one.
    alertWindows()[0]->triggerButtonClick ("OK");
    // The title is part of the condition because the question itself is also a single alert and
    // may still be showing on the first pass. The size check comes first, so the index is valid.
    runMessageLoopUntil ([]
                         {
                             const auto shown = alertWindows();
                             return shown.size() == 1 && shown[0]->getName() == PresetDialogs::deleteErrorTitle; });

    const auto alerts = alertWindows();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0]->getName(), PresetDialogs::deleteErrorTitle);
    EXPECT_TRUE (messageOf (*alerts[0]).contains ("\"A\""));
}

TEST_F (PresetDialogsTest, AnAnswerAfterTheWindowHasGoneDoesNothing)
{
    const auto a = preset ("A.qvp");
    browser.setCurrentName (a.getFullPathName(), false, false);
    dialogs->deletePreset();
    waitForAnAlert();

    // The alert is a desktop window of its own and stays open without the dialogs. Its callback
    // then runs with its maker gone and must leave the file alone.
    dialogs.reset(); // the window closed while asking
    answer ("OK");
    EXPECT_TRUE (a.existsAsFile());
}
} // namespace
