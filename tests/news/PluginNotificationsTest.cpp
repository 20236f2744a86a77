/*
 * Runs the news fetcher against a local HTTP server and a cache file in a temporary folder, then
 * checks the cached bytes, the notices, the unseen flag and the time calls take. A test usually
 * writes the cache, sets its age, makes a fetcher for one route and calls checkForNews. A fresh
 * cache is parsed inside that call, while a stale one may start a thread, which the test waits for
 * before it reads the results. Two tests at the top call the version comparison and the line-end
 * conversion directly.
 */
#include "news/PluginNotifications.h"
#include "news/NewsServer.h"
#include "foundation/SettingsKeys.h"
#include "support/TestHelpers.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using quelvo::test::NewsServer;
using Mode = NewsServer::Mode;

constexpr const char* identifier = "quelvo1";

// Gives a document with three bare line feeds and no line end after the root, so its cached form
// is 3 bytes longer. The arguments go in unescaped and must be valid inside an XML attribute or as
// a tag name.
std::string newsDocument (const std::string& version, const std::string& type = "update", const std::string& tag = "NemrithNewsMessage")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " version=\"" + version + "\" typ=\"" + type + "\">\n  <item>Quelvo</item>\n</" + tag + ">";
}

// Builds the expected cache content apart from the fetcher's own conversion, so that a mistake
// there shows up as a difference.
std::string crlf (const std::string& text)
{
    std::string out;

    for (size_t i = 0; i < text.size(); ++i)
    {
        // Looks back in the input, not in the output: in "\n\n" the second feed follows a feed and
        // gets its own carriage return.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';

        out += text[i];
    }

    return out;
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;

    // Keeps an absent cache apart from an empty one, which reads as "".
    if (! file.loadFileAsData (block))
        return "<missing>";

    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// An ASSERT in a helper returns from the helper alone; the test that called it goes on with a
// recorded failure.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();

    // JUCE deletes a file given no bytes.
    if (bytes.empty())
        ASSERT_TRUE (file.deleteFile() && file.create());
    else
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// The fetcher takes a cache's age from its modification time, so this has to come after
// writeBytes, which renews that time. Negative hours date the file in the future.
void setAge (const juce::File& file, double hours)
{
    const auto when = juce::Time::getCurrentTime() - juce::RelativeTime::hours (hours);
    ASSERT_TRUE (file.setLastModificationTime (when));
}

/** Milliseconds that a call takes. */
template <typename Function>
double millisecondsOf (Function&& fn)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    fn();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** The document the cache holds before each download: an older notice that a refused download
    must leave byte for byte. */
const std::string previousCache = crlf (newsDocument ("1.9.0", "update previous"));

// GoogleTest builds this fixture anew for each test, so the server's request counts and coinFlips
// start at zero. Fetchers are locals of the tests and must end before the fixture, because their
// coin writes to it.
class NewsFetcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the search for an unused name keep test runs going on at the same
        // time out of each other's folders.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvo-news-" + juce::String ((int) getpid()), "", false);
        ASSERT_TRUE (folder.createDirectory());
        cache = folder.getChildFile ("Quelvo.qvn");
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Takes the cache path as it stands now, so a test that wants another path sets the cache
    // member first. An empty route gives an empty endpoint rather than the address of a route
    // without a name.
    std::unique_ptr<wexel::PluginNotifications> makeFetcher (const std::string& route, bool coin = true, int timeoutMs = 10000)
    {
        wexel::NewsService service;
        service.endpoint = route.empty() ? juce::String() : juce::String (server.endpoint (route));
        service.cacheFile = cache;
        // Replaces chance with a fixed answer and counts how often the fetcher asks for it.
        service.coin = [this, coin]
        {
            ++coinFlips;
            return coin;
        };
        service.connectionTimeoutMs = timeoutMs;
        return std::make_unique<wexel::PluginNotifications> (identifier, service);
    }

    /** Runs one check over a stale cache and waits for the download to end. */
    std::unique_ptr<wexel::PluginNotifications> downloadOnce (const std::string& route)
    {
        writeBytes (cache, previousCache);
        // 40 hours lie past the 36-hour limit, and makeFetcher's coin says yes by default, so the
        // check goes on to download.
        setAge (cache, 40.0);

        auto fetcher = makeFetcher (route);
        fetcher->checkForNews();
        EXPECT_TRUE (fetcher->waitForThreadToExit (10000)) << route;
        return fetcher;
    }

    /** No temporary file outlives a download. */
    void expectNoStrayFiles()
    {
        // The pattern matches names that begin with a dot, which leaves out the cache itself and
        // the test's own secret.txt. The search does not enter subfolders.
        for (const auto& f : cache.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*"))
            ADD_FAILURE() << "left behind: " << f.getFullPathName();
    }

    NewsServer server;
    juce::File folder, cache;
    // Tests with several cases set this back to 0 before each case that counts flips.
    int coinFlips = 0;
};

//==============================================================================
TEST (NewsVersionTest, ComparesDottedVersionsOnLeadingIntegers)
{
    const struct
    {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        { "1.2.0.1", "1.2.0", true },
        { "1.2", "1.2.0", false }, // the padded token counts as 0
        { "1.2.0", "1.2", false },
        { "1.10", "1.2.0", true }, // 10 > 2, not text order
        { "a2", "1.2.0", false }, // no leading digits: 0
        { "", "1.2.0", false },
        { "", "", false },
        { "2.0", "1.2.0", true },
        { "1.2.0", "1.2.0", false },
        { "1.1.9", "1.2.0", false },
        { "1.2.1", "1.2.0", true },
        { " 2", "1.2.0", true }, // white space before the number
        { "+2", "1.2.0", true },
        { "-1", "1.2.0", false },
        { "1..3", "1.0.2", true }, // an empty token counts as 0
        { "1.2.0-beta", "1.2.0", false }, // the number stops at the dash
        { "1.2.1rc", "1.2.0", true },
        { "4294967298", "3", true }, // would wrap to 2 in 32 bits
        { "99999999999999999999999", "1.2.0", true },
        { "1.2.0", "99999999999999999999999", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (wexel::isNewerVersion (c.a, c.b), c.newer) << "\"" << c.a << "\" against \"" << c.b << "\"";
}

TEST (NewsCacheFormTest, BareLineFeedsBecomeCrLfAndNothingElseChanges)
{
    // The last row holds a zero byte, so its strings are built with a length: 5 bytes in and, with
    // one carriage return added, 6 out. Without the length they would end at the zero.
    const struct
    {
        std::string in, out;
    } cases[] = {
        { "a\nb\r\nc", "a\r\nb\r\nc" },
        { "\n", "\r\n" },
        { "\r\n\r\n", "\r\n\r\n" },
        { "a\rb", "a\rb" }, // a lone carriage return stays
        { "a\r\r\nb", "a\r\r\nb" }, // only the byte just before counts
        { "\n\n", "\r\n\r\n" },
        { "", "" },
        { std::string ("\xc3\xa9\n\0x", 5), std::string ("\xc3\xa9\r\n\0x", 6) },
    };

    for (const auto& c : cases)
    {
        const auto block = wexel::PluginNotifications::withCrLfLineEnds (c.in.data(), c.in.size());
        EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), block.getSize()), c.out);
    }
}

