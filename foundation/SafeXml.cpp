#include "foundation/SafeXml.h"

namespace wexel
{
bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* s = static_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto c = s[i];

        if (c < 0x80)
        {
            if (c == 0)
                return false; // JUCE's strings end at a zero byte

            ++i;
            continue;
        }

        int extra = 0;
        uint32_t value = 0, minimum = 0;

        if ((c & 0xe0) == 0xc0)
        {
            extra = 1;
            value = c & 0x1f;
            minimum = 0x80;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            extra = 2;
            value = c & 0x0f;
            minimum = 0x800;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            extra = 3;
            value = c & 0x07;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }

        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = s[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (next & 0x3f);
        }

        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

namespace
{
// Two kinds of text make JUCE's parser loop forever: a processing instruction followed by text
// inside an element, and a document type declaration whose entities refer to further entities.
// A settings text carries only the XML declaration at its start, so a text with any other
// processing instruction or with a document type declaration is refused.
bool isFreeOfParserTraps (const char* text, size_t numBytes) noexcept
{
    size_t start = 0;

    while (start < numBytes && juce::CharacterFunctions::isWhitespace (text[start]))
        ++start;

    if (numBytes - start >= 5 && std::memcmp (text + start, "<?xml", 5) == 0)
        start += 5;

    static constexpr char doctype[] = "<!DOCTYPE";
    constexpr size_t doctypeLength = sizeof (doctype) - 1;

    for (size_t i = start; i + 1 < numBytes; ++i)
    {
        if (text[i] != '<')
            continue;

        if (text[i + 1] == '?')
            return false;

        if (numBytes - i >= doctypeLength && std::memcmp (text + i, doctype, doctypeLength) == 0)
            return false;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXml (const void* data, size_t numBytes, size_t maxBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxBytes || ! isValidUtf8 (data, numBytes))
        return {};

    if (! isFreeOfParserTraps (static_cast<const char*> (data), numBytes))
        return {};

    // A whole document ends with the closing bracket of its root; JUCE's parser would take a
    // text cut short inside the root's tag as a complete element.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);

    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();

    // A document the parser had to guess at (cut short, unbalanced) is not taken at all.
    if (document.getLastParseError().isNotEmpty())
        return {};

    return element;
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // Read one byte past the cap so an over-long file is refused rather than truncated.
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block, (juce::pointer_sized_int) maxBytes + 1);
    return parseXml (block.getData(), block.getSize(), maxBytes);
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t numBytes, size_t maxBytes)
{
    constexpr uint32_t storedXmlMagic = 0x21324356;

    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != storedXmlMagic)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (text - 4);
    auto length = std::min (declared, numBytes - 8);

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (end - text);

    return parseXml (text, length, maxBytes);
}

std::unique_ptr<juce::XmlElement> parseXmlString (const juce::String& text, size_t maxBytes)
{
    const auto utf8 = text.toRawUTF8();
    return parseXml (utf8, std::strlen (utf8), maxBytes);
}

double readDoubleValue (const juce::String& text)
{
    // Walk the number as JUCE's reader does, up to the digits of its exponent.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    while (p.isDigit() || *p == '.')
        ++p;

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const auto digitsStart = p;
    int numDigits = 0;

    while (p.isDigit())
    {
        ++p;
        ++numDigits;
    }

    if (numDigits < 10)
        return text.getDoubleValue();

    return (juce::String (text.getCharPointer(), digitsStart) + "999999999" + juce::String (p)).getDoubleValue();
}
} // namespace wexel
