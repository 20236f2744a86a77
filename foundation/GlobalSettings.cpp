#include "foundation/GlobalSettings.h"
#include "foundation/SafeXml.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* presetsSubPath = "/Presets/";

/** The tree that a parsed settings text gives: its root with the attributes in order, or an
    empty root when the text was refused. */
std::unique_ptr<juce::XmlElement> settingsTree (std::unique_ptr<juce::XmlElement> parsed, const juce::String& rootName)
{
    if (parsed == nullptr)
        parsed = std::make_unique<juce::XmlElement> (rootName);

    return copyWithSortedAttributes (*parsed);
}

/** A folder the store may use: an absolute path that names an existing folder. */
bool isUsableFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    return path.startsWithChar ('/') && folder.isDirectory();
}

/** What a load found at a settings file's path. */
struct LoadedFile
{
    /** The parsed document, or null when there was none or the reader refused it. */
    std::unique_ptr<juce::XmlElement> document;
    /** Whether the file may be written: only a file that was read whole, or one that did not
        exist and was created here. A FIFO, a folder, a dangling link, a file that cannot be
        read or is too large is never saved over, so its content is never lost. */
    bool mayWrite = false;
    /** The bytes read, when the file was read whole. */
    juce::MemoryBlock bytes;
};

LoadedFile loadSettingsFile (const juce::String& path)
{
    LoadedFile loaded;

    if (path.startsWithChar ('/'))
    {
        const auto utf8 = path.toRawUTF8();
        struct stat info;

        if (::lstat (utf8, &info) != 0 && errno == ENOENT)
        {
            // Created only where nothing is, not even a link: O_EXCL never follows one.
            const auto fd = ::open (utf8, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd >= 0)
            {
                ::close (fd);
                loaded.mayWrite = true;
            }
        }
        else if (wexel::readRegularFile (juce::File (path), wexel::maxXmlTextBytes, loaded.bytes))
        {
            loaded.mayWrite = true;
            loaded.document = wexel::parseXml (loaded.bytes.getData(), loaded.bytes.getSize());
        }
    }

    return loaded;
}

/** True when the bytes hold something besides white space. */
bool hasContent (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    return std::any_of (text, text + bytes.getSize(), [] (char c)
                        { return ! juce::CharacterFunctions::isWhitespace (c); });
}

/** Says a message in the log the first time the key comes. */
void sayOnce (const juce::String& key, const juce::String& message)
{
    static juce::CriticalSection lock;
    static std::set<juce::String> said;
    const juce::ScopedLock sl (lock);

    if (said.insert (key).second)
        juce::Logger::writeToLog (message);
}

/** Writes a tree; a failure is said in the log once per file and reason. */
bool writeSettingsFile (const juce::XmlElement& tree, const juce::String& path, bool mayWrite)
{
    if (! mayWrite || ! path.startsWithChar ('/'))
        return false;

    const auto result = wexel::writeXmlFile (tree, juce::File (path));

    if (result.failed())
        sayOnce (path + "\n" + result.getErrorMessage(), "Settings not saved: " + result.getErrorMessage());

    return result.wasOk();
}

/** The values set on a maker-wide file that this plug-in could not rewrite, by the file's path
    and bytes: every store of the process sees them while the file stays as it was, and none
    once it has changed. */
struct HeldSettings
{
    juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> trees;

    static HeldSettings& get()
    {
        static HeldSettings held;
        return held;
    }
};

/** The user's home folder from HOME, or none when HOME is unset, empty, relative or no folder:
    the store then keeps its settings in memory and creates nothing anywhere. */
juce::File homeFolder()
{
    const auto* home = std::getenv ("HOME");

    if (home == nullptr)
        return {};

    const juce::File folder { juce::String::fromUTF8 (home) };
    return *home == '/' && isUsableFolder (folder) ? folder : juce::File();
}

juce::File documentsFolder()
{
    const auto home = homeFolder();

    if (home == juce::File())
        return {};

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return isUsableFolder (documents) ? documents : home;
}

/** A folder below base, or none when there is no base. */
juce::File below (const juce::File& base, const juce::String& tail)
{
    return base == juce::File() ? juce::File() : juce::File (base.getFullPathName() + tail);
}
} // namespace

juce::File ensureFolderExists (juce::File folder)
{
    if (! folder.getFullPathName().startsWithChar ('/'))
        return {};

    // A link is used through its target, but a target that is no folder is never created:
    // that would make a folder wherever the link points.
    if (folder.isSymbolicLink())
    {
        const auto target = folder.getLinkedTarget();
        return isUsableFolder (target) ? target : juce::File();
    }

    if (! folder.exists())
        folder.createDirectory();

    return folder;
}

std::unique_ptr<juce::XmlElement> copyWithSortedAttributes (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
               { return a.compareIgnoreCase (b) < 0; });

    auto copy = std::make_unique<juce::XmlElement> (element.getTagName());

    for (const auto& name : names)
        copy->setAttribute (name, element.getStringAttribute (name));

    return copy;
}

GlobalSettings::GlobalSettings()
    : productName (juce::String ("Quelvo").removeCharacters (" "))
    , makerName (juce::String ("Nemrith").removeCharacters (" "))
{
}

juce::File GlobalSettings::getBaseFolder() const
{
    return ensureFolderExists (below (documentsFolder(), "/" + makerName));
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return ensureFolderExists (below (getBaseFolder(), "/Settings"));
}

juce::File GlobalSettings::getTempFolder() const
{
    return ensureFolderExists (below (getBaseFolder(), "/Temp"));
}

juce::File GlobalSettings::getNewsFolder() const
{
    return ensureFolderExists (below (getTempFolder(), "/News"));
}

