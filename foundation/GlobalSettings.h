#pragma once

#include <juce_core/juce_core.h>

/** Resolves a folder link and creates the folder (with its parents) when it is missing.
    A relative or empty path, or a link whose target is no folder, gives an empty File and
    creates nothing. */
juce::File ensureFolderExists (juce::File folder);

/** A copy of an element's tag and attributes, with the attributes ordered by name, ignoring case.
    Child elements are not copied. */
std::unique_ptr<juce::XmlElement> copyWithSortedAttributes (const juce::XmlElement& element);

/** The plug-in's settings that live outside the host's project.

    Two XML files in the maker's settings folder: one shared by all of the maker's plug-ins
    ("Nemrith.qvs") and one of this plug-in ("Quelvo.qvs"). Every setting is an attribute of
    the file's root. Each object keeps its own copy of both trees and meets other objects only
    on disk, so callers reload before a batch of reads or writes. Not thread-safe: each object
    is used on one thread at a time.
*/
class GlobalSettings
{
public:
    GlobalSettings();

    const juce::String productName;
    const juce::String makerName;

    /** The maker's folder under the documents folder (or the home folder when there is no
        documents folder). With no usable home folder there is none: every folder and file
        getter gives an empty path, nothing is created and nothing is saved. */
    juce::File getBaseFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::File getPresetsFolder() const;

    juce::String getSharedSettingsFile() const;
    juce::String getPluginSettingsFile() const;
    juce::String getNewsFile() const;

    /** (Re)reads a file; a missing file is created empty and an unreadable one reads as an empty root.
        Only a regular file is read. One that could not be read (or is not a regular file) is
        never saved over. The plug-in's own file that was read but is not a settings document
        is; the maker-wide one is not, as the maker's other plug-ins keep their settings there. */
    juce::XmlElement* loadSharedSettings();
    juce::XmlElement* loadPluginSettings();

    /** Takes a tree from a settings text held in memory, as the loads above take it from the
        file's text; nothing on disk is read or written. */
    juce::XmlElement* loadSharedSettingsFrom (const void* data, size_t numBytes);
    juce::XmlElement* loadPluginSettingsFrom (const void* data, size_t numBytes);

    /** Write a tree, only in a form that the next load takes whole: a text the reader would
        refuse is not written, and the file keeps what it held. A write that fails, whole or in
        part, leaves the old file too; each failure is said once in the log. When the maker-wide
        file cannot take a change, every store of the process reads the change for as long as
        the file stays as it was. */
    void saveSharedSettings();
    bool savePluginSettings();

    bool getSharedBool (const juce::String& key, bool defaultValue);
    void setSharedInt (const juce::String& key, int value);

    /** A double attribute, or the default when it is absent or not a finite number. */
    double getPluginDouble (const juce::String& key, double defaultValue);
    void setPluginDouble (const juce::String& key, double value);
    int getPluginInt (const juce::String& key);
    void setPluginInt (const juce::String& key, int value);
    bool getPluginBool (const juce::String& key);

    std::unique_ptr<juce::XmlElement> pluginSettings;
    std::unique_ptr<juce::XmlElement> sharedSettings;

private:
    bool pluginFileWritable = false;
    bool sharedFileWritable = false;
    /** The maker-wide file was read but is not one this plug-in may rewrite. */
    bool sharedFileForeign = false;
    /** The maker-wide file's path and bytes as last read; empty when nothing was read. */
    juce::String sharedFileKey;

    juce::String sharedRootName() const;
    juce::String pluginRootName() const;
    juce::XmlElement& sharedTree();
    juce::XmlElement& pluginTree();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettings)
};
