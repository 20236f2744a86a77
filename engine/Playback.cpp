/*
 * Loads one sound into memory and plays its first channel sample by sample. A request from
 * loadFile() travels through loadState to getNextSample(), which starts the loader thread; run()
 * fills the buffer, and a later getNextSample() finds the thread ended and makes the sound ready.
 * A requested load therefore moves on only while samples are being asked for. The buffer itself
 * has no lock: ready, false during a load, keeps the audio thread away from it.
 */
#include "engine/Playback.h"
#include "foundation/SafeXml.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <limits>

namespace wexel
{
namespace
{
// The loader reads in pieces so that a stop request is seen while a long sound decodes.
constexpr int loadChunkSamples = 65536;

// A speed that marks the next application of the speed as a change.
constexpr double speedMarker = 0.0123456;

// Rates serve as divisors, so zero, negative, infinite and NaN are all refused.
bool isUsableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }

/** True when the reader's sound can be held: its size fits the player's counters and its
    sample rate gives a speed. */
bool canHold (const juce::AudioFormatReader& source) noexcept
{
    // loadIntoBuffer() casts both sizes to int, which this limit keeps from overflowing.
    constexpr auto maxInt = (juce::int64) std::numeric_limits<int>::max();
    return source.lengthInSamples >= 0 && source.lengthInSamples <= maxInt
           && (juce::int64) source.numChannels <= maxInt
           && isUsableRate (source.sampleRate);
}
} // namespace

Playback::Playback()
    : juce::Thread ("FilePlaybackThread")
{
    formatManager.registerBasicFormats();
}

Playback::~Playback()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();

        // The loader writes into this object, so it must end before the members go. It checks
        // its exit flag between pieces of the sound, so the second wait is short.
        if (! waitForThreadToExit (1000))
            waitForThreadToExit (-1);
    }
}

//==============================================================================
void Playback::setSampleRate (double rate)
{
    // A refused rate leaves the former one, and all that is derived from it, in place.
    if (! isUsableRate (rate))
        return;

    hostSampleRate = rate;
    // A 44100 Hz sound at a 48000 Hz output gives 0.91875 source samples per output sample.
    rateRatio = sourceSampleRate / rate;
    applySpeed();
    setLoopPoints (crossfadeMs);

    const auto glideLength = LinearSmoother::samplesFor (0.01, rate);
    gain.prepare (rate, glideLength);
    pan.prepare (rate, glideLength);

    setLoopPoints (crossfadeMs);
}

void Playback::applySpeed() noexcept
{
    speed = (double) (float) speed;
    // The floor keeps the step above zero, so that the read position still moves on when the
    // product is zero or negative.
    effectiveSpeed = juce::jmax (0.001, speed * rateRatio);
    lastSpeed = speed;
}

void Playback::setReader (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    reader = std::move (newReader);
}

std::unique_ptr<juce::AudioFormatReader> Playback::createReaderFor (juce::AudioFormat& format, const void* data, size_t numBytes)
{
    // The first true copies the data, so the caller may free its own; the second deletes the
    // stream if the format cannot open it.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream (data, numBytes, true), true));
}

bool Playback::shouldStopLoading() const
{
    // The exit flag is meant for the loader thread; a load called directly on another thread
    // ignores it.
    return juce::Thread::getCurrentThread() == this && threadShouldExit();
}

void Playback::loadIntoBuffer (bool makeReady)
{
    if (reader == nullptr || ! canHold (*reader))
    {
        // The old sound stays in the buffer; these flags are what keep it from being played.
        ready = false;
        loaded = false;
        return;
    }

    numChannels = (int) reader->numChannels;
    length = (int) reader->lengthInSamples;
    sourceSampleRate = reader->sampleRate;
    rateRatio = sourceSampleRate / hostSampleRate;
    position = restartPosition = loopPointPosition = fadePosition = 0.0;

    if (sound.getNumChannels() != numChannels || sound.getNumSamples() != length)
        sound.setSize (numChannels, length);

    // If the load stops part-way, the unread rest is silence and not the former sound.
    sound.clear();

    if (numChannels > 0)
    {
        for (int start = 0; start < length; start += loadChunkSamples)
        {
            if (shouldStopLoading())
            {
                ready = false;
                loaded = false;
                return;
            }

            // A sound of 150000 samples is read as 65536, 65536 and 18928.
            const auto count = juce::jmin (loadChunkSamples, length - start);
            reader->read (&sound, start, count, start, true, true);
        }
    }

    // Needs the new rateRatio, and must come before setLoopPoints(), which reads effectiveSpeed.
    applySpeed();
    setLoopPoints (crossfadeMs);
    setLoopPoints (crossfadeMs);

    // The loader thread passes false and leaves it to updateLoadState() to set ready once the
    // thread has ended.
    ready = makeReady;
    loaded = true;
}

