/*
 * Turns outside XML bytes into a JUCE element tree within given limits, and reads and replaces
 * files on disk. The file, string and stored-block readers all end in parseXml, which checks the
 * UTF-8 and then runs libexpat. The parser's callbacks pass through plain functions to a
 * TreeBuilder on the stack, whose refused flag and root decide the result. writeXmlFile sends its
 * own output through the same parse before replaceFileWith touches the disk. Failures come back as
 * null, false or a failed Result.
 */
#include "foundation/SafeXml.h"

#include <expat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wexel
{
// Decodes one sequence per pass: the lead byte sets the length and the smallest value that length
// may carry. E2 82 AC starts with value 2, becomes 0x82, then 0x20AC, which is at least 0x800 and
// passes. Zero bytes give true, so parseXml tests for an empty text itself.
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
            // A continuation byte (0x80 to 0xbf) in lead position, or 0xf8 and above.
            return false;
        }

        // The lead byte counts among the bytes left, so a three-byte sequence with two left is cut
        // short (2 <= 2). The subtraction cannot wrap, because i is below numBytes here.
        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = s[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (next & 0x3f);
        }

        // C0 80 decodes to 0, under its minimum of 0x80, so it is refused as overlong; ED A0 80
        // decodes to 0xD800, a surrogate. Lead bytes F5 to F7 pass the mask above and are caught
        // by the upper bound.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

namespace
{
/** Builds the element tree from libexpat's callbacks and stops the parse at the first thing
    the reader does not take. Children are collected per open element and linked in once the
    element closes, so a wide document costs linear time (JUCE appends by walking its list). */
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser p, const XmlLimits& l)
        : parser (p)
        , limits (l)
    {
    }

    // Stays null until the outermost element closes.
    std::unique_ptr<juce::XmlElement> root;
    bool refused = false;

    // A stop that cannot be resumed makes XML_Parse report an error. The flag also lets the
    // handlers ignore callbacks that still arrive, and keeps the parser from being stopped twice.
    void refuse() noexcept
    {
        if (! refused)
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    void startElement (const XML_Char* name, const XML_Char** attributes)
    {
        // libexpat still reports the end of an empty element after a stop.
        if (refused)
            return;

        // Text gathered so far precedes this element, so it has to join the parent's children
        // before the new element is opened.
        flushText();

        const auto tag = juce::String::fromUTF8 (name);

        // open.size() is the number of ancestors: with maxDepth 4, a fifth nested element finds 4
        // open and is refused.
        if ((int) open.size() >= limits.maxDepth || ! countElement() || ! juce::XmlElement::isValidXmlName (tag))
            return refuse();

        auto element = std::make_unique<juce::XmlElement> (tag);
        int numAttributes = 0;

        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            const auto attributeName = juce::String::fromUTF8 (a[0]);

            if (++numAttributes > limits.maxAttributes || ! juce::XmlElement::isValidXmlName (attributeName))
                return refuse();

            // libexpat has already refused a repeated name, so nothing is replaced here.
            element->setAttribute (attributeName, juce::String::fromUTF8 (a[1]));
        }

        open.push_back ({ std::move (element), {} });
    }

    void endElement()
    {
        if (refused || open.empty())
            return;

        // Must run before the pop, while the element that owns the text is still at the back of
        // the stack.
        flushText();

        auto node = std::move (open.back());
        open.pop_back();

        // Prepending from last to first restores document order: for A, B, C it puts in C, then B,
        // then A. release() hands each child over to the tree, which owns it from then on.
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            node.element->prependChildElement (it->release());

        if (open.empty())
            root = std::move (node.element);
        else
            open.back().children.push_back (std::move (node.element));
    }

    // libexpat may deliver one run of text in several pieces, and the pieces are not
    // zero-terminated, so they are only appended here. A comment does not flush either: a<!-- x
    // -->b becomes the single text "ab".
    void characters (const XML_Char* s, int length)
    {
        // Text outside the root is white space (libexpat refuses anything else there).
        if (! refused && ! open.empty())
            text.append (s, (size_t) length);
    }

