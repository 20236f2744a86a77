// The preset box, the preset dialogs, the options menu and the About panel inside the editor.
#include "editor/QuelvoPluginWindow.h"
#include "editor/QuelvoProcessorEditor.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SettingsKeys.h"
#include "support/MenuHelpers.h"
#include "support/TestHelpers.h"

namespace
{
namespace layout = WindowLayout;
using quelvo::test::findMenuItem;
using quelvo::test::pendingDelivered;
using quelvo::test::runMessageLoopUntil;

// Gives each test its own processor and a real editor on the desktop, starting from a wiped
// settings folder. Tests drive the window through chooseOption and press instead of simulated
// clicks.
class WindowPresetsAndOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUELVO_SKIP_WITHOUT_DISPLAY();
        // Comes before the processor is created, so that nothing stored by an earlier test is
        // picked up.
        quelvo::test::wipeMakerFolder();
        presets = GlobalSettings().getPresetsFolder();
        processor = std::make_unique<QuelvoAudioProcessor>();
        // Set before the editor is created; the sizes the tests expect are based on the unscaled
        // 633 by 680.
        processor->guiScale = 1.0;
        editor = std::make_unique<QuelvoProcessorEditor> (*processor);
        editor->setTopLeftPosition (0, quelvo::test::belowHostWindows);
        // A native window is needed here: JUCE attaches an OpenGL context only to a component that
        // is showing.
        editor->addToDesktop (0);
        editor->setVisible (true);
        window = editor->getWindow();
    }

    // GoogleTest calls this even when SetUp leaves early, so it has to cope with an editor and a
    // processor that were never made; resetting an empty unique_ptr does nothing.
    void TearDown() override
    {
        // Alert windows sit on the desktop and not inside the editor, so a test that stopped
        // halfway could leave one open. Counting down keeps the remaining indices valid if a
        // component disappears.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                alert->exitModalState (0);

        // The editor refers to the processor and goes first. The loop then delivers what is still
        // queued while the processor exists.
        editor.reset();
        runMessageLoopUntil (pendingDelivered);
        processor.reset();
    }

    void chooseOption (const std::vector<juce::String>& path)
    {
        // Rebuilt every time so that the item reflects the current state. The path names the
        // submenus from the outside in, ending with the item, whose action is called directly
        // without showing the menu.
        window->buildOptionsMenu();
        auto* item = findMenuItem (window->optionsMenu, path);
        ASSERT_NE (item, nullptr) << path.back();
        item->action();
    }

    void press (layout::TopBarIndex button)
    {
        window->topBarButtons[(size_t) button].onClick();
        // Change messages are normally delivered later by the message loop; this delivers the
        // browser's at once, so a test can check the result right after press.
        window->presetBrowser.dispatchPendingMessages(); // the window loads on the change message
    }

    juce::File presets;
    // Declared before the editor, so the editor is also destroyed first if the members are left to
    // their destructors.
    std::unique_ptr<QuelvoAudioProcessor> processor;
    std::unique_ptr<QuelvoProcessorEditor> editor;
    QuelvoPluginWindow* window = nullptr;
};

TEST_F (WindowPresetsAndOptions, StepsLoadThePresetsIntoTheProcessor)
{
    // Two presets that differ in "Drive", written by the processor itself.
    processor->drive->setValueNotifyingHost (0.2f);
    ASSERT_EQ (processor->savePresetFile (presets.getChildFile ("A.qvp")), "");
    processor->drive->setValueNotifyingHost (0.8f);
    ASSERT_EQ (processor->savePresetFile (presets.getChildFile ("B.qvp")), "");
    // Makes A the starting point. With two files, next gives B, a second next wraps to A, and
    // previous wraps from A to B.
    window->presetBrowser.setCurrentName (presets.getChildFile ("A.qvp").getFullPathName(), false, false);

    press (layout::nextIndex);
    EXPECT_EQ (processor->getCurrentPresetFile(), presets.getChildFile ("B.qvp").getFullPathName());
    EXPECT_NEAR (processor->drive->getValue(), 0.8f, 1e-4f);
    EXPECT_EQ (window->presetBrowser.nameDisplay.getText(), "B");

    press (layout::nextIndex); // wraps
    EXPECT_EQ (processor->getCurrentPresetFile(), presets.getChildFile ("A.qvp").getFullPathName());
    EXPECT_NEAR (processor->drive->getValue(), 0.2f, 1e-4f);

    press (layout::prevIndex); // wraps back
    EXPECT_NEAR (processor->drive->getValue(), 0.8f, 1e-4f);
}