void Playback::restartAtRandomPosition()
{
    // For 1000 samples the position falls between 1 and 899. Exactly 101 is handled apart because
    // nextInt() needs a range above zero; shorter sounds keep their position.
    if (length > 101)
        position = 1.0 + random.nextInt (length - 101);
    else if (length == 101)
        position = 1.0;

    restartPosition = position;
    fadePosition = loopPointPosition;
    restartAfterLoad = false;
}

void Playback::setLoopPoints (double milliseconds)
{
    // A negative or non-finite time would give a cross-fade outside the sound.
    const auto ms = std::isfinite (milliseconds) ? juce::jmax (0.0, milliseconds) : 0.0;

    crossfadeMs = ms;
    // Only the ramps get shorter at higher speed: 20 ms at speed 2 ramps over 10 ms, while
    // crossfadeSamples still counts the full 20.
    const auto fadeMs = effectiveSpeed > 1.0 ? ms / effectiveSpeed : ms;

    // The time is already stored, so loadIntoBuffer() can apply it once there is a sound.
    if (length <= 0)
        return;

    const auto samples = ms / 1000.0 * hostSampleRate;
    // Compared as a double before the cast, so a huge time cannot overflow. At 44100 Hz, 10 ms is
    // 441 samples; a sound of 300 gets 150 instead.
    crossfadeSamples = samples < (double) length ? (int) samples : length / 2;
    fadeStart = secondFadeStart = length - crossfadeSamples;
    loopPointPosition = position;

    // Without a cross-fade the ramps finish in one sample instead of dividing by zero.
    const auto fadeSamples = (float) (hostSampleRate * fadeMs / 1000.0);
    const auto step = fadeSamples > 0.0f ? 1.0f / fadeSamples : 1.0f;

    for (auto* ramp : { &fadeInA, &fadeInB, &fadeOutA, &fadeOutB })
        ramp->step = step;

    fadeInA.fadingOut = fadeInB.fadingOut = false;
    fadeOutA.fadingOut = fadeOutB.fadingOut = true;

    for (auto* ramp : { &fadeInA, &fadeInB, &fadeOutA, &fadeOutB })
        ramp->finish();

    fadePosition = restartPosition;
}

bool Playback::loadFile (const juce::String& path, bool restartAtRandom)
{
    auto state = loadState.load (std::memory_order_acquire);

    if (state == loadRequested || state == loadRunning || state == loadBeingRequested)
        return false;

    // Two callers may both have seen a free state; only one wins the exchange, and the other
    // leaves the request untouched.
    if (! loadState.compare_exchange_strong (state, loadBeingRequested, std::memory_order_acq_rel))
        return false;

    {
        const juce::ScopedLock sl (requestLock);
        filePath = path;
    }

    restartAfterLoad = restartAtRandom;
    // Stored last, so that the audio thread sees a complete request.
    loadState.store (loadRequested, std::memory_order_release);
    return true;
}

void Playback::setKey (const juce::String& newKey)
{
    const juce::ScopedLock sl (requestLock);
    key = newKey;
}

//==============================================================================
float Playback::getNextSample() noexcept
{
    // Comes before the silent returns below, because a load has to start and finish while nothing
    // is playing.
    updateLoadState();

    if (! ready.load (std::memory_order_acquire) || numChannels == 0 || length == 0)
        return 0.0f;

    const auto g = gain.getNextValue();

    if (g <= 0.0f)
        return 0.0f;

    // A position left past the end by a one-shot is brought back inside before a loop reads.
    if (looping && position >= (double) length)
        position = std::fmod (position, (double) length);

    const auto i = (int) position;
    auto next = i + 1;

    if (looping)
    {
        finished = false;

        // The last sample blends into the first: at position 999.25 of 1000 the result is 0.75 of
        // sample 999 and 0.25 of sample 0.
        if (next >= length)
            next = 0;
    }
    else if (next >= length)
    {
        // The last sample has no successor to interpolate with, so a one-shot ends here.
        finished = true;
        return 0.0f;
    }

    const auto* data = sound.getReadPointer (0);
    const auto a = data[i];
    const auto b = data[next];
    const auto frac = (float) (position - (double) i);

    position += effectiveSpeed;

    if (position >= (double) length)
    {
        if (! looping)
        {
            finished = true;
            return 0.0f;
        }

        finished = false;
        // Subtracting keeps the fraction: 1000.5 in a sound of 1000 becomes 0.5, not 0.
        position -= (double) length;

        // A speed larger than the whole loop would leave the position outside it.
        if (position >= (double) length)
            position = std::fmod (position, (double) length);
    }

    auto v = (float) ((double) a * (1.0 - (double) frac) + (double) b * (double) frac);
    v *= g;

    const auto p = pan.getNextValue();

    // The factor is 1 at the centre, so there is no jump there; at 0.75 it is 0.5.
    if (p >= 0.5f)
        v = v * (1.0f - p) * 2.0f;

    return v;
}

