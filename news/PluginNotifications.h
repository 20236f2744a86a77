#pragma once

#include "foundation/GlobalSettings.h"
#include "foundation/WebAddresses.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace wexel
{
/** One notice of the news: what the notification pop-up shows in a row. */
struct NotificationRecord
{
    juce::String title;
    juce::String text;
    juce::String link; // empty or "#": no link
    juce::String type; // chooses the row's icon
};

/** True when version a is strictly newer than version b: dotted texts compared token by token
    on each token's leading integer, the shorter padded with zeros. */
bool isNewerVersion (const juce::String& a, const juce::String& b);

/** Where the news comes from and when it is fetched. The defaults are the product's own; a
    test gives a loopback endpoint, a scratch cache and a fixed coin. */
struct NewsService
{
    /** The address the file name is appended to; empty means no download at all. */
    juce::String endpoint { WebAddresses::newsEndpoint };
    /** The cache; by default the news file of the fetcher's settings. */
    juce::File cacheFile;
    /** The coin flip that lets a check download; by default the fetcher's own generator. */
    std::function<bool()> coin;
    /** No answer within this time ends the download, as does less than 100 bytes a second
        for as long. */
    int connectionTimeoutMs = 10000;
    /** A download still running after this time is given up. */
    int downloadLimitMs = 30000;
};

/** The news fetcher: keeps a small news document from the maker's service in the news cache,
    and turns a version newer than the plug-in's own into one notice.

    The processor runs the news check once, at the end of its construction. A fresh cache (36
    hours or less) is parsed on the spot; a missing, stale or future-dated one starts one
    download on the "NemrithPN" thread on a coin flip. The records and the unseen flag are
    handed to the message thread under the fetcher's own lock.

    A download is refused, and leaves the cache and the records as they were, unless it is an
    HTTP 200 response of at most 64 KiB of valid UTF-8 holding a well-formed document without a
    document type or entity declaration. The cache is replaced only by a whole new file, and
    it is read back with the same checks. Closing never waits on a slow server: the destructor
    cancels the transfer.
*/
class PluginNotifications : public juce::Thread
{
public:
    /** The largest document taken from the network or the cache. */
    static constexpr size_t maxDocumentBytes = 64 * 1024;

    /** A cache older than this many hours is stale. */
    static constexpr double maxCacheAgeHours = 36.0;

    /** The notice title's start; the new version's text follows it. */
    static constexpr const char* newVersionTitle = "New Version Available: v.";
    static constexpr const char* newVersionText = "Log in to your account to download the new version.";

    /** The identifier names the document on the news service. Starts nothing. */
    explicit PluginNotifications (const juce::String& identifier, NewsService service = {});

    /** Cancels a running download and waits for the thread, which then ends at once. */
    ~PluginNotifications() override;

    /** The news check: parses a fresh cache or may start one download. Run once, by the
        processor, on the thread that constructs it. */
    void checkForNews();

    /** Parses the cache into the records. */
    void loadNewsFile();

    /** The thread body: one download, cached and parsed when it passes every check. */
    void run() override;

    //==============================================================================
    // For the message thread; each takes the lock.
    juce::Array<NotificationRecord> getNotifications() const;
    int getNumNotifications() const;
    bool hasUnseen() const;
    void clearUnseen();

    /** The cache the fetcher reads and writes. */
    juce::File getCacheFile() const { return cacheFile; }

    /** True when a text may go to the XML reader: at most maxDocumentBytes of valid UTF-8 with
        no document type or entity declaration, in any case. Downloads and the cache alike. */
    static bool isSafeDocument (const void* data, size_t numBytes);

    /** The cache form of a downloaded text: every line feed not after a carriage return
        becomes carriage return plus line feed; every other byte is kept. */
    static juce::MemoryBlock withCrLfLineEnds (const void* data, size_t numBytes);

private:
    /** Downloads the document; false when anything about the transfer is refused. */
    bool download (juce::MemoryBlock& body);

    /** Writes the cache through a temporary file beside it; false leaves the old cache whole. */
    bool writeCache (const juce::MemoryBlock& data) const;

    bool drawCoin();
    void startDownload();

    const juce::String identifier;
    GlobalSettings settings;
    NewsService service;
    juce::File cacheFile;

    juce::Array<NotificationRecord> records;
    bool unseen = false;
    juce::Random random;
    juce::CriticalSection lock;

    // The transfer in progress, so that the destructor can cancel it.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace wexel