private:
    // An element whose end tag has not come yet. It owns its finished children until endElement
    // links them, so an abandoned parse frees them with the stack.
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // Shared by tags and kept text runs; dropped white space costs nothing.
    bool countElement() noexcept { return ++numElements <= limits.maxElements; }

    // Text is gathered only while an element is open and is flushed before that element is popped,
    // so open.back() exists whenever text is not empty.
    void flushText()
    {
        if (text.empty())
            return;

        const auto content = juce::String::fromUTF8 (text.data(), (int) text.size());
        text.clear();

        if (! content.containsNonWhitespaceChars())
            return;

        if (! countElement())
            return refuse();

        open.back().children.emplace_back (juce::XmlElement::createTextElement (content));
    }

    XML_Parser parser;
    // A reference, so the limits must outlive the builder; parseXml keeps it within its own call.
    const XmlLimits& limits;
    std::vector<OpenElement> open;
    std::string text;
    int numElements = 0;
};

void onStartElement (void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<TreeBuilder*> (user)->startElement (name, attributes);
}

void onEndElement (void* user, const XML_Char*)
{
    static_cast<TreeBuilder*> (user)->endElement();
}

void onCharacters (void* user, const XML_Char* s, int length)
{
    static_cast<TreeBuilder*> (user)->characters (s, length);
}

void onDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

void onProcessingInstruction (void* user, const XML_Char*, const XML_Char*)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

void onEntityDeclaration (void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

void onSkippedEntity (void* user, const XML_Char*, int)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

// The error status fails the whole parse without setting refused, which is why parseXml tests the
// status as well as the flag.
int onExternalEntity (XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_ERROR;
}

struct ParserDeleter
{
    void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXml (const void* data, size_t numBytes, const XmlLimits& limits)
{
    // XML_Parse takes its length as an int, so a larger limit is capped to keep the cast below
    // from overflowing.
    const auto maxBytes = std::min (limits.maxBytes, (size_t) std::numeric_limits<int>::max());

    if (data == nullptr || numBytes == 0 || numBytes > maxBytes || ! isValidUtf8 (data, numBytes))
        return {};

    // White space ahead of the XML declaration (a pasted text) is not part of the document.
    auto* text = static_cast<const char*> (data);

    // XML allows a declaration only at the very start of the text. If nothing but white space was
    // given, libexpat gets zero bytes and reports that there is no element.
    while (numBytes > 0 && juce::CharacterFunctions::isWhitespace (*text))
    {
        ++text;
        --numBytes;
    }

    // The encoding given here overrides whatever the document's declaration claims.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    auto* p = parser.get();
    TreeBuilder builder (p, limits);

    XML_SetUserData (p, &builder);
    XML_SetParamEntityParsing (p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler (p, onStartElement, onEndElement);
    XML_SetCharacterDataHandler (p, onCharacters);
    XML_SetStartDoctypeDeclHandler (p, onDoctype);
    XML_SetProcessingInstructionHandler (p, onProcessingInstruction);
    XML_SetEntityDeclHandler (p, onEntityDeclaration);
    XML_SetSkippedEntityHandler (p, onSkippedEntity);
    XML_SetExternalEntityRefHandler (p, onExternalEntity);

    // The whole text goes in as the final piece, so an element still open at its end is an error
    // rather than a wait for more input.
    const auto status = XML_Parse (p, text, (int) numBytes, XML_TRUE);

    if (status != XML_STATUS_OK || builder.refused)
        return {};

    // A member is not moved implicitly on return, and a unique_ptr cannot be copied.
    return std::move (builder.root);
}

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& result)
{
    // Emptied first, so a failed call never leaves the caller's earlier bytes behind.
    result.reset();

    if (file.getFullPathName().isEmpty())
        return false;

    // Opened without blocking, then checked on the descriptor itself: a FIFO or a device put
    // at the path is never read, and nothing can swap the file between the check and the read.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return false;

    struct stat info;
    auto ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (size_t) info.st_size <= maxBytes;

    if (ok)
    {
        // One byte past the size, so a file that grows while it is read is refused rather than cut.
        result.setSize ((size_t) info.st_size + 1);
        // For a 100-byte file the buffer holds 101: a read of 100 and then one of 0 ends the loop
        // with success. Had the file grown, total would reach 101 and be refused. A file that
        // shrank is accepted at the length actually read.
        size_t total = 0;

        while (total < result.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (result.getData()) + total, result.getSize() - total);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                ok = n == 0;
                break;
            }

            total += (size_t) n;
        }

        ok = ok && total <= (size_t) info.st_size;
        // Trims the spare byte, or drops partial data after a failure.
        result.setSize (ok ? total : 0);
    }

    ::close (fd);
    return ok;
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, const XmlLimits& limits)
{
    juce::MemoryBlock block;

    // An empty regular file passes this step with an empty block, and parseXml then gives null.
    if (! readRegularFile (file, limits.maxBytes, block))
        return {};

    return parseXml (block.getData(), block.getSize(), limits);
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t numBytes, const XmlLimits& limits)
{
    constexpr uint32_t storedXmlMagic = 0x21324356;

    // The block starts with four magic bytes and a four-byte little-endian length; at least one
    // byte of text has to follow.
    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != storedXmlMagic)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (text - 4);
    // The declared length comes from outside and may exceed the block: a 20-byte block claiming
    // 500 is read for 12 bytes.
    auto length = std::min (declared, numBytes - 8);

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (end - text);

    return parseXml (text, length, limits);
}