//==============================================================================
// Every kind of answer a server can give, and what the fetcher makes of it.
TEST_F (NewsFetcherTest, EachAnswerOfTheServerIsCachedOnlyWhenItIsAWholeSafeDocument)
{
    const auto good = newsDocument ("2.0");
    // Two answers below point at this file, one by an XML entity and one by a redirect. Its text
    // must not turn up in the cache.
    const auto localFile = folder.getChildFile ("secret.txt");
    writeBytes (localFile, "top secret contents");

    std::string bigDocument = "<NemrithNewsMessage version=\"3.0\" typ=\"update\"><!--";
    // The closing part is 3 + 21 + 1 = 25 bytes long, so leaving room for 26 makes the whole one
    // byte less than the cap.
    bigDocument += std::string (wexel::PluginNotifications::maxDocumentBytes - bigDocument.size() - 26, 'c');
    bigDocument += "--></NemrithNewsMessage>\n";
    ASSERT_EQ (bigDocument.size(), wexel::PluginNotifications::maxDocumentBytes - 1); // the line end makes it 64 KiB

    // The cap applies to the converted text too: 40000 line feeds fit as sent, but 80000 bytes do
    // not.
    std::string manyLines = "<NemrithNewsMessage version=\"3.0\" typ=\"update\">" + std::string (40000, '\n') + "</NemrithNewsMessage>";

    struct Case
    {
        // The defaults describe a refusal, so a refused row needs just a route and a reply.
        Case (std::string r, NewsServer::Reply a, std::string c = {}, juce::String t = {}, bool u = false)
            : route (std::move (r))
            , reply (std::move (a))
            , cached (std::move (c))
            , title (t)
            , unseen (u)
        {
        }

        std::string route;
        NewsServer::Reply reply;
        std::string cached; // empty: the previous cache is kept
        juce::String title; // empty: no notice
        bool unseen;
    };

    // Caching, the notice and the unseen flag are decided separately. A well-formed document is
    // cached even when its version is old or its root is another one, but then gives no notice. A
    // newer version with another type gives a notice and leaves the flag unset. Three redirects in
    // a row are followed, six are not.
    const Case cases[] = {
        { "newer", { 200, good }, crlf (good), "New Version Available: v.2.0", true },
        { "crlfMixed", { 200, "<NemrithNewsMessage version=\"2.1\" typ=\"update\">\r\n\n</NemrithNewsMessage>" }, "<NemrithNewsMessage version=\"2.1\" typ=\"update\">\r\n\r\n</NemrithNewsMessage>", "New Version Available: v.2.1", true },
        { "older", { 200, newsDocument ("1.1.9") }, crlf (newsDocument ("1.1.9")) },
        { "same", { 200, newsDocument ("1.2.0") }, crlf (newsDocument ("1.2.0")) },
        { "untyped", { 200, newsDocument ("1.3", "") }, crlf (newsDocument ("1.3", "")), "New Version Available: v.1.3", false },
        { "otherType", { 200, newsDocument ("1.3", "Update") }, crlf (newsDocument ("1.3", "Update")), "New Version Available: v.1.3", false }, // the keyword is case-sensitive
        { "rootCase", { 200, newsDocument ("1.4", "update", "nemrithNEWSmessage") }, crlf (newsDocument ("1.4", "update", "nemrithNEWSmessage")), "New Version Available: v.1.4", true },
        { "otherRoot", { 200, newsDocument ("9.0", "update", "SomethingElse") }, crlf (newsDocument ("9.0", "update", "SomethingElse")) },
        { "noVersion", { 200, "<NemrithNewsMessage typ=\"update\"/>" }, "<NemrithNewsMessage typ=\"update\"/>" },
        { "exactCap", { 200, bigDocument }, crlf (bigDocument), "New Version Available: v.3.0", true },
        { "redirect3", { 302, "moved", Mode::whole, server.endpoint ("redirect2") + "quelvo1.qvn" }, crlf (good), "New Version Available: v.2.0", true },
        // Refused: the cache keeps its previous bytes.
        { "malformed", { 200, "<NemrithNewsMessage version=\"2.0\" typ=\"update\"><a></NemrithNewsMessage>" } },
        { "cutInTag", { 200, "<NemrithNewsMessage version=\"2.0\" typ=\"update\"" } },
        { "notXml", { 200, "version 2.0 is out" } },
        { "dtdLocalFile", { 200, "<!DOCTYPE NemrithNewsMessage [<!ENTITY x SYSTEM \"file://" + localFile.getFullPathName().toStdString() + "\">]><NemrithNewsMessage version=\"2.0\" typ=\"&x;\"/>" } },
        { "dtdDevZero", { 200, "<!DOCTYPE NemrithNewsMessage [<!ENTITY z SYSTEM \"/dev/zero\">]><NemrithNewsMessage version=\"2.0\">&z;</NemrithNewsMessage>" } },
        { "dtdLowerCase", { 200, "<!doctype NemrithNewsMessage><NemrithNewsMessage version=\"2.0\" typ=\"update\"/>" } },
        { "entityMixedCase", { 200, "<NemrithNewsMessage version=\"2.0\" typ=\"update\"><!EnTiTy x \"y\"></NemrithNewsMessage>" } },
        { "invalidUtf8", { 200, "<NemrithNewsMessage version=\"2.0\" typ=\"up\xff\xfe\"/>" } },
        { "overlongUtf8", { 200, "<NemrithNewsMessage version=\"2.0\" typ=\"\xc0\xaf\"/>" } },
        { "zeroByte", { 200, std::string ("<NemrithNewsMessage version=\"2.0\" typ=\"a") + '\0' + "b\"/>" } },
        { "errorWord", { 200, "<NemrithNewsMessage version=\"2.0\" typ=\"update\">ErRoR</NemrithNewsMessage>" } },
        { "overCap", { 200, bigDocument + "xx" } },
        { "overCapAsCrLf", { 200, manyLines } }, // 40 kB as sent, 80 kB as cached
        { "declaredHuge", { 200, "", Mode::declaredHuge } },
        { "endless", { 200, "", Mode::endless } },
        { "cutShort", { 200, good, Mode::cutShort } },
        { "empty", { 200, "" } },
        { "notFound", { 404, good } }, // curl hands over the body of an error too
        { "serverError", { 500, good } },
        { "redirect6", { 302, "moved", Mode::whole, server.endpoint ("redirect5") + "quelvo1.qvn" } },
        { "redirectToFile", { 302, "moved", Mode::whole, "file://" + localFile.getFullPathName().toStdString() } },
        { "redirectNowhere", { 302, "moved", Mode::whole, server.endpoint ("missingRoute") + "quelvo1.qvn" } },
    };

    // The hops of the redirect chains.
    for (int hop = 1; hop <= 5; ++hop)
        server.serve ("redirect" + std::to_string (hop), { 302, "moved", Mode::whole, server.endpoint (hop == 1 ? "newer" : "redirect" + std::to_string (hop - 1)) + "quelvo1.qvn" });

    // Routes stay served after their case. The redirect chains end at "newer", so that row has to
    // come before "redirect3" in the table.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.route);
        // The route has to exist before the check, which sends its request at once.
        server.serve (c.route, c.reply);

        auto fetcher = downloadOnce (c.route);
        // Shows that the request was really sent, so an unchanged cache means that the answer was
        // refused and not that no download began.
        EXPECT_GE (server.requestsFor (c.route), 1);
        EXPECT_EQ (readBytes (cache), c.cached.empty() ? previousCache : c.cached);

        // A refused download leaves the records of the check: none, since a stale cache is not read.
        const auto records = fetcher->getNotifications();

        if (c.title.isEmpty())
        {
            EXPECT_EQ (records.size(), 0);
        }
        else if (records.size() == 1)
        {
            EXPECT_EQ (records[0].title, c.title);
            EXPECT_EQ (records[0].text, "Log in to your account to download the new version.");
            EXPECT_EQ (records[0].link, "https://www.nemrith.com/account/?source=pni");
        }
        else
        {
            ADD_FAILURE() << records.size() << " records";
        }

        EXPECT_EQ (fetcher->hasUnseen(), c.unseen);
        // The thread has ended by now, so the destructor has nothing to wait for.
        EXPECT_LT (millisecondsOf ([&]
                                   { fetcher.reset(); }),
                   1000.0);
        expectNoStrayFiles();

        EXPECT_EQ (readBytes (cache).find ("top secret"), std::string::npos);
    }

    // No redirect leads to this route, so the method seen is that of the fetcher's direct request.
    EXPECT_EQ (server.methodFor ("older"), "POST");
}

