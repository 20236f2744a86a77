#include "editor/PresetBrowser.h"

#include "foundation/DesktopServices.h"

#include <climits>
#include <cstdlib>

namespace wexel
{
namespace
{
/** The real folder behind a path, every link on the way resolved. */
juce::File canonicalFolder (const juce::File& folder)
{
    char resolved[PATH_MAX];

    if (realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));

    return folder;
}

void sortByName (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), ComboboxSubmenu::nameLess);
}
} // namespace

/** What one build has walked: the real folders from the root down to the folder being listed,
    and every link target already followed. */
struct ComboboxSubmenu::Scan
{
    juce::Array<juce::File> chain;
    juce::StringArray followedLinks;
    int folderCount = 0;
    juce::String tickedPath; // empty: the item whose id is current is ticked

    /** A folder that is, or holds, a folder being listed would lead back into itself. */
    bool wouldCycle (const juce::File& realFolder) const
    {
        for (const auto& entry : chain)
            if (entry == realFolder || entry.isAChildOf (realFolder))
                return true;

        return false;
    }
};

ComboboxSubmenu::ComboboxSubmenu()
{
    nameDisplay.setFont (juce::Font (14.0f, juce::Font::plain));
    nameDisplay.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
    nameDisplay.setJustificationType (juce::Justification::centred);
    nameDisplay.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameDisplay);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    stopTimer();
    nameDisplay.setLookAndFeel (nullptr);
}

//==============================================================================
void ComboboxSubmenu::buildMenu (bool deferred)
{
    if (deferred)
    {
        currentItemId = -1;
        startTimer (deferredRebuildMs);
        return;
    }

    rebuild (getCurrentName());
}

void ComboboxSubmenu::rebuild (const juce::String& tickedPath)
{
    // The current item is followed by its path, so a rescan that shifts the ids keeps the tick
    // on the same preset; without a path (no preset, "Init") the id itself is ticked.
    const auto tickByPath = tickedPath.isNotEmpty();

    menu.clear();
    presetPaths.clear();
    nextItemId = 1;

    juce::Array<juce::File> roots;

    if (rootFolders.isEmpty())
        roots.add (getBrowsedFolder());
    else
        for (const auto& root : rootFolders)
            if (juce::File::isAbsolutePath (root))
                roots.add (juce::File (root));

    Scan scan;
    scan.tickedPath = tickedPath;
    activeScan = &scan;

    for (const auto& root : roots)
    {
        scan.chain.clearQuick();
        scan.chain.add (canonicalFolder (root));
        addFolderLevel (menu, root, 0, scan);
        addPresetItems (menu, root);
    }

    activeScan = nullptr;

    if (tickByPath)
        currentItemId = presetPaths.indexOf (tickedPath) + 1;

    // Added as an item, since addSeparator leaves out a separator that would come first.
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    menu.addItem (std::move (separator));
    menu.addItem (openFolderItemId, TRANS ("Open presets folder"), true, false);
    menuBuilt = true;
}

void ComboboxSubmenu::addFolderSubmenu (juce::PopupMenu& parentMenu, const juce::File& folder)
{
    if (activeScan != nullptr)
    {
        addFolderLevel (parentMenu, folder, 0, *activeScan);
        return;
    }

    Scan scan;
    scan.chain.add (canonicalFolder (folder));
    activeScan = &scan;
    addFolderLevel (parentMenu, folder, 0, scan);
    activeScan = nullptr;
}

