#include "foundation/GlobalSettings.h"
#include "foundation/SafeXml.h"

namespace
{
constexpr const char* presetsSubPath = "/Presets/";

std::unique_ptr<juce::XmlElement> loadSettingsFile (const juce::String& path, const juce::String& rootName)
{
    const juce::File file (path);

    if (path.isEmpty() || ! file.existsAsFile())
        file.create();

    auto tree = wexel::readXmlFile (file);

    if (tree == nullptr)
        tree = std::make_unique<juce::XmlElement> (rootName);

    return copyWithSortedAttributes (*tree);
}

bool writeSettingsFile (const juce::XmlElement& tree, const juce::String& path)
{
    return tree.writeTo (juce::File (path), juce::XmlElement::TextFormat());
}

juce::File documentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (documents.getFullPathName().isNotEmpty() && documents.isDirectory())
        return documents;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

juce::File ensureFolderExists (juce::File folder)
{
    if (folder.isSymbolicLink())
        folder = folder.getLinkedTarget();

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
    return ensureFolderExists (documentsFolder().getChildFile (makerName));
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return ensureFolderExists (juce::File (getBaseFolder().getFullPathName() + "/Settings"));
}

juce::File GlobalSettings::getTempFolder() const
{
    return ensureFolderExists (juce::File (getBaseFolder().getFullPathName() + "/Temp"));
}

juce::File GlobalSettings::getNewsFolder() const
{
    return ensureFolderExists (juce::File (getTempFolder().getFullPathName() + "/News"));
}

juce::File GlobalSettings::getPresetsFolder() const
{
    return ensureFolderExists (juce::File (getBaseFolder().getFullPathName() + presetsSubPath + productName));
}

juce::String GlobalSettings::getSharedSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + "/" + makerName + ".qvs";
}

juce::String GlobalSettings::getPluginSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + "/" + productName + ".qvs";
}

juce::String GlobalSettings::getNewsFile() const
{
    return getNewsFolder().getFullPathName() + "/" + productName + ".qvn";
}

juce::XmlElement* GlobalSettings::loadSharedSettings()
{
    sharedSettings = loadSettingsFile (getSharedSettingsFile(), makerName.toUpperCase() + "_GLOBAL_SETTINGS");
    return sharedSettings.get();
}

juce::XmlElement* GlobalSettings::loadPluginSettings()
{
    pluginSettings = loadSettingsFile (getPluginSettingsFile(), productName + "_GLOBAL_SETTINGS");
    return pluginSettings.get();
}

void GlobalSettings::saveSharedSettings()
{
    writeSettingsFile (sharedTree(), getSharedSettingsFile());
}

bool GlobalSettings::savePluginSettings()
{
    return writeSettingsFile (pluginTree(), getPluginSettingsFile());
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
