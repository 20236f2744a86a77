#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "foundation/LinearSmoother.h"
#include "foundation/GainRamp.h"

#include <atomic>
#include <cmath>

namespace wexel
{
/** A sound player that holds one sound in memory and hands it out sample by sample.

    The sound is read at a speed corrected for the sample rate, with linear interpolation,
    and either loops or stops at its end. Only the first channel is played.

    A sound is read from a reader given with setReader() (typically over data in memory,
    made through one of the player's own formats) by loadIntoBuffer(), or from a file on the
    player's own loader thread: loadFile() asks for it and the audio thread starts the loader
    the next time it asks for a sample. Files ending in ".qvw" are enciphered containers;
    they are read only once a key has been given with setKey().

    getNextSample(), rewind() and the load hand-over belong to the audio thread. While the
    loader runs the player is silent, so the audio thread never reads a sound that is being
    replaced.
*/
class Playback : private juce::Thread
{
public:
    Playback();

    /** Stops the loader thread, if it runs, by asking it to exit and waiting for it. */
    ~Playback() override;

    //==============================================================================
    /** Sets the output sample rate; called when the host prepares. Not while a load runs. */
    void setSampleRate (double rate);

    /** Gives the reader for the next loadIntoBuffer(). Not while a load runs. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> newReader);

    /** Makes a reader through a format over a copy of the given data; nullptr when the
        format does not read it. */
    static std::unique_ptr<juce::AudioFormatReader> createReaderFor (juce::AudioFormat& format, const void* data, size_t numBytes);

    /** Reads the whole of the current reader into memory. Without a reader, or when the reader
        cannot be held, the player is left without sound. makeReady makes the sound playable
        at once. */
    void loadIntoBuffer (bool makeReady);

    /** Moves the read position to a random place inside the sound (sounds of 101 samples or
        more). */
    void restartAtRandomPosition();

    /** Sets the loop cross-fade time. A cross-fade that does not fit the sound is set to half
        of it. */
    void setLoopPoints (double milliseconds);

    /** Asks for a sound file to be read on the loader thread; false while a load is pending.
        Call it from any thread but the audio thread. When restartAtRandom is set, playing
        continues from a random position once the load is done. */
    bool loadFile (const juce::String& path, bool restartAtRandom);

    /** Sets the key of the enciphered ".qvw" container; empty (the default) leaves such files
        unread. Takes effect at the next load. */
    void setKey (const juce::String& newKey);

    /** Seeds the random restart positions, so that a test can predict them. */
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    //==============================================================================
    /** One output sample; audio thread. */
    float getNextSample() noexcept;

    /** Plays the sound again from its start; audio thread. */
    void rewind() noexcept;

    /** Glides the output gain to a new value over 10 ms; audio thread. At 0 or below the
        player is silent and its position stands still. */
    void setGain (float newGain) noexcept
    {
        if (std::isfinite (newGain))
            gain.setTarget (newGain);
    }

    /** Glides the pan position to a new value over 10 ms; audio thread. Above the centre (0.5)
        the output is turned down towards silence at 1. */
    void setPan (float newPan) noexcept
    {
        if (std::isfinite (newPan))
            pan.setTarget (newPan);
    }

    //==============================================================================
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }
    /** True from loadFile() until the audio thread has taken the finished load. */
    bool isLoadPending() const noexcept
    {
        const auto state = loadState.load (std::memory_order_acquire);
        return state == loadRequested || state == loadRunning || state == loadBeingRequested;
    }
    double getPosition() const noexcept { return position; }
    double getEffectiveSpeed() const noexcept { return effectiveSpeed; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getLength() const noexcept { return length; }
    int getCrossfadeSamples() const noexcept { return crossfadeSamples; }
    int getFadeStart() const noexcept { return fadeStart; }
    const juce::AudioBuffer<float>& getSound() const noexcept { return sound; }
    const GainRamp& getFadeInRamp() const noexcept { return fadeInA; }
    const GainRamp& getFadeOutRamp() const noexcept { return fadeOutA; }

    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

    //==============================================================================
    /** Wrap at the end of the sound instead of stopping. */
    bool looping = false;

    /** Set when the read position passed the end of a sound that does not loop. */
    bool finished = false;

    /** The player's own formats, for readers over embedded data. */
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::OggVorbisAudioFormat oggVorbisFormat;
    juce::FlacAudioFormat flacFormat;

private:
    // loadState: who owns the sound. Only the audio thread moves a request to loadRunning and
    // back to idle, so on the audio thread any other state means the loader is not running.
    static constexpr int loadIdle = 0;
    static constexpr int loadRequested = 1;
    static constexpr int loadRunning = 2;
    static constexpr int loadBeingRequested = 3; // loadFile() is filling in the request

    void run() override;
    void updateLoadState() noexcept;
    void applySpeed() noexcept;
    void readFile (const juce::String& path, const juce::String& containerKey);
    std::unique_ptr<juce::AudioFormatReader> createContainerReader (const juce::File& file, const juce::String& containerKey);
    bool shouldStopLoading() const;

    double position = 0.0;
    double restartPosition = 0.0; // the saved positions of the loop cross-fade
    double loopPointPosition = 0.0;
    double fadePosition = 0.0;

    double effectiveSpeed = 1.0;
    double speed = 1.0;
    double lastSpeed = 0.0123456;
    double hostSampleRate = 44100.0;
    double sourceSampleRate = 44100.0;
    double rateRatio = 1.0;

    int numChannels = 0;
    int length = 0;
    std::atomic<int> loadState { -1 };

    juce::AudioBuffer<float> sound;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formatManager;

    juce::CriticalSection requestLock; // guards filePath and key; never taken on the audio thread
    juce::String filePath;
    juce::String key;
    std::atomic<bool> restartAfterLoad { false };

    LinearSmoother gain { 1.0f }; // glides over 10 ms once prepared
    LinearSmoother pan { 0.5f };

    double crossfadeMs = 0.0;
    int crossfadeSamples = 1;
    int fadeStart = 1;
    int secondFadeStart = 1;
    GainRamp fadeInA, fadeInB, fadeOutA, fadeOutB;

    std::atomic<bool> ready { false };
    std::atomic<bool> loaded { false };
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playback)
};
} // namespace wexel
