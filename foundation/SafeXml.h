#pragma once

#include <juce_core/juce_core.h>

namespace wexel
{
/** The largest XML text the plug-in accepts from a file, a host, the clipboard or the network. */
constexpr size_t maxXmlTextBytes = 1 << 20;

/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). */
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

/** Parses a whole XML document from bytes held in memory.

    Returns null when the text is larger than maxBytes, is not valid UTF-8, is not
    well-formed XML, has a document type declaration or has a processing instruction other
    than the XML declaration at its start. Nothing outside the text is ever read.
*/
std::unique_ptr<juce::XmlElement> parseXml (const void* data, size_t numBytes, size_t maxBytes = maxXmlTextBytes);

/** Reads a file of at most maxBytes into memory and parses it with parseXml. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes = maxXmlTextBytes);

/** Decodes JUCE's stored form of an XML text (a host's state block) with the same checks.
    The text ends at the length the block gives or at its first zero byte. */
std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t numBytes, size_t maxBytes = maxXmlTextBytes);

/** Parses XML held in a string (the clipboard's text) with the same checks. */
std::unique_ptr<juce::XmlElement> parseXmlString (const juce::String& text, size_t maxBytes = maxXmlTextBytes);

/** The number at the start of a text, as juce::String::getDoubleValue reads it, for texts from
    outside. JUCE's reader overflows a signed int on an exponent of ten or more digits; such an
    exponent reads as the largest it can handle, which gives the same result (infinite or zero). */
double readDoubleValue (const juce::String& text);
} // namespace wexel
