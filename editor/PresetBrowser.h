#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "foundation/GlobalSettings.h"

namespace wexel
{
/** The preset box of the top bar: shows the current preset's name and, on a click, a menu that
    mirrors the presets folder (sub-folders as submenus first, then the folder's presets, each
    level in natural order, and last "Open presets folder").

    Choosing a preset or stepping broadcasts a change; the listener then loads getCurrentName().
    Knows nothing of the processor: it reaches the disk through juce::File and its own settings.
    Message thread only.
*/
class ComboboxSubmenu : public juce::Component
    , public juce::ChangeBroadcaster
    , public juce::Timer
{
public:
    static constexpr int openFolderItemId = 99999;
    static constexpr int deferredRebuildMs = 1000;

    /** How deep sub-folders are followed, and how many folders one build visits at most: a
        linked tree is never walked without end. */
    static constexpr int maxFolderDepth = 12;
    static constexpr int maxFolderCount = 2000;

    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    /** Deferred: forgets the current item and rebuilds in deferredRebuildMs (restarted by every
        call). Otherwise rescans the disk and rebuilds the menu now.

        Stepping and showing a preset rebuild the menu too, but from the last scan for as long
        as none of the folders it read has changed: a folder holding links to large trees would
        otherwise stall the window at every step. */
    void buildMenu (bool deferred);

    /** Adds the sub-folders of a folder to a menu, each as a submenu of its own sub-folders and
        presets. */
    void addFolderSubmenu (juce::PopupMenu& parentMenu, const juce::File& folder);

    /** The path of the current item, or empty when none is known. */
    juce::String getCurrentName() const;

    /** The preset file the display names: empty while "Init" (no file) is shown. */
    juce::String getShownPresetFile() const;

    /** Shows a preset path (or "Init") and makes its item current; never broadcasts. */
    void setCurrentName (const juce::String& text, bool showTextAsGiven, bool rebuildFirst);

    /** A menu choice: the folder item reveals the folder, any other id becomes current and is
        broadcast, unless its file has gone since the menu was built. */
    void selectItem (int itemId);

    /** The result of a menu shown with the given preset paths: ids are mapped through those
        paths, so a rebuild while the menu was open never turns a choice into another preset. */
    void handleMenuResult (int result, const juce::StringArray& shownPaths);

    /** Steps to the next or previous preset, wrapping at both ends. */
    void selectNext();
    void selectPrevious();

    void applyLookAndFeel (juce::LookAndFeel* newLookAndFeel);

    /** The folder browsed: the override when set, otherwise the presets folder. */
    juce::File getBrowsedFolder();

    /** Shows the browsed folder in the desktop's file manager. */
    void revealFolder();

    /** A file's name for the display: its name without the last extension, unless the name
        is only an extension (".qvp" stays ".qvp"). */
    static juce::String displayName (const juce::String& path);

    /** Natural order of names, ignoring case (runs of digits by value). */
    static bool nameLess (const juce::File& a, const juce::File& b);

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** The deferred rebuild. */
    void timerCallback() override;

    //==============================================================================
    /** When set, a click calls it instead of showing the menu. */
    std::function<void()> onClick;

    bool menuBuilt = false;
    juce::Label nameDisplay;
    juce::PopupMenu menu;
    juce::StringArray presetPaths;
    juce::String folderOverride;
    juce::StringArray excludedFolderNames;
    bool hideEmptyFolders = false;
    juce::StringArray rootFolders;
    int nextItemId = 1;
    int currentItemId = 0; // 0: none known; -1: none until the next rebuild
    GlobalSettings settings;

private:
    struct Scan;
    struct ScannedFolder;
    struct ScannedTree;

    void ensureMenuBuilt();
    void rebuild (const juce::String& tickedPath, bool rescan);
    juce::String scanKey();
    void scanFolders (const juce::String& key);
    void scanFolderLevel (ScannedFolder& target, const juce::File& folder, int depth, Scan& scan);
    void scanPresets (ScannedFolder& target, const juce::File& folder, Scan& scan);
    void addScannedFolders (juce::PopupMenu& parentMenu, const ScannedFolder& folder, const juce::String& tickedPath);
    void addScannedPresets (juce::PopupMenu& target, const ScannedFolder& folder, const juce::String& tickedPath);
    juce::String pathOfItem (int itemId) const;
    void choose (int itemId, const juce::String& path);

    std::unique_ptr<ScannedTree> scanned;
    bool showingInit = false; // "Init" is shown: item 1 is current for stepping, but named by nothing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace wexel
