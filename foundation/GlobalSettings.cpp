#include "foundation/GlobalSettings.h"
#include "foundation/SafeXml.h"

#include <cerrno>
#include <cstdlib>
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

/** The file's tree, and whether the file may be written: only a file that was read whole, or
    one that did not exist and was created here. A FIFO, a folder, a dangling link, a file that
    cannot be read or is too large is never saved over, so its content is never lost. */
std::unique_ptr<juce::XmlElement> loadSettingsFile (const juce::String& path, const juce::String& rootName, bool& mayWrite)
{
    mayWrite = false;
    std::unique_ptr<juce::XmlElement> tree;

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
                mayWrite = true;
            }
        }
        else
        {
            juce::MemoryBlock bytes;

            if (wexel::readRegularFile (juce::File (path), wexel::maxXmlTextBytes, bytes))
            {
                mayWrite = true;
                tree = wexel::parseXml (bytes.getData(), bytes.getSize());
            }
        }
    }

    return settingsTree (std::move (tree), rootName);
}

bool writeSettingsFile (const juce::XmlElement& tree, const juce::String& path, bool mayWrite)
{
    return mayWrite && path.startsWithChar ('/') && tree.writeTo (juce::File (path), juce::XmlElement::TextFormat());
}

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
    sharedSettings = loadSettingsFile (getSharedSettingsFile(), sharedRootName(), sharedFileWritable);
    return sharedSettings.get();
}

juce::XmlElement* GlobalSettings::loadPluginSettings()
{
    pluginSettings = loadSettingsFile (getPluginSettingsFile(), pluginRootName(), pluginFileWritable);
    return pluginSettings.get();
}

juce::XmlElement* GlobalSettings::loadSharedSettingsFrom (const void* data, size_t numBytes)
{
    // A tree that came from memory is never saved over the file.
    sharedFileWritable = false;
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
    writeSettingsFile (tree, getSharedSettingsFile(), sharedFileWritable);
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