TEST_F (WindowPresetsAndOptions, SaveAndDeleteOpenTheirDialogsInTheWindow)
{
    press (layout::saveIndex);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          for (auto* child : window->getChildren())
                                              if (dynamic_cast<juce::FileChooserDialogBox*> (child) != nullptr)
                                                  return true;

                                          return false; }));
    // Closes the chooser before the delete part starts.
    window->presetDialogs.presetChooser.reset();

    const auto file = presets.getChildFile ("Doomed.qvp");
    ASSERT_EQ (processor->savePresetFile (file), "");
    window->presetBrowser.setCurrentName (file.getFullPathName(), false, false);
    press (layout::deleteIndex);

    juce::AlertWindow* question = nullptr;
    // The question opens as a desktop window, unlike the file chooser above, which was a child of
    // the window; hence the search through the desktop's components.
    runMessageLoopUntil ([&question]
                         {
                             for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                                 if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                                     question = alert;

                             return question != nullptr; });

    ASSERT_NE (question, nullptr);
    question->triggerButtonClick ("OK");
    // The click only ends the dialog; the file is removed when its callback runs, so the loop has
    // to turn first.
    EXPECT_TRUE (runMessageLoopUntil ([&file]
                                      { return ! file.exists(); }));
    // -1 means that no entry is current once the selected preset is gone.
    EXPECT_EQ (window->presetBrowser.currentItemId, -1);
}

TEST_F (WindowPresetsAndOptions, GuiSizesResizeTheEditorAndStoreItsScale)
{
    chooseOption ({ OptionsMenu::guiSizeMenu, "75%" });
    // 633 x 0.75 is 474.75, cut to 474; 680 x 0.75 is exactly 510. The scale derived from the
    // width is therefore about 0.7488, not 0.75.
    EXPECT_EQ (editor->getWidth(), 474);
    EXPECT_EQ (editor->getHeight(), 510);
    EXPECT_DOUBLE_EQ (processor->guiScale, 474.0 / 633.0); // the editor derives it from the width

    // A separate settings object, so the value checked is the stored one.
    GlobalSettings reader;
    EXPECT_DOUBLE_EQ (reader.loadPluginSettings()->getDoubleAttribute (SettingsKeys::windowSize), 474.0 / 633.0);
    EXPECT_TRUE (findMenuItem (window->optionsMenu, { OptionsMenu::guiSizeMenu, "75%" }) != nullptr);
    // Ticks are set when the menu is built, and the last build came before the choice. The 75%
    // entry must be ticked although the stored scale is slightly below 0.75.
    window->buildOptionsMenu();
    EXPECT_TRUE (findMenuItem (window->optionsMenu, { OptionsMenu::guiSizeMenu, "75%" })->isTicked);

    chooseOption ({ OptionsMenu::guiSizeMenu, "125%" });
    // Sizes start from the unscaled window, not the current one: 633 x 1.25 is 791.25, cut to 791,
    // whereas 474 x 1.25 would give 592.
    EXPECT_EQ (editor->getWidth(), 791);
    EXPECT_EQ (editor->getHeight(), 850);
}

TEST_F (WindowPresetsAndOptions, LeftHandedReachesEveryControl)
{
    // With empty lists the loops at the end would pass without checking anything.
    ASSERT_FALSE (window->knobs.isEmpty());
    ASSERT_FALSE (window->switches.isEmpty());
    const auto before = processor->leftHandedMouse;

    // Locked controls change too: lock every other one first.
    for (int i = 0; i < window->knobs.size(); i += 2)
        window->knobs[i]->setLocked (true);

    for (int i = 0; i < window->switches.size(); i += 2)
        window->switches[i]->setLocked (true);

    ASSERT_TRUE (window->knobs[0]->locked);
    chooseOption ({ OptionsMenu::leftHandedItem });

    for (auto* knob : window->knobs)
        EXPECT_EQ (knob->leftHanded, ! before);

    for (auto* button : window->switches)
        EXPECT_EQ (button->leftHanded, ! before);
}

