// The processor's side of the news: it owns the fetcher, runs the check as its last step of
// construction and never waits on a download when it goes.
#include "engine/QuelvoAudioProcessor.h"
#include "news/NewsServer.h"
#include "news/PluginNotifications.h"
#include "support/TestHelpers.h"

namespace
{
using quelvo::test::NewsServer;

const char* const newerDocument = "<NemrithNewsMessage version=\"7.0\" typ=\"update\"/>";

class ProcessorNewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        quelvo::test::wipeMakerFolder();
        cache = juce::File (GlobalSettings().getNewsFile());
    }

    void TearDown() override
    {
        // Every other test's processors stay off the network.
        QuelvoAudioProcessor::overrideNewsEndpoint ({});
        quelvo::test::wipeMakerFolder();
    }

    juce::File cache;
    NewsServer server;
};

TEST_F (ProcessorNewsTest, AFreshCacheIsReadAtConstructionWithoutADownload)
{
    server.serve ("news", { 200, "<NemrithNewsMessage version=\"8.0\" typ=\"update\"/>" });
    QuelvoAudioProcessor::overrideNewsEndpoint (server.endpoint ("news"));
    ASSERT_TRUE (cache.replaceWithText (newerDocument));

    QuelvoAudioProcessor processor;
    const auto records = processor.getNewsFetcher().getNotifications();
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].title, "New Version Available: v.7.0");
    EXPECT_TRUE (processor.getNewsFetcher().hasUnseen());
    EXPECT_FALSE (processor.getNewsFetcher().isThreadRunning());
    EXPECT_EQ (server.requestsFor ("news"), 0);
}

TEST_F (ProcessorNewsTest, AMissingCacheIsDownloadedFromTheServiceUnderTheProductsName)
{
    server.serve ("news", { 200, newerDocument });
    QuelvoAudioProcessor::overrideNewsEndpoint (server.endpoint ("news"));

    // Half of the checks download; twenty processors all missing it is one chance in a million.
    for (int i = 0; i < 20 && server.requestsFor ("news") == 0; ++i)
    {
        QuelvoAudioProcessor processor;
        ASSERT_TRUE (processor.getNewsFetcher().waitForThreadToExit (10000));
    }

    ASSERT_EQ (server.requestsFor ("news"), 1);
    EXPECT_EQ (server.pathFor ("news"), "/news/quelvo1.qvn");
    EXPECT_EQ (server.methodFor ("news"), "POST");
    EXPECT_EQ (cache.loadFileAsString(), newerDocument);

    // The next processor finds the cache fresh and reads it.
    QuelvoAudioProcessor processor;
    EXPECT_EQ (processor.getNewsFetcher().getNumNotifications(), 1);
}

TEST_F (ProcessorNewsTest, DestroyingTheProcessorNeverWaitsForASilentServer)
{
    server.serve ("news", { 200, "", NewsServer::Mode::silent });
    QuelvoAudioProcessor::overrideNewsEndpoint (server.endpoint ("news"));

    for (int i = 0, downloads = 0; i < 40 && downloads < 3; ++i)
    {
        auto processor = std::make_unique<QuelvoAudioProcessor>();

        if (! processor->getNewsFetcher().isThreadRunning())
            continue;

        // Close once the server holds the request and answers nothing.
        ++downloads;

        for (int wait = 0; wait < 500 && server.requestsFor ("news") < downloads; ++wait)
            juce::Thread::sleep (10);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    }

    EXPECT_GE (server.requestsFor ("news"), 3);
    EXPECT_FALSE (cache.exists());
}

TEST_F (ProcessorNewsTest, TheTestBinarysProcessorsNeverDownload)
{
    QuelvoAudioProcessor::overrideNewsEndpoint ({});

    for (int i = 0; i < 4; ++i)
    {
        QuelvoAudioProcessor processor;
        EXPECT_FALSE (processor.getNewsFetcher().isThreadRunning());
    }
}
} // namespace
