/*
 * Exercises the store of pictures and impulse responses that processors share: its lifetime, its
 * decoding on demand and its re-tinting. Expected pictures are decoded here straight from the
 * embedded resources and put through adjustImage, so they do not depend on what the store holds. A
 * re-tint given a completion is waited for through an event, while one given nullptr is expected
 * to be finished when the call returns. Tests that start from an undecoded store need every
 * earlier holder gone, since getInstance hands out the living store if there is one.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "engine/QuelvoAudioProcessor.h"
#include "engine/SharedData.h"
#include "foundation/SettingsKeys.h"
#include "resources/ResourceNames.h"
#include "support/ProcessorProbe.h"
#include "support/TestHelpers.h"

#include <thread>

namespace
{
juce::Image onePixel (juce::Image::PixelFormat format, juce::Colour colour)
{
    juce::Image image (format, 1, 1, true);
    image.setPixelAt (0, 0, colour);
    return image;
}

// Decodes a fresh copy that no re-tint of the store can have touched, which makes it the baseline
// for every tint comparison.
juce::Image embedded (SharedData::Picture which)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (ResourceNames::pictures[which], size);
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Compares a grid of every fifth column and seventh row to keep large pictures quick: a 12 x 10
// image is read at x 0, 5, 10 and y 0, 7. A difference between the grid points goes unnoticed,
// which is enough for tints because they change the whole picture. Bounds must match first, so b
// is never read outside its area.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); y += 7)
        for (int x = 0; x < a.getWidth(); x += 5)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Holds a running job inside its completion until released. */
struct HeldJob
{
    // Both events reset themselves after one wait, and a signal sent before the wait is kept, so
    // it does not matter which side arrives first.
    juce::WaitableEvent started, release;
    std::atomic<bool> ended { false };

    // The returned function captures this, so the HeldJob has to outlive the job that calls it. It
    // blocks the calling thread without a timeout until release is signalled.
    std::function<void()> completion()
    {
        return [this]
        {
            started.signal();
            release.wait (-1);
            // Set only after the release, so a true value proves that the completion got past its
            // wait.
            ended = true;
        };
    }
};
} // namespace

TEST (SharedData, ProcessorsShareOneStoreUntilTheLastIsGone)
{
    // A weak pointer watches the store without counting as an owner.
    std::weak_ptr<SharedData> first;
    {
        auto a = std::make_unique<QuelvoAudioProcessor>();
        auto b = std::make_unique<QuelvoAudioProcessor>();
        ASSERT_NE (ProcessorProbe (*a).sharedData, nullptr);
        EXPECT_EQ (ProcessorProbe (*a).sharedData, ProcessorProbe (*b).sharedData);
        // Processors without a window leave the pictures undecoded.
        EXPECT_FALSE (a->getSharedData().arePicturesDecoded());
        // Decoded once: both see the same pixels, not equal copies.
        EXPECT_EQ (a->getSharedData().getPicture (SharedData::background).getPixelData(),
                   b->getSharedData().getPicture (SharedData::background).getPixelData());
        first = ProcessorProbe (*a).sharedData;
        a.reset();
        // b still owns the store here; its end at the closing brace is what lets the pointer
        // expire.
        EXPECT_FALSE (first.expired());
    }
    EXPECT_TRUE (first.expired());

    QuelvoAudioProcessor third;
    ASSERT_NE (ProcessorProbe (third).sharedData, nullptr);
    EXPECT_TRUE (first.expired()); // a new store, not the old one revived
    EXPECT_TRUE (third.getSharedData().getPicture (SharedData::instrument0).isValid());
}

TEST (SharedData, HoldsTheSixImpulseResponsesAndEveryPicture)
{
    auto store = SharedData::getInstance();
    const char* names[] = { "-16dB Soft Sweep GEFELL", "-0dB Medium Sweeps GEFELL", "-16dB Soft Sweep RIBBON",
                            "-0dB Medium Sweeps RIBBON", "-16dB Soft Sweep EXP", "-0dB Medium Sweeps EXP" };
    for (size_t e = 0; e < 6; ++e)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (ResourceNames::impulseResponses[e], size);
        EXPECT_EQ (store->impulseResponses[e].name, names[e]);
        // Equal addresses, not just equal bytes: the store refers to the embedded data in place.
        EXPECT_EQ (store->impulseResponses[e].data, data);
        EXPECT_EQ (store->impulseResponses[e].size, size);
        EXPECT_GT (size, 0);
    }

    for (int i = 0; i < SharedData::numPictures; ++i)
        EXPECT_TRUE (store->getPicture ((SharedData::Picture) i).isValid()) << ResourceNames::pictures[i];

    // A strip stacks its frames vertically, so its height is the height of one frame times the
    // number of frames.
    EXPECT_EQ (store->getPicture (SharedData::bigKnobStrip).getHeight(), 188 * SharedData::knobFrames);
    EXPECT_EQ (store->getPicture (SharedData::pitchStrip).getHeight(), 44 * SharedData::pitchFrames);
    EXPECT_EQ (store->getPicture (SharedData::driveIndicatorStrip).getHeight(), 46 * SharedData::driveIndicatorFrames);
    // Instrument 9 uses the eighth instrument picture (offset 7). The same pixel data address
    // shows that it is shared rather than decoded twice.
    EXPECT_EQ (store->getInstrumentPicture (9).getPixelData(), store->getPicture ((SharedData::Picture) (SharedData::instrument0 + 7)).getPixelData());
}