// A server that keeps the fetcher waiting never holds up closing the plug-in.
TEST_F (NewsFetcherTest, ClosingDuringADownloadReturnsAtOnceAndKeepsTheCache)
{
    const struct
    {
        const char* route;
        NewsServer::Reply reply;
    } cases[] = {
        { "silent", { 200, "", Mode::silent } },
        { "trickle", { 200, newsDocument ("2.0"), Mode::trickle } },
        { "endlessSlow", { 200, "", Mode::endless } },
        { "hugeSlow", { 200, "", Mode::declaredHuge } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.route);
        server.serve (c.route, c.reply);
        writeBytes (cache, previousCache);
        setAge (cache, 40.0);

        auto fetcher = makeFetcher (c.route);
        fetcher->checkForNews();
        // Gives the thread time to connect and start waiting or receiving, so that closing
        // interrupts a running download.
        juce::Thread::sleep (300);

        // The connection timeout is left at 10000 ms, so returning within 2000 shows that closing
        // does not wait for it.
        EXPECT_LT (millisecondsOf ([&]
                                   { fetcher.reset(); }),
                   2000.0);
        EXPECT_EQ (readBytes (cache), previousCache);
        expectNoStrayFiles();
    }
}

// Left alone, a download from a server that stops answering ends by itself.
TEST_F (NewsFetcherTest, AStalledServerEndsTheDownloadAfterTheTimeout)
{
    // The trickled document alone is 130 bytes, over two minutes at one byte a second. A thread
    // that ends within 6 seconds was therefore stopped by the 1000 ms limit and not by reaching
    // the end.
    for (auto mode : { Mode::silent, Mode::trickle })
    {
        const std::string route = mode == Mode::silent ? "silent" : "trickle";
        SCOPED_TRACE (route);
        server.serve (route, { 200, newsDocument ("2.0"), mode });
        writeBytes (cache, previousCache);
        setAge (cache, 40.0);

        auto fetcher = makeFetcher (route, true, 1000);
        fetcher->checkForNews();
        EXPECT_TRUE (fetcher->waitForThreadToExit (6000));
        EXPECT_EQ (readBytes (cache), previousCache);
        // The stale cache is not parsed before the download, and the failed download adds no
        // records.
        EXPECT_EQ (fetcher->getNumNotifications(), 0);
    }
}