void Playback::rewind() noexcept
{
    // A running load starts its sound from the beginning itself and owns the position meanwhile.
    if (loadState.load (std::memory_order_acquire) == loadRunning)
        return;

    position = restartPosition = loopPointPosition = fadePosition = 0.0;
    finished = false;
}

void Playback::updateLoadState() noexcept
{
    const auto state = loadState.load (std::memory_order_acquire);

    if (state == loadRequested)
    {
        // If the thread still runs, the request stays and is tried again at the next sample.
        if (! isThreadRunning())
        {
            lastSpeed = speedMarker;

            // Silent from here on: the loader may replace the sound as soon as it starts.
            ready = false;
            loadState.store (loadRunning, std::memory_order_release);
            startThread (juce::Thread::Priority::highest);
        }
    }
    else if (state == loadRunning)
    {
        if (! isThreadRunning())
        {
            // Waits until now because the range depends on the new sound's length.
            if (restartAfterLoad)
                restartAtRandomPosition();

            // A load that gave up before touching the buffer leaves loaded as it was, so the
            // former sound becomes playable again.
            if (loaded)
                ready = true;

            loadState.store (loadIdle, std::memory_order_release);
        }
    }
}

//==============================================================================
void Playback::run()
{
    ready = false;

    if (threadShouldExit())
        return;

    juce::String path, containerKey;

    {
        // Copied under the lock, so that it is not held while the file is read.
        const juce::ScopedLock sl (requestLock);
        path = filePath;
        containerKey = key;
    }

    readFile (path, containerKey);
}

void Playback::readFile (const juce::String& path, const juce::String& containerKey)
{
    // A relative path names no file: only absolute paths are looked up.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // An empty path or a folder reads the current reader's sound again; without a reader nothing
    // changes.
    if (path.isEmpty() || file.isDirectory())
    {
        if (reader != nullptr)
            loadIntoBuffer (false);

        return;
    }

    const auto dot = path.lastIndexOfChar ('.');
    // A dot in a folder name does not count: "/a.b/song" has no extension.
    const auto extension = dot > path.lastIndexOfChar (juce::File::getSeparatorChar()) ? path.substring (dot) : juce::String();

    if (extension == ".qvw")
    {
        if (containerKey.isEmpty())
            return;

        reader = createContainerReader (file, containerKey);
    }
    else
    {
        // A null reader makes loadIntoBuffer() leave the player without sound.
        reader.reset (isRegularFile (file) ? formatManager.createReaderFor (file) : nullptr);
    }

    if (! threadShouldExit())
        loadIntoBuffer (false);
}

std::unique_ptr<juce::AudioFormatReader> Playback::createContainerReader (const juce::File& file, const juce::String& containerKey)
{
    juce::MemoryBlock data;

    if (! isRegularFile (file) || ! file.loadFileAsData (data))
        return {};

    // The key's terminating zero is part of the cipher key.
    const juce::BlowFish cipher (containerKey.toRawUTF8(), (int) containerKey.getNumBytesAsUTF8() + 1);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    auto size = data.getSize();

    // The cipher works on blocks of 8 bytes; data of any other size is passed on as it stands.
    if (size % 8 == 0)
    {
        for (size_t offset = 0; offset < size; offset += 8)
        {
            juce::uint32 words[2];
            std::memcpy (words, bytes + offset, sizeof (words));
            cipher.decrypt (words[0], words[1]);
            std::memcpy (bytes + offset, words, sizeof (words));
        }
    }

    if (size > 0)
    {
        const auto padding = (size_t) bytes[size - 1];

        // The last byte gives the number of bytes to drop: 24 bytes ending in 5 become 19. A value
        // outside 1 to 8 cuts nothing.
        if (padding >= 1 && padding <= 8 && padding <= size)
            size -= padding;
    }

    data.setSize (size);
    // The stream takes over the bytes, so they live as long as the reader does.
    return std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (std::move (data))));
}
} // namespace wexel