TEST (SharedData, AdjustImageShiftsAndStretchesColourAndKeepsAlpha)
{
    // Brightness 0.5 adds 64: 10 becomes 74, 190 becomes 254, and 200 is clamped to 255. Contrast
    // scales the distance from 128 and drops the fraction: 200 gives 128 + 72 x 1.4822 = 234.7, so
    // 234. For -0.5 the factor is 205 x 259 / (309 x 255), about 0.6738, and 200 gives 176.5, so
    // 176.
    struct Case
    {
        float brightness, contrast;
        juce::uint8 in, out;
    };
    // Contrast 0.5: factor 305 x 259 / (209 x 255), about 1.4822, around 128.
    const Case cases[] = {
        { 0.5f, 0.0f, 10, 74 },
        { 0.5f, 0.0f, 200, 255 },
        { 0.5f, 0.0f, 191, 255 },
        { 0.5f, 0.0f, 190, 254 },
        { -0.5f, 0.0f, 100, 36 },
        { -0.5f, 0.0f, 30, 0 },
        { 0.0f, 0.5f, 200, 234 },
        { 0.0f, 0.5f, 50, 12 },
        { 0.0f, 0.5f, 128, 128 },
        { 0.0f, 0.5f, 0, 0 },
        { 0.0f, 0.5f, 255, 255 },
        { 0.0f, -0.5f, 200, 176 },
        { 0.0f, 0.0f, 77, 77 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.brightness) + " " + juce::String (c.contrast) + " " + juce::String (c.in));
        const auto grey = juce::Colour (c.in, c.in, c.in);
        for (auto format : { juce::Image::RGB, juce::Image::ARGB })
        {
            const auto out = SharedData::adjustImage (onePixel (format, grey), c.brightness, c.contrast).getPixelAt (0, 0);
            EXPECT_EQ (out.getRed(), c.out);
            EXPECT_EQ (out.getGreen(), c.out);
            EXPECT_EQ (out.getBlue(), c.out);
            EXPECT_EQ (out.getAlpha(), 255);
        }
    }
}

TEST (SharedData, AdjustImageLeavesTransparencyAlone)
{
    // Fully transparent stays fully transparent (no glow from the brightness offset).
    auto clear = SharedData::adjustImage (onePixel (juce::Image::ARGB, juce::Colour (0x00000000)), 0.5f, 0.5f);
    // Reads the stored value itself, since ARGB pixels are premultiplied and getPixelAt would
    // convert them back. A raw zero shows that no colour is left under the zero alpha.
    juce::Image::BitmapData data (clear, juce::Image::BitmapData::readOnly);
    const auto* raw = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (0, 0));
    EXPECT_EQ (raw->getNativeARGB(), 0u);

    // A half-transparent pixel is re-tinted as its own colour, within the rounding of 8-bit premultiplication (two steps at half alpha).
    const auto half = SharedData::adjustImage (onePixel (juce::Image::ARGB, juce::Colour ((juce::uint8) 100, 150, 20, (juce::uint8) 128)), 0.5f, 0.0f).getPixelAt (0, 0);
    EXPECT_EQ (half.getAlpha(), 128);
    // The offset of 64 applies to the unpremultiplied colour: 100 + 64 = 164. Added to the stored
    // value of about 50 instead, it would read back near 227, far outside the tolerance.
    EXPECT_NEAR (half.getRed(), 164, 4);
    EXPECT_NEAR (half.getGreen(), 214, 4);
    EXPECT_NEAR (half.getBlue(), 84, 4);
}

