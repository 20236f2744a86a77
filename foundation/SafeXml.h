#pragma once

#include <juce_core/juce_core.h>

namespace wexel
{
/** The largest XML text the plug-in accepts from a file, a host, the clipboard or the network. */
constexpr size_t maxXmlTextBytes = 1 << 20;

/** What a reader of outside XML accepts. The defaults fit a settings text: one element with a
    few dozen attributes. A reader of a richer document (the news) gives its own. */
struct XmlLimits
{
    /** The largest text, in bytes. */
    size_t maxBytes = maxXmlTextBytes;
    /** The deepest nesting: 1 allows the root element alone. */
    int maxDepth = 4;
    /** The most attributes on one element. */
    int maxAttributes = 256;
    /** The most elements and text elements in the whole document. */
    int maxElements = 1024;
};

/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). */
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

/** Parses a whole XML document from bytes held in memory, with libexpat, into an element tree.

    Returns null when the text is not valid UTF-8, is not well-formed XML, has a document type
    declaration, an entity other than the predefined ones and character references, or a
    processing instruction (the XML declaration is not one), or goes past any of the limits.
    Nothing outside the text is ever read. Text between elements becomes text elements, as
    juce::XmlDocument makes them: text of white space alone is dropped, comments are skipped.
*/
std::unique_ptr<juce::XmlElement> parseXml (const void* data, size_t numBytes, const XmlLimits& limits = {});

/** Reads a regular file of at most limits.maxBytes into memory and parses it with parseXml.
    Anything but a regular file (a FIFO, a device, a folder) is not opened. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, const XmlLimits& limits = {});

/** Decodes JUCE's stored form of an XML text (a host's state block) with the same checks.
    The text ends at the length the block gives or at its first zero byte. */
std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t numBytes, const XmlLimits& limits = {});

/** Parses XML held in a string (the clipboard's text) with the same checks. */
std::unique_ptr<juce::XmlElement> parseXmlString (const juce::String& text, const XmlLimits& limits = {});

/** True when the path names a regular file, after following links; false for a FIFO, a device,
    a socket, a folder, a dangling link or a missing file. */
bool isRegularFile (const juce::File& file);

/** Reads a regular file of at most maxBytes. False when it is not a regular file, cannot be
    opened or read, or is longer; never blocks on a FIFO. */
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& result);

/** Gives a file the bytes through a hidden temporary file beside it, which takes the file's place
    (by a rename, so a reader sees the old bytes or the new, never a part) only once every byte is
    written and flushed to disk. When anything fails (a full disk, a file-size limit, a folder
    that cannot be written) the file stays as it was, the temporary file goes, and the result
    names what failed. */
juce::Result replaceFileWith (const juce::File& file, const void* data, size_t numBytes);

/** Writes an element as an XML document in JUCE's default text format with replaceFileWith, but
    only when parseXml with these limits takes the written text back: a text that the reader
    would refuse is never written, and the result says so. */
juce::Result writeXmlFile (const juce::XmlElement& element, const juce::File& file, const XmlLimits& limits = {});

/** The number at the start of a text, as juce::String::getDoubleValue reads it, for texts from
    outside. JUCE's reader overflows a signed int on an exponent of ten or more digits; such an
    exponent reads as the largest it can handle, which gives the same result (infinite or zero). */
double readDoubleValue (const juce::String& text);
} // namespace wexel