// The cache never holds a half-written document: a failed write leaves the previous one.
TEST_F (NewsFetcherTest, AFailedWriteKeepsThePreviousCache)
{
    const auto good = newsDocument ("2.0") + std::string (4000, ' ');
    server.serve ("newer", { 200, good });

    // Files of this process may not grow past 100 bytes; a longer write fails part way.
    rlimit old {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
    // Written before the limit is set, because these 144 bytes are themselves longer than the 100
    // allowed later.
    writeBytes (cache, previousCache);
    setAge (cache, 40.0);

    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an error
    // that the fetcher can handle, so this must come before the limit.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers the soft limit alone; with the hard limit untouched, the old value can be set again
    // afterwards.
    small.rlim_cur = 100;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    auto fetcher = makeFetcher ("newer");
    fetcher->checkForNews();
    EXPECT_TRUE (fetcher->waitForThreadToExit (10000));

    // The limit covers the whole process, so it is lifted as soon as the thread has ended and
    // before anything else writes a file.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    // The answer did arrive, so what failed is the write.
    EXPECT_EQ (server.requestsFor ("newer"), 1);
    EXPECT_EQ (readBytes (cache), previousCache);

    // The thread then parses what the cache holds: the previous notice.
    const auto records = fetcher->getNotifications();
    // This differs from a refused answer, which leaves no records: after a failed write the
    // fetcher still reads the file, and 1.9.0 is newer than the plug-in's version.
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].title, "New Version Available: v.1.9.0");
    fetcher.reset();
    expectNoStrayFiles();
}

