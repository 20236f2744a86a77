#include "editor/PresetBrowser.h"

#include "foundation/DesktopServices.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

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

/** What one scan has walked: the real folders from the root down to the folder being listed,
    every link target already followed, and how much it has taken in. */
struct ComboboxSubmenu::Scan
{
    juce::Array<juce::File> chain;
    juce::StringArray followedLinks;
    int folderCount = 0;
    int presetCount = 0;
    ScannedTree* tree = nullptr; // watches what is read; none for a one-off listing

    /** A folder that is, or holds, a folder being listed would lead back into itself. */
    bool wouldCycle (const juce::File& realFolder) const
    {
        for (const auto& entry : chain)
            if (entry == realFolder || entry.isAChildOf (realFolder))
                return true;

        return false;
    }
};

/** One folder as the scan found it: its shown sub-folders, then its presets, both in order. */
struct ComboboxSubmenu::ScannedFolder
{
    juce::String name;
    std::vector<ScannedFolder> folders;
    juce::StringArray presets;
};

/** The last scan, with a watch on every folder it read. It stays good until an entry that the
    menu could show (a preset, a folder, a link to a folder) is created, deleted or moved in one
    of them, or one of them goes: other files may come and go in a watched folder as they like,
    which matters where a link leads into a busy tree. */
struct ComboboxSubmenu::ScannedTree
{
    ScannedTree()
        : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        watchingAll = descriptor >= 0;
    }

    ~ScannedTree()
    {
        if (descriptor >= 0)
            close (descriptor);
    }

    /** Watches a folder before it is read; the names it lists as folders are added to the
        list returned. Null when the folder cannot be watched, which (unless it cannot be read
        at all) leaves the scan untrusted: every rebuild then reads the disk again. */
    juce::StringArray* watch (const juce::File& folder, bool isRoot)
    {
        static constexpr uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

        if (! watchingAll)
            return nullptr;

        const auto id = inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), changes);

        // A folder that may not be read may not be watched either; it lists nothing, so
        // nothing of it is missed.
        if (id < 0)
        {
            watchingAll = errno == EACCES;
            return nullptr;
        }

        auto& entry = watched[id]; // the same folder reached twice keeps one entry
        if (entry.folder == juce::File())
            entry.folder = folder;

        entry.isRoot = entry.isRoot || isRoot;
        return &entry.folderNames;
    }

    /** True while nothing the menu shows has changed; the first change ends it for good. */
    bool stillHolds()
    {
        alignas (inotify_event) char events[8192];

        while (watchingAll)
        {
            const auto length = read (descriptor, events, sizeof (events));

            if (length < 0 && errno == EAGAIN)
                return true;

            if (length <= 0)
                watchingAll = false;

            for (ssize_t at = 0; watchingAll && at < length;)
            {
                const auto& event = *reinterpret_cast<const inotify_event*> (events + at);
                watchingAll = ! matters (event);
                at += (ssize_t) (sizeof (inotify_event) + event.len);
            }
        }

        return false;
    }

    juce::String key; // what was scanned: the roots and the folder filters
    ScannedFolder root;

private:
    struct WatchedFolder
    {
        juce::File folder;
        juce::StringArray folderNames;
        bool isRoot = false;
    };

    bool matters (const inotify_event& event) const
    {
        if ((event.mask & IN_Q_OVERFLOW) != 0)
            return true;

        const auto found = watched.find (event.wd);

        if (found == watched.end())
            return false;

        // A folder that goes is reported as an entry of its watched parent; only a root has
        // none. The folders of a process list vanish with their processes and report nothing
        // else, so taking their watches' end for a change would rescan all the time.
        if (event.len == 0)
            return found->second.isRoot && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0;

        if ((event.mask & IN_ISDIR) != 0)
            return true;

        const auto name = juce::String::fromUTF8 (event.name);

        if (name.endsWithIgnoreCase (".qvp"))
            return true;

        // Anything else counts only as a link to a folder: one that has come, or one the scan
        // listed as a folder that has gone.
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0)
            return found->second.folder.getChildFile (name).isDirectory();

        return found->second.folderNames.contains (name);
    }

    int descriptor;
    bool watchingAll = false;
    std::map<int, WatchedFolder> watched;

    JUCE_DECLARE_NON_COPYABLE (ScannedTree)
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

    rebuild (getCurrentName(), true);
}

juce::String ComboboxSubmenu::scanKey()
{
    juce::StringArray key;

    if (rootFolders.isEmpty())
        key.add (getBrowsedFolder().getFullPathName());
    else
        for (const auto& root : rootFolders)
            if (juce::File::isAbsolutePath (root))
                key.add (juce::File (root).getFullPathName());

    key.add ("|");
    key.addArray (excludedFolderNames);
    key.add (hideEmptyFolders ? "hide empty" : "show empty");
    return key.joinIntoString ("\n");
}