juce::File GlobalSettings::getPresetsFolder() const
{
    return ensureFolderExists (below (getBaseFolder(), presetsSubPath + productName));
}

juce::String GlobalSettings::getSharedSettingsFile() const
{
    return below (getSettingsFolder(), "/" + makerName + ".qvs").getFullPathName();
}

juce::String GlobalSettings::getPluginSettingsFile() const
{
    return below (getSettingsFolder(), "/" + productName + ".qvs").getFullPathName();
}

juce::String GlobalSettings::getNewsFile() const
{
    return below (getNewsFolder(), "/" + productName + ".qvn").getFullPathName();
}

juce::String GlobalSettings::sharedRootName() const { return makerName.toUpperCase() + "_GLOBAL_SETTINGS"; }
juce::String GlobalSettings::pluginRootName() const { return productName + "_GLOBAL_SETTINGS"; }

juce::XmlElement* GlobalSettings::loadSharedSettings()
{
    const auto path = getSharedSettingsFile();
    auto loaded = loadSettingsFile (path);
    const auto read = hasContent (loaded.bytes);

    // The maker's other plug-ins share this file. One that the reader refused, or that holds more
    // than the attributes of its root, is theirs: rewriting it would lose what they keep there.
    sharedFileForeign = read && (loaded.document == nullptr || loaded.document->getNumChildElements() > 0);
    sharedFileWritable = loaded.mayWrite && ! sharedFileForeign;
    sharedFileKey = read ? path + "\n" + juce::String::toHexString ((juce::int64) std::hash<std::string_view>() ({ static_cast<const char*> (loaded.bytes.getData()), loaded.bytes.getSize() }))
                         : juce::String();
    sharedSettings = settingsTree (std::move (loaded.document), sharedRootName());

    if (sharedFileKey.isNotEmpty())
    {
        auto& held = HeldSettings::get();
        const juce::ScopedLock sl (held.lock);

        if (const auto found = held.trees.find (sharedFileKey); found != held.trees.end())
            for (int i = 0; i < found->second->getNumAttributes(); ++i)
                sharedSettings->setAttribute (found->second->getAttributeName (i), found->second->getAttributeValue (i));
    }

    return sharedSettings.get();
}

juce::XmlElement* GlobalSettings::loadPluginSettings()
{
    auto loaded = loadSettingsFile (getPluginSettingsFile());
    pluginFileWritable = loaded.mayWrite;
    pluginSettings = settingsTree (std::move (loaded.document), pluginRootName());
    return pluginSettings.get();
}

juce::XmlElement* GlobalSettings::loadSharedSettingsFrom (const void* data, size_t numBytes)
{
    // A tree that came from memory is never saved over the file.
    sharedFileWritable = false;
    sharedFileForeign = false;
    sharedFileKey = {};
    sharedSettings = settingsTree (wexel::parseXml (data, numBytes), sharedRootName());
    return sharedSettings.get();
}

juce::XmlElement* GlobalSettings::loadPluginSettingsFrom (const void* data, size_t numBytes)
{
    pluginFileWritable = false;
    pluginSettings = settingsTree (wexel::parseXml (data, numBytes), pluginRootName());
    return pluginSettings.get();
}

void GlobalSettings::saveSharedSettings()
{
    const auto& tree = sharedTree();
    const auto path = getSharedSettingsFile();

    if (sharedFileForeign)
        sayOnce (sharedFileKey, "Settings not saved: " + path + " holds what this plug-in cannot read back, so it is left as it is;"
                                                                " the change lasts until the host quits");

    const auto written = ! sharedFileForeign && writeSettingsFile (tree, path, sharedFileWritable);

    // A change the file could not take stays in memory for as long as the file stays as it was.
    if (sharedFileKey.isNotEmpty())
    {
        auto& held = HeldSettings::get();
        const juce::ScopedLock sl (held.lock);

        if (written)
            held.trees.erase (sharedFileKey);
        else
            held.trees[sharedFileKey] = std::make_unique<juce::XmlElement> (tree);
    }
}

bool GlobalSettings::savePluginSettings()
{
    const auto& tree = pluginTree();
    return writeSettingsFile (tree, getPluginSettingsFile(), pluginFileWritable);
}

juce::XmlElement& GlobalSettings::sharedTree()
{
    if (sharedSettings == nullptr)
        loadSharedSettings();

    return *sharedSettings;
}

juce::XmlElement& GlobalSettings::pluginTree()
{
    if (pluginSettings == nullptr)
        loadPluginSettings();

    return *pluginSettings;
}

bool GlobalSettings::getSharedBool (const juce::String& key, bool defaultValue)
{
    return sharedTree().getBoolAttribute (key, defaultValue);
}

void GlobalSettings::setSharedInt (const juce::String& key, int value)
{
    sharedTree().setAttribute (key, value);
}

double GlobalSettings::getPluginDouble (const juce::String& key, double defaultValue)
{
    auto& tree = pluginTree();
    const auto value = tree.hasAttribute (key) ? wexel::readDoubleValue (tree.getStringAttribute (key)) : defaultValue;
    return std::isfinite (value) ? value : defaultValue;
}

void GlobalSettings::setPluginDouble (const juce::String& key, double value)
{
    pluginTree().setAttribute (key, value);
}

int GlobalSettings::getPluginInt (const juce::String& key)
{
    return pluginTree().getIntAttribute (key, 8192);
}

void GlobalSettings::setPluginInt (const juce::String& key, int value)
{
    pluginTree().setAttribute (key, value);
}

bool GlobalSettings::getPluginBool (const juce::String& key)
{
    return pluginTree().getBoolAttribute (key, true);
}