//==============================================================================
// When a check reads the cache and when it downloads: the 36-hour rule and the coin.
TEST_F (NewsFetcherTest, TheCacheAgeAndTheCoinDecideBetweenReadingAndDownloading)
{
    // The served version gives no notice, while the cached 1.9.0 gives one. The number of notices
    // thus tells whether the cache was parsed or replaced.
    server.serve ("older", { 200, newsDocument ("1.1.0") });
    writeBytes (cache, previousCache);

    // Up to 36 hours the cache is parsed whatever the coin says. Past that the coin decides
    // between a download and nothing at all, and the stale content is not shown in either case.
    const struct
    {
        double ageHours;
        bool coin;
        bool parsed, downloads;
    } cases[] = {
        { 0.0, true, true, false },
        { 35.0, true, true, false },
        { 35.9, true, true, false },
        { 36.1, false, false, false },
        { 36.1, true, false, true },
        { 37.0, false, false, false },
        { 37.0, true, false, true },
        { 1000.0, true, false, true },
        { -1.0, false, false, false }, // dated in the future: stale
        { -1.0, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.ageHours << " hours, coin " << c.coin);
        writeBytes (cache, previousCache);
        setAge (cache, c.ageHours);
        // The server's counts add up over the cases, so each case compares with the count before
        // it.
        const auto before = server.requestsFor ("older");
        coinFlips = 0;

        auto fetcher = makeFetcher ("older", c.coin);
        fetcher->checkForNews();
        EXPECT_TRUE (fetcher->waitForThreadToExit (10000));

        // A fresh cache must be used without asking the coin; a stale one asks exactly once.
        EXPECT_EQ (coinFlips, c.parsed ? 0 : 1);
        EXPECT_EQ (server.requestsFor ("older") - before, c.downloads ? 1 : 0);
        EXPECT_EQ (fetcher->getNumNotifications(), c.parsed ? 1 : 0);
        EXPECT_EQ (fetcher->hasUnseen(), c.parsed);
        EXPECT_EQ (readBytes (cache), c.downloads ? crlf (newsDocument ("1.1.0")) : previousCache);
    }
}