TEST (SharedData, RetintOnTheStoreThreadThenBackToTheEmbeddedPictures)
{
    auto store = SharedData::getInstance();
    const auto original = embedded (SharedData::smallKnobStrip);

    juce::WaitableEvent done;
    std::atomic<bool> onStoreThread { false };
    // The completion refers to locals of this test, so the wait below has to succeed before they
    // go out of scope.
    store->setBrightnessContrast (0.3f, 0.2f, [&]
                                  {
        // The store is itself the juce::Thread that runs the job, hence the comparison with its
        // own pointer. The flag is written before the signal, so it is settled once the wait
        // returns.
        onStoreThread = juce::Thread::getCurrentThread() == store.get();
        done.signal(); });
    // The time limit turns a completion that never comes into a failure instead of a hang.
    ASSERT_TRUE (done.wait (60000));
    EXPECT_TRUE (onStoreThread);
    EXPECT_EQ (store->getThreadName(), "QuelvoGraphicUpdate");

    const auto tinted = store->getPicture (SharedData::smallKnobStrip);
    EXPECT_TRUE (samePixels (tinted, SharedData::adjustImage (original, 0.3f, 0.2f)));
    // Makes sure the tint is visible on the sampled grid; without it, the comparison above could
    // pass with an adjustment that does nothing.
    EXPECT_FALSE (samePixels (tinted, original));

    // Zero and zero undoes the tint.
    store->setBrightnessContrast (0.0f, 0.0f, [&]
                                  { done.signal(); });
    ASSERT_TRUE (done.wait (60000));
    // Clamping and dropped fractions lose information, so an exact match needs the tint to start
    // from the untinted pixels each time, not from the last result.
    EXPECT_TRUE (samePixels (store->getPicture (SharedData::smallKnobStrip), original));
    EXPECT_TRUE (samePixels (store->getPicture (SharedData::instrument0), embedded (SharedData::instrument0)));
}

// The window's first request decodes what it shows at once; an instrument picture that nobody
// has asked for yet is decoded later, and must then carry every re-tint made meanwhile, and a
// re-tint must still reach the pictures decoded before it.
TEST (SharedData, PicturesDecodedLaterCarryTheTintsMadeBefore)
{
    auto store = SharedData::getInstance();
    ASSERT_FALSE (store->arePicturesDecoded());
    // Called only for its side effect, the first decode.
    store->getPicture (SharedData::background);
    ASSERT_TRUE (store->arePicturesDecoded());

    juce::WaitableEvent done;
    store->setBrightnessContrast (-0.4f, 0.5f, [&]
                                  { done.signal(); });
    ASSERT_TRUE (done.wait (60000));
    EXPECT_TRUE (samePixels (store->getPicture (SharedData::background), SharedData::adjustImage (embedded (SharedData::background), -0.4f, 0.5f)));

    // Pictures 5 and 6 were never asked for: a direct re-tint, then their first use.
    store->setBrightnessContrast (0.25f, -0.3f, nullptr);
    // The expected pictures carry 0.25 and -0.3 alone: the latest tint replaces the earlier -0.4
    // and 0.5 and does not add to it.
    for (const auto which : { SharedData::Picture (SharedData::instrument0 + 5), SharedData::Picture (SharedData::instrument0 + 6), SharedData::bigKnobStrip })
        EXPECT_TRUE (samePixels (store->getPicture (which), SharedData::adjustImage (embedded (which), 0.25f, -0.3f))) << (int) which;

    store->setBrightnessContrast (0.0f, 0.0f, nullptr);
}

TEST (SharedData, ARequestWaitsForTheRunningJobAndTheDirectPathToo)
{
    auto store = SharedData::getInstance();
    HeldJob job;
    store->setBrightnessContrast (0.5f, 0.0f, job.completion());
    // Only after this is the job known to be inside its completion, so the direct call below is
    // certain to meet a running job.
    ASSERT_TRUE (job.started.wait (60000));

    // A direct re-tint (as at construction) must not run beside the job.
    std::atomic<bool> directDone { false };
    // The direct call needs a thread of its own: it blocks until the job is released, and this
    // thread is the one that releases it.
    std::thread direct ([&]
                        {
        store->setBrightnessContrast (-0.2f, 0.0f, nullptr);
        directDone = true; });

    // Gives the direct call time to finish wrongly. A slow thread start can hide such an error but
    // cannot make a correct store fail.
    juce::Thread::sleep (100);
    EXPECT_FALSE (directDone.load());
    EXPECT_FALSE (job.ended.load());

    job.release.signal();
    direct.join();
    EXPECT_TRUE (job.ended.load());
    // The direct re-tint ran last, so -0.2 stands and nothing of the job's 0.5 remains.
    EXPECT_TRUE (samePixels (store->getPicture (SharedData::background), SharedData::adjustImage (embedded (SharedData::background), -0.2f, 0.0f)));

    store->setBrightnessContrast (0.0f, 0.0f, nullptr);
}