TEST_F (WindowPresetsAndOptions, TheAcceleratedItemAttachesAndDetachesOpenGL)
{
    ASSERT_FALSE (window->isOpenGLAttached());

    chooseOption ({ OptionsMenu::acceleratedItem });
    EXPECT_TRUE (window->isOpenGLAttached());
    EXPECT_TRUE (processor->accelerateGui);
    // The window reports the switch at once, but the context itself attaches only after the
    // message loop has run.
    EXPECT_TRUE (runMessageLoopUntil ([this] // the context made on the shown window, then let go
                                      { return window->openGLContext.isAttached(); }));

    chooseOption ({ OptionsMenu::acceleratedItem });
    EXPECT_FALSE (window->isOpenGLAttached());
    EXPECT_FALSE (processor->accelerateGui);
}

TEST_F (WindowPresetsAndOptions, BrightnessShowsTheOverlayUntilThePicturesAreReTinted)
{
    chooseOption ({ OptionsMenu::picturesMenu, OptionsMenu::brightnessMenu, "+20%" });
    // Checked before the loop runs: the choice returns with the overlay up, and the pictures are
    // finished later.
    EXPECT_TRUE (window->loadingOverlay.isVisible());

    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window->loadingOverlay.isVisible(); },
                                      60000)); // a sanitizer build decodes slowly

    EXPECT_FLOAT_EQ (processor->brightness, 0.2f);
    const auto tinted = processor->getSharedData().getPicture (SharedData::background);
    const auto original = SharedData::adjustImage (tinted, 0.0f, 0.0f); // the same picture, untouched
    EXPECT_TRUE (tinted.isValid() && original.isValid());

    chooseOption ({ OptionsMenu::picturesMenu, OptionsMenu::resetItem });

    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return ! window->loadingOverlay.isVisible(); },
                                      60000));

    const auto reset = processor->getSharedData().getPicture (SharedData::background);
    const auto x = reset.getWidth() / 2, y = reset.getHeight() / 2;
    // Tinting the reset picture by the same 0.2 must reproduce the earlier pixel exactly. If the
    // first tint were still in it, the amount would be applied twice.
    EXPECT_EQ (SharedData::adjustImage (reset, 0.2f, 0.0f).getPixelAt (x, y), tinted.getPixelAt (x, y));
}

TEST_F (WindowPresetsAndOptions, TheAboutItemOpensThePanelOverTheWindow)
{
    EXPECT_EQ (window->aboutWindow.getParentComponent(), window);
    EXPECT_FALSE (window->aboutWindow.isVisible());
    EXPECT_EQ (window->aboutWindow.getBounds(), window->getLocalBounds());

    chooseOption ({ OptionsMenu::aboutItem });
    EXPECT_TRUE (window->aboutWindow.isVisible());
    EXPECT_EQ (window->aboutWindow.panelX, 196);
    EXPECT_EQ (window->aboutWindow.panelY, 163);
    // The panel starts at x = 196, so this point lies beside it; the component found there is
    // still the About window.
    EXPECT_EQ (window->getComponentAt (20, 600), &window->aboutWindow); // it covers the whole window

    juce::Image image (juce::Image::ARGB, 633, 680, true);
    {
        // Painting during the fade would catch the panel half transparent, because
        // paintEntireComponent is told not to ignore alpha.
        EXPECT_TRUE (runMessageLoopUntil ([this] // the fade-in
                                          { return ! window->aboutWindow.animator.isAnimating(); }));
        juce::Graphics g (image);
        window->paintEntireComponent (g, false);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("window-about.png");
    // FileOutputStream appends to an existing file, so an old picture has to be deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace
