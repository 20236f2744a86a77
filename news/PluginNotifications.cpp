#include "news/PluginNotifications.h"
#include "foundation/SafeXml.h"
#include "foundation/SettingsKeys.h"

#include <dlfcn.h>

namespace wexel
{
namespace
{
// The news document: a root element whose attributes name the newest version and its type.
constexpr const char* rootTag = "NemrithNewsMessage";
constexpr const char* versionAttribute = "version";
constexpr const char* typeAttribute = "typ";

// Only a notice whose type holds this word is announced by the badge.
constexpr const char* noticeKeyword = "update";

constexpr const char* productVersion = JucePlugin_VersionString;

/** True when the bytes hold the ASCII word in any case. */
bool containsIgnoringCase (const void* data, size_t numBytes, const char* word) noexcept
{
    const auto* s = static_cast<const unsigned char*> (data);
    const auto length = std::strlen (word);

    for (size_t i = 0; i + length <= numBytes; ++i)
    {
        size_t k = 0;

        while (k < length && std::tolower (s[i + k]) == std::tolower ((unsigned char) word[k]))
            ++k;

        if (k == length)
            return true;
    }

    return false;
}

/** The leading integer of a version token: optional white space and sign, then digits; 0 when
    there are none. Saturates rather than wrapping on a long run of digits. */
int64_t leadingInteger (const juce::String& token)
{
    auto p = token.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 10;
    int64_t value = 0;

    while (p.isDigit())
    {
        value = std::min (limit, value * 10 + (int64_t) (*p - '0'));
        ++p;
    }

    return negative ? -value : value;
}

std::unique_ptr<juce::XmlElement> parseDocument (const juce::MemoryBlock& bytes)
{
    if (! PluginNotifications::isSafeDocument (bytes.getData(), bytes.getSize()))
        return {};

    // Only the root's attributes are read; the limits leave room for whatever else the maker's
    // service puts beside them.
    XmlLimits limits;
    limits.maxBytes = PluginNotifications::maxDocumentBytes;
    limits.maxDepth = 8;
    limits.maxAttributes = 64;
    limits.maxElements = 4096;
    return parseXml (bytes.getData(), bytes.getSize(), limits);
}

/** JUCE's web stream dereferences a null table when libcurl cannot be loaded: look first. */
bool canLoadCurl()
{
    static const bool available = []
    {
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
            if (auto* handle = ::dlopen (name, RTLD_LAZY | RTLD_LOCAL))
            {
                const bool found = ::dlsym (handle, "curl_multi_init") != nullptr;
                ::dlclose (handle);

                if (found)
                    return true;
            }

        return false;
    }();

    return available;
}

bool isWebAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://");
}
} // namespace

//==============================================================================
bool isNewerVersion (const juce::String& a, const juce::String& b)
{
    juce::StringArray left, right;
    left.addTokens (a, ".", "");
    right.addTokens (b, ".", "");

    while (left.size() < right.size())
        left.add ("0");

    while (right.size() < left.size())
        right.add ("0");

    for (int i = 0; i < left.size(); ++i)
    {
        const auto x = leadingInteger (left[i]);
        const auto y = leadingInteger (right[i]);

        if (x != y)
            return x > y;
    }

    return false;
}

//==============================================================================
PluginNotifications::PluginNotifications (const juce::String& identifierToUse, NewsService serviceToUse)
    : juce::Thread ("NemrithPN")
    , identifier (identifierToUse)
    , service (std::move (serviceToUse))
{
}

PluginNotifications::~PluginNotifications()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    // Every wait of the thread ends at the cancel or the exit flag, so this wait is short.
    waitForThreadToExit (-1);
}

bool PluginNotifications::isSafeDocument (const void* data, size_t numBytes)
{
    return numBytes <= maxDocumentBytes
           && isValidUtf8 (data, numBytes)
           && ! containsIgnoringCase (data, numBytes, "<!doctype")
           && ! containsIgnoringCase (data, numBytes, "<!entity");
}

juce::MemoryBlock PluginNotifications::withCrLfLineEnds (const void* data, size_t numBytes)
{
    const auto* s = static_cast<const char*> (data);
    juce::MemoryOutputStream out (numBytes + numBytes / 8);

    for (size_t i = 0; i < numBytes; ++i)
    {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            out.writeByte ('\r');

        out.writeByte (s[i]);
    }

    return out.getMemoryBlock();
}

//==============================================================================
bool PluginNotifications::drawCoin()
{
    return service.coin ? service.coin() : random.nextBool();
}

void PluginNotifications::startDownload()
{
    // An empty endpoint means there is nothing to download from.
    if (service.endpoint.isNotEmpty() && drawCoin() && ! isThreadRunning())
        startThread();
}

void PluginNotifications::checkForNews()
{
    {
        const juce::ScopedLock sl (lock);
        records.clear();
    }

    settings.loadSharedSettings();
    settings.loadPluginSettings();

    if (! settings.getSharedBool (SettingsKeys::newsGate, true))
        return;

    cacheFile = service.cacheFile != juce::File() ? service.cacheFile : juce::File (settings.getNewsFile());

    if (! cacheFile.existsAsFile())
    {
        ensureFolderExists (cacheFile.getParentDirectory());
        startDownload();
        return;
    }

    const auto ageMs = (double) (juce::Time::getCurrentTime() - cacheFile.getLastModificationTime()).inMilliseconds();
    const auto ageHours = ageMs * 0.001 / 3600.0;

    // A cache dated in the future is as stale as an old one: its age says nothing.
    if (ageHours > maxCacheAgeHours || ageHours < 0.0)
        startDownload();
    else
        loadNewsFile();
}

void PluginNotifications::loadNewsFile()
{
    juce::Array<NotificationRecord> newRecords;
    bool announce = false;
    juce::MemoryBlock bytes;

    if (readRegularFile (cacheFile, maxDocumentBytes, bytes))
    {
        if (auto root = parseDocument (bytes); root != nullptr && root->getTagName().equalsIgnoreCase (rootTag))
        {
            const auto version = root->getStringAttribute (versionAttribute);
            const auto type = root->getStringAttribute (typeAttribute);

            if (isNewerVersion (version, productVersion))
            {
                newRecords.add ({ newVersionTitle + version, newVersionText, WebAddresses::accountPage, type });
                announce = type.isNotEmpty() && type.contains (noticeKeyword);
            }
        }
    }

    const juce::ScopedLock sl (lock);
    records.swapWith (newRecords);
    unseen = unseen || announce;
}

//==============================================================================
void PluginNotifications::run()
{
    juce::MemoryBlock body;

    if (! download (body) || threadShouldExit())
        return;

    // A response that talks of an error is not the document, whatever its status.
    if (containsIgnoringCase (body.getData(), body.getSize(), "error"))
        return;

    const auto cached = withCrLfLineEnds (body.getData(), body.getSize());

    // Only a whole, well-formed document replaces the cache: a refused or cut-short one would
    // throw away a good copy for the next 36 hours.
    if (parseDocument (cached) == nullptr || threadShouldExit())
        return;

    writeCache (cached);

    if (! threadShouldExit())
        loadNewsFile();
}

bool PluginNotifications::download (juce::MemoryBlock& body)
{
    if (! isWebAddress (service.endpoint) || ! canLoadCurl())
        return false;

    // A POST, with any query parameters of the address in its body.
    juce::WebInputStream stream (juce::URL (service.endpoint + identifier + ".qvn"), true);
    stream.withConnectionTimeout (service.connectionTimeoutMs).withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (streamLock);

        if (threadShouldExit())
            return false;

        activeStream = &stream;
    }

    const auto startMs = juce::Time::getMillisecondCounter();
    bool ok = stream.connect (nullptr) && stream.getStatusCode() == 200;
    const auto declaredLength = ok ? stream.getTotalLength() : -1;
    ok = ok && declaredLength <= (juce::int64) maxDocumentBytes;

    // Small reads, so that the exit flag and the time limit are looked at between them.
    char chunk[512];

    while (ok)
    {
        if (threadShouldExit() || juce::Time::getMillisecondCounter() - startMs > (juce::uint32) service.downloadLimitMs)
        {
            ok = false;
            break;
        }

        const auto n = stream.read (chunk, (int) sizeof (chunk));

        if (n <= 0)
            break;

        body.append (chunk, (size_t) n);
        ok = body.getSize() <= maxDocumentBytes;
    }

    {
        // The cancel and the stream's error state share one lock.
        const juce::ScopedLock sl (streamLock);
        ok = ok && ! threadShouldExit() && ! stream.isError();
        activeStream = nullptr;
    }

    // A transfer cut short by the server is not the document.
    return ok && (declaredLength < 0 || (juce::int64) body.getSize() == declaredLength);
}

bool PluginNotifications::writeCache (const juce::MemoryBlock& data) const
{
    // Written whole and flushed before it takes the old cache's place, as the settings are.
    return replaceFileWith (cacheFile, data.getData(), data.getSize()).wasOk();
}

//==============================================================================
juce::Array<NotificationRecord> PluginNotifications::getNotifications() const
{
    const juce::ScopedLock sl (lock);
    return records;
}

int PluginNotifications::getNumNotifications() const
{
    const juce::ScopedLock sl (lock);
    return records.size();
}

bool PluginNotifications::hasUnseen() const
{
    const juce::ScopedLock sl (lock);
    return unseen;
}

void PluginNotifications::clearUnseen()
{
    const juce::ScopedLock sl (lock);
    unseen = false;
}
} // namespace wexel