TEST (SharedData, TheLastReleaseWaitsForARunningJob)
{
    // A store of its own: no other test holds it.
    auto store = SharedData::getInstance();
    std::weak_ptr<SharedData> weak = store;
    HeldJob job;
    store->setBrightnessContrast (0.1f, 0.1f, job.completion());
    ASSERT_TRUE (job.started.wait (60000));

    std::atomic<bool> destroyed { false };
    std::atomic<bool> jobEndedFirst { false };
    std::thread releaser ([&]
                          {
        // Drops the last owning pointer, so the store is destroyed on this thread and reset
        // returns only when that is done.
        store.reset();
        // Read straight after the reset: it is true only if the destruction waited for the held
        // completion.
        jobEndedFirst = job.ended.load();
        destroyed = true; });

    juce::Thread::sleep (100);
    EXPECT_FALSE (destroyed.load());
    job.release.signal();
    releaser.join();
    EXPECT_TRUE (destroyed.load());
    EXPECT_TRUE (jobEndedFirst.load());
    EXPECT_TRUE (weak.expired());
}

// Bounded concurrency stress: stores created and released from several threads while pictures
// are read and re-tinted. Meant for the ThreadSanitizer build (see the README); in the normal
// build it checks that nothing crashes or deadlocks.
TEST (SharedData, ConcurrentInstancesRetintsAndReads)
{
    std::atomic<int> completions { 0 };
    std::vector<std::thread> threads;

    // No long-lived holder first: stores are created and destroyed by racing threads.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([]
                              {
            for (int i = 0; i < 2; ++i)
            {
                auto store = SharedData::getInstance();
                EXPECT_TRUE (store->getPicture (SharedData::background).isValid());
            } });
    for (auto& t : threads)
        t.join();
    // These threads are already joined, and joining them again in the later loop would throw.
    threads.clear();

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t]
                              {
            for (int i = 0; i < 6; ++i)
            {
                auto store = SharedData::getInstance();
                // Start points lie 7 apart and each thread reads 6 pictures in a row, so thread 1
                // takes 7 to 12 and thread 2 takes 14 to 19, before the remainder wraps them into
                // range.
                const auto image = store->getPicture ((SharedData::Picture) ((t * 7 + i) % SharedData::numPictures));
                if (image.isValid())
                {
                    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
                    // The volatile read cannot be optimised away, so the pixel memory is really
                    // touched while re-tints run.
                    volatile auto first = *data.getPixelPointer (0, 0);
                    juce::ignoreUnused (first);
                }
                // Staggers the threads: thread 1 yields at i = 1 and 4, thread 2 at i = 2 and 5.
                if (i % 3 == t % 3)
                    juce::Thread::yield();
            } });

    threads.emplace_back ([&completions]
                          {
        auto store = SharedData::getInstance();
        for (int i = 0; i < 3; ++i)
        {
            // Each request with a completion is followed at once by a direct one, so both paths
            // keep meeting.
            store->setBrightnessContrast (0.1f * (float) i, -0.1f, [&completions] { ++completions; });
            store->setBrightnessContrast (0.0f, 0.05f * (float) i, nullptr);
        }
        store->setBrightnessContrast (0.0f, 0.0f, [&completions] { ++completions; }); });

    for (auto& t : threads)
        t.join();

    // Three completions from the loop and one from the final reset; a request has to report even
    // when another follows immediately.
    EXPECT_EQ (completions.load(), 4);
}

// The first readers of a store that has not decoded yet: one decode, which they all share.
TEST (SharedData, RacingFirstReadersShareOneDecode)
{
    auto store = SharedData::getInstance();
    ASSERT_FALSE (store->arePicturesDecoded());

    std::vector<std::thread> readers;
    // Sized before the threads start, so each one writes its own element and nothing is
    // reallocated under them. Keeping the images alive also means that equal addresses cannot come
    // from reused memory.
    std::vector<juce::Image> seen (4);
    // t is captured by value because the loop changes it while the threads run.
    for (size_t t = 0; t < seen.size(); ++t)
        readers.emplace_back ([&, t]
                              { seen[t] = store->getPicture (SharedData::background); });
    for (auto& t : readers)
        t.join();

    EXPECT_TRUE (store->arePicturesDecoded());
    for (const auto& image : seen)
        EXPECT_EQ (image.getPixelData(), seen[0].getPixelData());
}

TEST (QuelvoAudioProcessor, StoredBrightnessRetintsThePicturesAtConstruction)
{
    {
        GlobalSettings settings;
        settings.loadPluginSettings();
        settings.setPluginDouble (SettingsKeys::brightness, -1.0);
        ASSERT_TRUE (settings.savePluginSettings());
    }

    {
        QuelvoAudioProcessor processor;
        // The stored -1.0 arrives as -0.5, which a float holds exactly, so plain equality is
        // enough.
        EXPECT_EQ (processor.brightness, -0.5f);
        EXPECT_TRUE (samePixels (processor.getSharedData().getPicture (SharedData::instrument0),
                                 SharedData::adjustImage (embedded (SharedData::instrument0), -0.5f, 0.0f)));
    }

    // Comes after both scopes, when neither the settings object nor the processor is alive any
    // more.
    quelvo::test::wipeMakerFolder();
}