TEST_F (NewsFetcherTest, AMissingCacheCreatesItsFolderAndDownloadsOnTheCoin)
{
    server.serve ("newer", { 200, newsDocument ("2.0") });
    // Set before makeFetcher, which copies the path. Neither Temp nor News exists yet, so two
    // levels have to be created.
    cache = folder.getChildFile ("Temp/News/Quelvo.qvn");

    for (const bool coin : { false, true })
    {
        SCOPED_TRACE (coin);
        // Removes what the round before created, so both rounds start without folder and cache.
        folder.getChildFile ("Temp").deleteRecursively();

        auto fetcher = makeFetcher ("newer", coin);
        fetcher->checkForNews();
        EXPECT_TRUE (fetcher->waitForThreadToExit (10000));

        // The folder appears even when the coin says no and nothing is downloaded.
        EXPECT_TRUE (cache.getParentDirectory().isDirectory());
        // The counts can be absolute because the round without a download comes first.
        EXPECT_EQ (server.requestsFor ("newer"), coin ? 1 : 0);
        EXPECT_EQ (readBytes (cache), coin ? crlf (newsDocument ("2.0")) : "<missing>");
        EXPECT_EQ (fetcher->getNumNotifications(), coin ? 1 : 0);
    }
}

TEST_F (NewsFetcherTest, AnEmptyEndpointDownloadsNothing)
{
    writeBytes (cache, previousCache);
    setAge (cache, 40.0);

    auto fetcher = makeFetcher ("");
    fetcher->checkForNews();
    // The cache is stale and the coin says yes, so the empty endpoint is what keeps the thread
    // from starting.
    EXPECT_FALSE (fetcher->isThreadRunning());
    EXPECT_EQ (fetcher->getNumNotifications(), 0);
    EXPECT_EQ (readBytes (cache), previousCache);
}

TEST_F (NewsFetcherTest, TheNewsGateOffReadsAndDownloadsNothing)
{
    server.serve ("newer", { 200, newsDocument ("2.0") });
    writeBytes (cache, previousCache);

    // The gate is saved to the shared settings first, so that fetchers made afterwards find it
    // closed.
    GlobalSettings settings;
    settings.loadSharedSettings();
    settings.setSharedInt (SettingsKeys::newsGate, 0);
    settings.saveSharedSettings();

    // With the gate open, the first age would parse the cache and the second would download. Both
    // paths must stay shut.
    for (const double age : { 1.0, 40.0 })
    {
        setAge (cache, age);
        auto fetcher = makeFetcher ("newer");
        fetcher->checkForNews();
        EXPECT_FALSE (fetcher->isThreadRunning());
        EXPECT_EQ (coinFlips, 0);
        EXPECT_EQ (fetcher->getNumNotifications(), 0);
    }

    // The saved settings outlive this test, so the gate is opened again for the tests that follow.
    settings.setSharedInt (SettingsKeys::newsGate, 1);
    settings.saveSharedSettings();

    EXPECT_EQ (server.requestsFor ("newer"), 0);
    EXPECT_EQ (readBytes (cache), previousCache);
}