void ComboboxSubmenu::addFolderLevel (juce::PopupMenu& parentMenu, const juce::File& folder, int depth, Scan& scan)
{
    if (depth >= maxFolderDepth)
        return;

    auto subFolders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    sortByName (subFolders);

    for (const auto& subFolder : subFolders)
    {
        if (scan.folderCount >= maxFolderCount)
            return;

        const auto isLink = subFolder.isSymbolicLink();
        const auto realFolder = canonicalFolder (subFolder);
        const auto listed = isLink ? realFolder : subFolder;

        if (! listed.isDirectory() || scan.wouldCycle (realFolder))
            continue;

        if (isLink && scan.followedLinks.contains (realFolder.getFullPathName()))
            continue;

        // A link is shown under its own name, as the file manager shows it.
        const auto name = subFolder.getFileName();

        if (excludedFolderNames.contains (name))
            continue;

        if (hideEmptyFolders && listed.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.qvp") == 0)
            continue;

        if (isLink)
            scan.followedLinks.add (realFolder.getFullPathName());

        ++scan.folderCount;

        juce::PopupMenu subMenu;
        scan.chain.add (realFolder);
        addFolderLevel (subMenu, listed, depth + 1, scan);
        scan.chain.removeLast();
        addPresetItems (subMenu, listed);

        parentMenu.addSubMenu (name, subMenu, true);
    }
}

void ComboboxSubmenu::addPresetItems (juce::PopupMenu& target, const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qvp");
    sortByName (files);

    for (const auto& file : files)
    {
        // Ids stay below the folder item's, so no preset can be taken for it.
        if (nextItemId >= openFolderItemId)
            return;

        const auto id = nextItemId++;
        // While "Init" is shown no file is current, so nothing is ticked.
        const auto ticked = activeScan != nullptr && activeScan->tickedPath.isNotEmpty()
                                ? file.getFullPathName() == activeScan->tickedPath
                                : id == currentItemId && ! showingInit;
        target.addItem (id, displayName (file.getFullPathName()), true, ticked);
        presetPaths.add (file.getFullPathName());
    }
}

void ComboboxSubmenu::ensureMenuBuilt()
{
    if (! menuBuilt)
        buildMenu (false);
}

//==============================================================================
juce::String ComboboxSubmenu::pathOfItem (int itemId) const
{
    if (itemId > 0 && itemId < nextItemId)
        return presetPaths[itemId - 1];

    return {};
}

juce::String ComboboxSubmenu::getCurrentName() const
{
    return pathOfItem (currentItemId);
}

juce::String ComboboxSubmenu::getShownPresetFile() const
{
    return showingInit ? juce::String() : getCurrentName();
}

void ComboboxSubmenu::setCurrentName (const juce::String& text, bool showTextAsGiven, bool rebuildFirst)
{
    showingInit = false;

    const auto file = juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
    const auto isPreset = file.existsAsFile();

    if (rebuildFirst)
        rebuild (isPreset ? file.getFullPathName() : getCurrentName());

    if (showTextAsGiven)
    {
        nameDisplay.setText (text, juce::dontSendNotification);
        return;
    }

    if (text == "Init")
    {
        nameDisplay.setText ("Init", juce::dontSendNotification);
        currentItemId = 1;
        showingInit = true;

        if (menuBuilt)
            rebuild ({});

        return;
    }

    if (! isPreset)
    {
        nameDisplay.setText (displayName (text), juce::dontSendNotification);
        ensureMenuBuilt();
        return;
    }

    nameDisplay.setText (displayName (file.getFullPathName()), juce::dontSendNotification);

    // The menu is built before the path is looked up in it, so the first preset shown is found
    // and ticked.
    if (! menuBuilt || presetPaths.indexOf (file.getFullPathName()) + 1 != currentItemId)
        rebuild (file.getFullPathName());
}

void ComboboxSubmenu::selectItem (int itemId)
{
    if (itemId == openFolderItemId)
    {
        revealFolder();
        return;
    }

    ensureMenuBuilt();
    choose (itemId, pathOfItem (itemId));
}

void ComboboxSubmenu::handleMenuResult (int result, const juce::StringArray& shownPaths)
{
    if (result == 0)
        return;

    if (result == openFolderItemId)
    {
        revealFolder();
        return;
    }

    const auto path = shownPaths[result - 1];

    if (path.isEmpty())
        return;

    const auto index = presetPaths.indexOf (path);
    choose (index >= 0 ? index + 1 : result, path);
}

void ComboboxSubmenu::choose (int itemId, const juce::String& path)
{
    if (path.isNotEmpty() && ! juce::File (path).existsAsFile())
    {
        // The file went after the menu was built. A rescan shifts the ids, so loading whatever
        // now has this id would load a neighbour: show what is on disk and load nothing.
        buildMenu (false);
        return;
    }

    currentItemId = itemId;
    setCurrentName (path, false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectNext()
{
    ensureMenuBuilt();

    // Unknown (0) and forgotten (-1) both step onto the first preset.
    auto id = juce::jmax (0, currentItemId) + 1;

    if (id >= nextItemId)
        id = 1;

    if (id == openFolderItemId)
    {
        currentItemId = id;
        revealFolder();
        return;
    }

    choose (id, pathOfItem (id));
}

void ComboboxSubmenu::selectPrevious()
{
    ensureMenuBuilt();

    auto id = currentItemId - 1;

    if (id < 1)
        id = nextItemId - 1;

    if (id == openFolderItemId)
    {
        currentItemId = id;
        revealFolder();
        return;
    }

    choose (id, pathOfItem (id));
}

//==============================================================================
juce::File ComboboxSubmenu::getBrowsedFolder()
{
    if (folderOverride.isNotEmpty() && juce::File::isAbsolutePath (folderOverride))
        return juce::File (folderOverride);

    return settings.getPresetsFolder();
}

void ComboboxSubmenu::revealFolder()
{
    openFolder (getBrowsedFolder());
}

juce::String ComboboxSubmenu::displayName (const juce::String& path)
{
    const auto name = juce::File::isAbsolutePath (path) ? juce::File (path).getFileName()
                                                        : path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

bool ComboboxSubmenu::nameLess (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName()) < 0;
}

//==============================================================================
void ComboboxSubmenu::applyLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    if (&nameDisplay.getLookAndFeel() != newLookAndFeel)
        nameDisplay.setLookAndFeel (newLookAndFeel);

    menu.setLookAndFeel (newLookAndFeel);
}

void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
    {
        onClick();
        return;
    }

    ensureMenuBuilt();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (2)
                             .withStandardItemHeight (24);

    juce::Component::SafePointer<ComboboxSubmenu> safeThis (this);
    const auto shownPaths = presetPaths;

    menu.showMenuAsync (options, [safeThis, shownPaths] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleMenuResult (result, shownPaths); });
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    nameDisplay.setBounds (getLocalBounds());
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    buildMenu (false);
}
} // namespace wexel