std::unique_ptr<juce::XmlElement> parseXmlString (const juce::String& text, const XmlLimits& limits)
{
    const auto utf8 = text.toRawUTF8();
    // strlen gives bytes, which is what parseXml counts, not characters. The pointer belongs to
    // text, which outlives the call.
    return parseXml (utf8, std::strlen (utf8), limits);
}

juce::Result replaceFileWith (const juce::File& file, const void* data, size_t numBytes)
{
    // The error code is passed by value, so building the message cannot change it.
    const auto failure = [&file] (const char* what, int error)
    { return juce::Result::fail (juce::String (what) + " " + file.getFullPathName() + ": " + juce::String (std::strerror (error))); };

    if (! file.getFullPathName().startsWithChar ('/'))
        return juce::Result::fail ("No file to write");

    // Hidden, so that a temporary file left by a crash never shows among the presets.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    // temporary deletes its file when it goes out of scope, which cleans up on every early return
    // below. After a successful rename that name no longer exists.
    const auto temporaryPath = temporary.getFile().getFullPathName();
    // O_EXCL makes the open fail if the name is already taken, so an existing file or link is
    // never written through.
    const auto fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);

    if (fd < 0)
        return failure ("Could not create a file beside", errno);

    // A write may take fewer bytes than it was given (a nearly full disk, a file-size limit);
    // the rest is written on, and the next write then reports why it cannot.
    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    int error = 0;

    while (written < numBytes)
    {
        const auto n = ::write (fd, bytes + written, numBytes - written);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            // A write that returns 0 sets no errno, so a full disk is reported; without the break
            // the loop could spin forever.
            error = n < 0 ? errno : ENOSPC;
            break;
        }

        written += (size_t) n;
    }

    // The flush has to come before the rename, or a crash could leave the final name on a file
    // whose bytes never reached the disk.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    // Closed whatever happened before, but an earlier error is the one kept for the message.
    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error != 0)
        return failure ("Could not write", error);

    if (::rename (temporaryPath.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return failure ("Could not replace", errno);

    return juce::Result::ok();
}

juce::Result writeXmlFile (const juce::XmlElement& element, const juce::File& file, const XmlLimits& limits)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, juce::XmlElement::TextFormat());

    if (parseXml (text.getData(), text.getDataSize(), limits) == nullptr)
        return juce::Result::fail ("Not written: " + file.getFullPathName() + " would hold a text that cannot be read back ("
                                   + juce::String (element.getNumAttributes()) + " attributes, " + juce::String ((juce::int64) text.getDataSize()) + " bytes)");

    return replaceFileWith (file, text.getData(), text.getDataSize());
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

    // Leading zeros do not count towards the size: 1e0000000005 has one digit that matters and
    // goes to JUCE unchanged.
    while (*p == '0')
        ++p;

    const auto digitsStart = p;
    int numDigits = 0;

    while (p.isDigit())
    {
        ++p;
        ++numDigits;
    }

    // Nine digits reach at most 999999999, which fits a 32-bit int; ten may not.
    if (numDigits < 10)
        return text.getDoubleValue();

    // The prefix keeps the sign of the exponent and the rest of the text follows, so
    // 2e-12345678901 is read as 2e-999999999 and gives zero.
    return (juce::String (text.getCharPointer(), digitsStart) + "999999999" + juce::String (p)).getDoubleValue();
}
} // namespace wexel
