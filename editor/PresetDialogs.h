#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PresetBrowser.h"
#include "foundation/GlobalSettings.h"

class QuelvoAudioProcessor;

/** The window's preset actions that ask the user: saving through a file chooser and deleting
    after a question.

    Every dialog is asynchronous and drawn by the owner's look-and-feel (the file chooser is
    JUCE's own, inside the owner, never a desktop tool that would move the host's working
    folder). Each callback holds the owner through a SafePointer and does nothing once the owner
    has gone. Message thread only.
*/
class PresetDialogs
{
public:
    PresetDialogs (juce::Component& owner, QuelvoAudioProcessor& processor, wexel::ComboboxSubmenu& browser);
    ~PresetDialogs();

    /** Save mode, files only, and the chooser's own question before it replaces a file. */
    static constexpr int saveFlags = juce::FileBrowserComponent::saveMode
                                     | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting;

    static constexpr const char* saveTitle = "Save Preset";
    static constexpr const char* filePattern = "*.qvp";
    static constexpr const char* saveErrorTitle = "Preset Not Saved";
    static constexpr const char* replaceTitle = "Replace Preset";
    static constexpr const char* deleteTitle = "Delete Preset";
    static constexpr const char* deleteQuestion = "Move this preset to the trash: ";
    static constexpr const char* deleteErrorTitle = "Preset Not Deleted";

    /** Presets under a folder of this name are never offered for overwriting: the chooser opens
        on the presets folder with the same name instead. */
    static constexpr const char* factoryFolderMarker = "/factory/";

    /** Opens the save dialog; its result goes to writePresetFile. */
    void savePreset();

    /** The file the save dialog starts on, from the current preset. */
    juce::File getInitialSaveFile();

    /** Saves the current settings to the chosen file (".qvp" added when missing; a file that
        the added extension would replace is asked about first). A failure is shown in an alert
        window and changes nothing; success makes the file the current preset. An empty choice
        (cancelled) does nothing. */
    void writePresetFile (const juce::File& chosen);

    /** Asks whether to delete the current preset; nothing is asked when there is none. The file
        is taken when the question is asked, so the answer acts on the preset that was named. */
    void deletePreset();

    /** The answer: 0 does nothing; otherwise the file goes to the desktop trash and the menu is
        rebuilt a moment later. A failure is shown in an alert window. */
    void deleteCurrentPresetFile (int result, const juce::File& file);

    /** The chosen file with ".qvp" added unless it already ends so (in any case). */
    static juce::File withPresetExtension (const juce::File& chosen);

    /** The save dialog, kept so that it outlives the click; replaced on every save. */
    std::unique_ptr<juce::FileChooser> presetChooser;

private:
    /** What an asynchronous callback holds: it acts only while both the owner and this object
        still exist. */
    struct Guard
    {
        juce::Component::SafePointer<juce::Component> owner;
        juce::WeakReference<PresetDialogs> dialogs;

        bool alive() const { return owner != nullptr && dialogs != nullptr; }
    };

    void writeNow (const juce::File& file);
    void showError (const juce::String& title, const juce::String& message);

    juce::Component& owner;
    QuelvoAudioProcessor& processor;
    wexel::ComboboxSubmenu& browser;
    GlobalSettings settings;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetDialogs)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDialogs)
};