// A cache file is read with the download's checks: the cap, UTF-8, no declarations, no FIFO.
TEST_F (NewsFetcherTest, AHostileCacheFileGivesNoNotice)
{
    const auto localFile = folder.getChildFile ("secret.txt");
    // The content is a version number on purpose: if the entity were expanded, the document would
    // announce 2.0 and give a notice.
    writeBytes (localFile, "2.0");

    const struct
    {
        const char* name;
        std::string bytes;
        int records;
    } cases[] = {
        { "good", crlf (newsDocument ("2.0")), 1 },
        { "withDtd", "<!DOCTYPE r [<!ENTITY v SYSTEM \"file://" + localFile.getFullPathName().toStdString() + "\">]><NemrithNewsMessage version=\"&v;\"/>", 0 },
        { "invalidUtf8", "<NemrithNewsMessage version=\"2.0\" typ=\"\xff\"/>", 0 },
        { "overCap", "<NemrithNewsMessage version=\"2.0\" typ=\"update\">" + std::string (70000, ' ') + "</NemrithNewsMessage>", 0 },
        { "empty", "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes (cache, c.bytes);
        setAge (cache, 1.0);
        // The cache is one hour old and the coin says no, so the check can do nothing but read the
        // file, and its result is ready when the call returns.
        auto fetcher = makeFetcher ("unused", false);
        fetcher->checkForNews();
        EXPECT_EQ (fetcher->getNumNotifications(), c.records);
    }

    // A FIFO at the cache's path is not opened for reading, which would block.
    cache.deleteFile();
    // mkfifo fails if the path exists, which is why the cache is deleted first. The new FIFO has a
    // current date and so counts as a fresh cache.
    ASSERT_EQ (mkfifo (cache.getFullPathName().toRawUTF8(), 0600), 0);
    auto fetcher = makeFetcher ("unused", false);
    EXPECT_LT (millisecondsOf ([&]
                               { fetcher->checkForNews(); }),
               1000.0);
    EXPECT_EQ (fetcher->getNumNotifications(), 0);
}

TEST_F (NewsFetcherTest, TheUnseenFlagStaysUntilCleared)
{
    writeBytes (cache, crlf (newsDocument ("2.0")));
    setAge (cache, 1.0);

    auto fetcher = makeFetcher ("unused", false);
    EXPECT_FALSE (fetcher->hasUnseen());
    fetcher->checkForNews();
    EXPECT_TRUE (fetcher->hasUnseen());

    // A later parse that makes no notice does not clear it; only clearUnseen does.
    writeBytes (cache, crlf (newsDocument ("1.0")));
    // Called directly, this parses the file again without a new check. It replaces the old records
    // with none, since 1.0 is not newer.
    fetcher->loadNewsFile();
    EXPECT_EQ (fetcher->getNumNotifications(), 0);
    EXPECT_TRUE (fetcher->hasUnseen());
    fetcher->clearUnseen();
    EXPECT_FALSE (fetcher->hasUnseen());
}

//==============================================================================
// Instances of the plug-in share one cache: two download into it while a third reads it, and
// the reader always finds one whole document.
TEST_F (NewsFetcherTest, ConcurrentWritersAndAReaderShareTheCache)
{
    // The white space after the root is valid XML and makes the files large, so that reads and
    // writes have more time to overlap. The 30000 line feeds become 60000 bytes, still under the
    // cap.
    const auto first = newsDocument ("2.0") + std::string (20000, ' ');
    const auto second = newsDocument ("3.0") + std::string (30000, '\n');
    server.serve ("first", { 200, first });
    server.serve ("second", { 200, second });
    writeBytes (cache, previousCache);

    std::atomic<bool> done { false };
    // Counted in the reader thread and checked after it has been joined.
    std::atomic<int> reads { 0 }, torn { 0 };

    auto reader = makeFetcher ("unused", false);
    // A fresh date lets the first check parse the cache, so the reader starts with one record.
    setAge (cache, 1.0);
    reader->checkForNews();

    std::thread readerThread ([&]
                              {
                                  while (! done)
                                  {
                                      // Reads the file whatever its age, which matters because
                                      // each round below dates it 40 hours back.
                                      reader->loadNewsFile();
                                      const auto records = reader->getNotifications();
                                      reader->hasUnseen();
                                      reader->clearUnseen();
                                      ++reads;

                                      // The cache can hold 1.9.0, 2.0 or 3.0, and each gives
                                      // exactly one notice. Another count means that the reader
                                      // met a missing or partial document.
                                      if (records.size() != 1)
                                          ++torn;
                                  } });

    for (int round = 0; round < 15; ++round)
    {
        // The round before left a newly written file, which would be parsed instead of downloaded.
        // Ageing it makes the next check download again.
        setAge (cache, 40.0);
        auto a = makeFetcher ("first");
        auto b = makeFetcher ("second");
        a->checkForNews();
        b->checkForNews();

        // The message thread's side of the hand-over while the downloads run.
        while (a->isThreadRunning() || b->isThreadRunning())
        {
            // These calls run beside the download thread and put the locking of the records and
            // the flag under load; their results do not matter.
            a->getNotifications();
            b->hasUnseen();
            b->clearUnseen();
        }
    }

    // The reader loops until this is set, so joining first would wait for ever.
    done = true;
    readerThread.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0);
    const auto last = readBytes (cache);
    // Either download may be the last to finish, but the file must be one document in full, never
    // a mix of both.
    EXPECT_TRUE (last == crlf (first) || last == crlf (second));
    expectNoStrayFiles();
}
} // namespace