void ComboboxSubmenu::scanFolders (const juce::String& key)
{
    scanned = std::make_unique<ScannedTree>();
    scanned->key = key;

    juce::Array<juce::File> roots;

    if (rootFolders.isEmpty())
        roots.add (getBrowsedFolder());
    else
        for (const auto& root : rootFolders)
            if (juce::File::isAbsolutePath (root))
                roots.add (juce::File (root));

    // Every root's folders and presets go straight into the menu, root after root.
    Scan scan;
    scan.tree = scanned.get();

    for (const auto& root : roots)
    {
        scan.chain.clearQuick();
        scan.chain.add (canonicalFolder (root));
        ScannedFolder level;
        scanFolderLevel (level, root, 0, scan);
        scanPresets (level, root, scan);

        for (auto& folder : level.folders)
            scanned->root.folders.push_back (std::move (folder));

        scanned->root.presets.addArray (level.presets);
    }
}

void ComboboxSubmenu::rebuild (const juce::String& tickedPath, bool rescan)
{
    // The current item is followed by its path, so a rescan that shifts the ids keeps the tick
    // on the same preset; without a path (no preset, "Init") the id itself is ticked.
    const auto tickByPath = tickedPath.isNotEmpty();
    const auto key = scanKey();

    if (rescan || scanned == nullptr || scanned->key != key || ! scanned->stillHolds())
        scanFolders (key);

    const auto build = [this, &tickedPath]
    {
        menu.clear();
        presetPaths.clear();
        nextItemId = 1;
        addScannedFolders (menu, scanned->root, tickedPath);
        addScannedPresets (menu, scanned->root, tickedPath);
    };

    build();

    // A preset asked for by path that the scan never saw was written where no watch reports
    // it (a network folder, say): read the folders again rather than lose it.
    if (tickByPath && ! rescan && ! presetPaths.contains (tickedPath) && juce::File (tickedPath).existsAsFile())
    {
        scanFolders (key);
        build();
    }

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
    Scan scan;
    scan.chain.add (canonicalFolder (folder));
    ScannedFolder level;
    scanFolderLevel (level, folder, 0, scan);
    addScannedFolders (parentMenu, level, {});
}

void ComboboxSubmenu::scanFolderLevel (ScannedFolder& target, const juce::File& folder, int depth, Scan& scan)
{
    // Every folder whose entries the menu shows comes here before its presets are listed, and
    // is watched before it is read.
    auto* folderNames = scan.tree != nullptr ? scan.tree->watch (folder, depth == 0) : nullptr;

    if (depth >= maxFolderDepth)
        return;

    auto subFolders = folder.findChildFiles (juce::File::findDirectories, false, "*");
    sortByName (subFolders);

    if (folderNames != nullptr)
        for (const auto& subFolder : subFolders)
            folderNames->addIfNotAlreadyThere (subFolder.getFileName());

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

        if (hideEmptyFolders)
        {
            if (scan.tree != nullptr)
                scan.tree->watch (listed, false);

            if (listed.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.qvp") == 0)
                continue;
        }

        if (isLink)
            scan.followedLinks.add (realFolder.getFullPathName());

        ++scan.folderCount;

        ScannedFolder sub;
        sub.name = name;
        scan.chain.add (realFolder);
        scanFolderLevel (sub, listed, depth + 1, scan);
        scan.chain.removeLast();
        scanPresets (sub, listed, scan);
        target.folders.push_back (std::move (sub));
    }
}

void ComboboxSubmenu::scanPresets (ScannedFolder& target, const juce::File& folder, Scan& scan)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qvp");
    sortByName (files);

    for (const auto& file : files)
    {
        // Ids stay below the folder item's, so no preset can be taken for it.
        if (scan.presetCount >= openFolderItemId - 1)
            return;

        ++scan.presetCount;
        target.presets.add (file.getFullPathName());
    }
}

void ComboboxSubmenu::addScannedFolders (juce::PopupMenu& parentMenu, const ScannedFolder& folder, const juce::String& tickedPath)
{
    for (const auto& sub : folder.folders)
    {
        juce::PopupMenu subMenu;
        addScannedFolders (subMenu, sub, tickedPath);
        addScannedPresets (subMenu, sub, tickedPath);
        parentMenu.addSubMenu (sub.name, subMenu, true);
    }
}

void ComboboxSubmenu::addScannedPresets (juce::PopupMenu& target, const ScannedFolder& folder, const juce::String& tickedPath)
{
    for (const auto& path : folder.presets)
    {
        if (nextItemId >= openFolderItemId)
            return;

        const auto id = nextItemId++;
        // While "Init" is shown no file is current, so nothing is ticked.
        const auto ticked = tickedPath.isNotEmpty() ? path == tickedPath : id == currentItemId && ! showingInit;
        target.addItem (id, displayName (path), true, ticked);
        presetPaths.add (path);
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
        rebuild (isPreset ? file.getFullPathName() : getCurrentName(), false);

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
            rebuild ({}, false);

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
        rebuild (file.getFullPathName(), false);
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
