#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <memory>

/** What every plug-in instance in the process shares: the six embedded impulse responses (as
    references to their compressed data) and the decoded GUI pictures, with a thread that
    re-tints the pictures for the brightness and contrast settings.

    The pictures are decoded when they are first asked for (a processor without a window never
    pays for them), once per store, with the brightness and contrast last set: the first request
    decodes every picture a window shows at once, on a few threads side by side; each instrument
    picture but the one asked for waits until it is itself first asked for.

    The first caller of getInstance creates the store and every later one gets the same store
    while any reference to it lives; releasing the last reference destroys it, after any running
    re-tint has ended. Pictures are read and replaced under the store's own lock; the impulse
    responses never change.
*/
class SharedData : public juce::Thread
{
public:
    /** One embedded impulse response: its name and its FLAC data. */
    struct ImpulseResponseEntry
    {
        juce::String name;
        const void* data = nullptr;
        int size = 0;
    };

    /** The pictures, in the order of ResourceNames::pictures. Frames of film strips are stacked
        vertically. */
    enum Picture
    {
        background, // 1266 x 1360
        bigKnobStrip, // 129 frames of 188 x 188: Drive, Mono, Stereo, Resonate, Wet, Dry
        middleKnobStrip, // 129 frames of 174 x 174: Trip Speed, Trip Spread
        smallKnobStrip, // 129 frames of 116 x 116: Modulation
        pitchStrip, // 3 frames of 106 x 44
        driveIndicatorStrip, // 41 frames of 46 x 46
        smallSwitchOn, // 78 x 44, shared by Dynamic and Howl
        dynamicOff,
        howlOff,
        tripSyncOff, // 40 x 40
        tripSyncOn,
        tripEnableOff,
        tripEnableOn,
        monoEnableOff, // 80 x 88
        monoEnableOn,
        stereoEnableOff,
        stereoEnableOn,
        resonateEnableOff,
        resonateEnableOn,
        softClipOff,
        softClipOn,
        chain1Off, // 72 x 84
        chain1On,
        chain2Off,
        chain2On,
        pillowOff,
        pillowOn,
        instrument0, // 846 x 870, one per picture index 0..7
        numPictures = instrument0 + 8
    };

    static constexpr int knobFrames = 129;
    static constexpr int pitchFrames = 3;
    static constexpr int driveIndicatorFrames = 41;

    /** The live store, or a new one when none lives. */
    static std::shared_ptr<SharedData> getInstance();

    /** Waits for a running re-tint job to end before anything is freed. */
    ~SharedData() override;

    /** Decodes every picture from the embedded data, tints it with the current settings and
        swaps it in. */
    void loadImages();

    /** True once the pictures a window shows at once have been decoded. */
    bool arePicturesDecoded() const noexcept { return picturesDecoded.load (std::memory_order_acquire); }

    /** Re-tints every picture, starting from the pictures as embedded. With a completion the job
        runs on the store's thread, which calls the completion when it is done; without one it
        runs at once on the calling thread, or, when no picture has been decoded yet, is left to
        the first decode. A request while another job runs (on any thread) waits for it, so two
        jobs never overlap. The completion must not wait for the thread that made the request. */
    void setBrightnessContrast (float newBrightness, float newContrast, std::function<void()> completion);

    /** One re-tint job. */
    void run() override;

    /** A copy of image with every colour channel v becoming (v - 128) x factor + 128 + 128 x
        brightness, limited to 0..255; alpha stays. Partly transparent pixels are re-tinted as
        their own colour, so transparent parts stay transparent. */
    static juce::Image adjustImage (const juce::Image& image, float brightness, float contrast);

    /** A counted copy of one picture, taken under the store's lock; the first call decodes. */
    juce::Image getPicture (Picture which) const;

    /** The instrument picture for a picture index (0..7, others clamped). */
    juce::Image getInstrumentPicture (int index) const;

    /** Entry e is path e / 2 (Mono, Stereo, Resonate) of set e % 2 (Lo, Hi). */
    const std::array<ImpulseResponseEntry, 6> impulseResponses;

private:
    SharedData();

    using PictureSet = std::array<juce::Image, numPictures>;
    using Selection = std::array<bool, numPictures>;

    /** Decodes the selected pictures from the embedded data and tints them, the largest first,
        on the calling thread and a few helpers side by side. */
    static PictureSet decodePictures (const Selection& which, float brightness, float contrast);
    void swapIn (PictureSet& fresh, const Selection& which) const;
    void retint (const Selection& which);
    Selection decodedPictures() const;
    void decodeOnFirstUse (Picture which) const;

    juce::CriticalSection pictureLock;
    mutable PictureSet pictures;
    mutable Selection decoded {}; // under pictureLock
    mutable std::atomic<bool> picturesDecoded { false };

    // Held for the whole of a request and of the first decode, so that requests, direct jobs
    // and the first decode are served one at a time.
    juce::CriticalSection requestLock;
    float brightness = 0.0f;
    float contrast = 0.0f;
    std::function<void()> completion;

    static juce::SpinLock registryLock;
    static std::weak_ptr<SharedData> registry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
