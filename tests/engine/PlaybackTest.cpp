/*
 * Exercises a sample player from decoding in memory or from a file through to the samples it hands
 * out. Helpers synthesise a sound, encode it with a JUCE format writer and load it, and the tests
 * compare the player's output with the source buffer or with an interpolator written separately.
 * Synchronous tests go through setReader and loadIntoBuffer. Loader tests call loadFile and then
 * must keep calling getNextSample, because that call both starts the background load and takes its
 * result. Host rate, gain, pan and looping are set on the player directly, and random restarts are
 * made repeatable with fixed seeds.
 */
#include "engine/Playback.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>

using wexel::Playback;

namespace
{
/** A sound that is neither periodic in the loop nor linear, so that interpolation and wrapping
    errors show. */
juce::AudioBuffer<float> makeSound (int numChannels, int numSamples)
{
    // The sine peaks at 0.5 and the ramp stays below 0.25, so samples keep under 0.75 in magnitude
    // and integer formats do not clip them. The channel number shifts the phase by one radian, so
    // a mix-up of channels shows as wrong values.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int k = 0; k < numSamples; ++k)
            buffer.setSample (ch, k, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * k / 37.0 + ch) + 0.25 * k / numSamples));

    return buffer;
}

// Encodes the buffer into memory and returns the bytes. A format that refuses the settings yields
// a recorded failure and an empty block. ADD_FAILURE is used because the fatal ASSERT macros need
// a function returning void.
juce::MemoryBlock writeSound (juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits, int quality = 0)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    // On success the writer takes ownership of the stream and deletes it. On failure ownership
    // stays here, which is why the null branch deletes the stream by hand.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, quality));

    if (writer == nullptr)
    {
        delete stream;
        ADD_FAILURE() << "no writer for " << format.getFormatName();
        return block;
    }

    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    // The writer must go before the block is returned: the stream it owns writes into this block,
    // and until both are destroyed the header and the block's size are not final.
    writer.reset(); // flushes and trims the block
    return block;
}

/** Gives the player a sound with exact float values (a 32-bit float WAV in memory). */
void loadExact (Playback& player, const juce::AudioBuffer<float>& buffer, double sampleRate = 44100.0, bool makeReady = true)
{
    // The encoded block is a local, so it has to stay alive until loadIntoBuffer has decoded it.
    // With the default rate of 44100 and no host rate set, the player runs at speed 1 and its
    // outputs can be compared exactly.
    const auto data = writeSound (player.wavFormat, buffer, sampleRate, 32);
    player.setReader (Playback::createReaderFor (player.wavFormat, data.getData(), data.getSize()));
    player.loadIntoBuffer (makeReady);
}

/** Linear interpolation of a sound read at a fixed speed, computed independently of the player. */
struct ReferenceReader
{
    const float* data;
    int length;
    double speed;
    bool looping;
    // Counted in source samples, not output samples.
    double position = 0.0;

    /** The next output; false once a one-shot sound has ended. */
    bool next (float& out)
    {
        const auto i = (int) std::floor (position);
        // A loop's last sample takes sample 0 as its right neighbour: with length 50, i = 49 gives
        // j = 0. A one-shot has no such neighbour, so it ends before interpolating from its last
        // sample.
        const auto j = looping ? (i + 1) % length : i + 1;

        if (j >= length)
            return false;

        const auto frac = position - i;
        out = (float) (data[i] + (data[j] - data[i]) * frac);
        position += speed;

        // A one-shot also ends when this step reaches the length, even though out has been
        // written. With 800 samples at speed 2, position 798 moves to 800 and returns false, so
        // the last value accepted is the one read at 796, and the player is expected to be silent
        // on that call.
        if (position >= length)
        {
            if (! looping)
                return false;

            // One subtraction is enough only while speed is no greater than length. The very short
            // loop with a step of 24 is therefore checked with fixed values instead of this
            // reader.
            position -= length;
        }

        return true;
    }
};

/** Calls getNextSample as the audio thread would until the pending load has been taken, and
    returns the first sample played after it. Every sample before it must be silent. */
float playUntilLoaded (Playback& player)
{
    for (int attempt = 0; attempt < 60000; ++attempt)
    {
        const auto out = player.getNextSample();

        if (! player.isLoadPending())
            return out;

        EXPECT_EQ (out, 0.0f) << "sound while loading";
        juce::Thread::sleep (1);
    }

    ADD_FAILURE() << "the load never ended";
    return 0.0f;
}
} // namespace

//==============================================================================
TEST (Playback, NewPlayerIsSilentAndItsLoaderIdle)
{
    Playback player;

    EXPECT_EQ (player.getThreadName(), "FilePlaybackThread");
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_FALSE (player.isReady());
    EXPECT_FALSE (player.isLoadPending());

    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (player.getNextSample(), 0.0f);

    // Loading without a reader must be harmless and must not count as ready, even though readiness
    // is asked for.
    player.loadIntoBuffer (true); // no reader: still no sound
    EXPECT_FALSE (player.isReady());
    EXPECT_FALSE (player.isLoaded());
    EXPECT_EQ (player.getNextSample(), 0.0f);
    EXPECT_FALSE (player.isThreadRunning());
}

//==============================================================================
enum class Kind
{
    wav,
    aiff,
    flac,
    oggVorbis
};

// Returns the player's own format object, so the reference must not be used after the player is
// gone. The wav case breaks out to the final return, which gives the function a value on every
// path.
juce::AudioFormat& formatOf (Playback& player, Kind kind)
{
    switch (kind)
    {
        case Kind::aiff:
            return player.aiffFormat;
        case Kind::flac:
            return player.flacFormat;
        case Kind::oggVorbis:
            return player.oggVorbisFormat;
        case Kind::wav:
            break;
    }

    return player.wavFormat;
}

// One encoding to round-trip. The tolerance is the largest difference allowed per stored sample,
// and quality is handed to the writer unchanged.
struct FormatCase
{
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    Kind kind;
    int bits;
    int quality;
    float tolerance;
};

// GoogleTest finds this by argument lookup and prints the name. Without it, a failing case would
// be shown as a dump of the struct's bytes.
void PrintTo (const FormatCase& formatCase, std::ostream* os) { *os << formatCase.name; }

class PlaybackFormats : public testing::TestWithParam<FormatCase>
{
};

TEST_P (PlaybackFormats, LoadsFromMemoryThroughItsOwnFormat)
{
    const auto& param = GetParam();
    Playback player;
    // The host rate equals the file's rate, which fixes the speed at 1 and lets the playback loop
    // at the end compare without interpolation.
    player.setSampleRate (48000.0);

    const auto original = makeSound (2, 3000);
    auto& format = formatOf (player, param.kind);
    const auto data = writeSound (format, original, 48000.0, param.bits, param.quality);

    player.setReader (Playback::createReaderFor (format, data.getData(), data.getSize()));
    player.loadIntoBuffer (true);

    ASSERT_TRUE (player.isLoaded());
    ASSERT_TRUE (player.isReady());
    EXPECT_EQ (player.getNumChannels(), 2);
    // Fatal on purpose: the loops below index 3000 samples and would read outside a shorter sound.
    ASSERT_EQ (player.getLength(), 3000);
    EXPECT_EQ (player.getSourceSampleRate(), 48000.0);
    EXPECT_EQ (player.getEffectiveSpeed(), 1.0);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 3000; ++k)
            ASSERT_NEAR (player.getSound().getSample (ch, k), original.getSample (ch, k), param.tolerance) << "channel " << ch << " sample " << k;

    // Only the first channel is played; at speed 1 each output is one stored sample.
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (player.getNextSample(), player.getSound().getSample (0, k)) << k;
}

// The 16-bit and 24-bit tolerances are slightly more than one quantisation step, 1/32768 and
// 1/8388608. Float WAV must match exactly, while Ogg Vorbis is lossy and gets a much wider margin.
INSTANTIATE_TEST_SUITE_P (Formats, PlaybackFormats,
                          testing::Values (FormatCase { "Wav16", Kind::wav, 16, 0, 1.0f / 32000.0f },
                                           FormatCase { "Wav24", Kind::wav, 24, 0, 1.0f / 8000000.0f },
                                           FormatCase { "WavFloat", Kind::wav, 32, 0, 0.0f },
                                           FormatCase { "Aiff16", Kind::aiff, 16, 0, 1.0f / 32000.0f },
                                           FormatCase { "Aiff24", Kind::aiff, 24, 0, 1.0f / 8000000.0f },
                                           FormatCase { "Flac16", Kind::flac, 16, 0, 1.0f / 32000.0f },
                                           FormatCase { "Flac24", Kind::flac, 24, 0, 1.0f / 8000000.0f },
                                           FormatCase { "OggVorbis", Kind::oggVorbis, 16, 10, 0.02f }),
                          [] (const testing::TestParamInfo<FormatCase>& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (Playback, DataNoFormatReadsLeavesThePlayerSilent)
{
    Playback player;
    // Starts from a playable sound, so that silence at the end proves the old sound was dropped
    // and not merely that none was ever there.
    loadExact (player, makeSound (1, 500));
    ASSERT_TRUE (player.isReady());

    juce::MemoryBlock garbage (4000);
    // The fixed seed produces the same bytes on every run, so the formats always face the same
    // input.
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());

    for (auto* format : std::initializer_list<juce::AudioFormat*> { &player.wavFormat, &player.aiffFormat, &player.flacFormat, &player.oggVorbisFormat })
        EXPECT_EQ (Playback::createReaderFor (*format, garbage.getData(), garbage.getSize()), nullptr) << format->getFormatName();

    // This hands the player a null reader. Loading from it has to clear both the ready and the
    // loaded state.
    player.setReader (Playback::createReaderFor (player.wavFormat, garbage.getData(), garbage.getSize()));
    player.loadIntoBuffer (true);

    EXPECT_FALSE (player.isReady());
    EXPECT_FALSE (player.isLoaded());

    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (player.getNextSample(), 0.0f);
}

//==============================================================================
TEST (Playback, SpeedFollowsTheRatioOfSourceToHostRate)
{
    struct Case
    {
        // Speed is source rate divided by host rate, in source samples per output: 44100 / 48000 =
        // 0.91875. The last case would give 0.0005 and is held at 0.001.
        double sourceRate, hostRate, expectedSpeed;
    };

    const Case cases[] = {
        { 44100.0, 44100.0, 1.0 },
        { 44100.0, 48000.0, 0.91875 },
        { 44100.0, 22050.0, 2.0 },
        { 48000.0, 44100.0, 48000.0 / 44100.0 },
        { 44100.0, 96000.0, 44100.0 / 96000.0 },
        { 1000.0, 2000000.0, 0.001 }, // never slower than a thousandth
    };

    const auto sound = makeSound (1, 5000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sourceRate << " Hz played at " << c.hostRate << " Hz");

        // The ratio holds whichever comes first: the host's rate or the sound.
        Playback rateFirst, soundFirst;
        rateFirst.setSampleRate (c.hostRate);
        loadExact (rateFirst, sound, c.sourceRate);
        loadExact (soundFirst, sound, c.sourceRate);
        soundFirst.setSampleRate (c.hostRate);

        EXPECT_NEAR (rateFirst.getEffectiveSpeed(), c.expectedSpeed, 1.0e-12);
        EXPECT_EQ (soundFirst.getEffectiveSpeed(), rateFirst.getEffectiveSpeed());

        rateFirst.looping = true;
        double expectedPosition = 0.0;

        for (int k = 0; k < 1000; ++k)
        {
            rateFirst.getNextSample();
            // The expected position is built by repeated addition, as playback advances, because
            // multiplying the speed by 1000 would round differently and could miss the narrow
            // margin of EXPECT_DOUBLE_EQ.
            expectedPosition += rateFirst.getEffectiveSpeed();

            if (expectedPosition >= 5000.0)
                expectedPosition -= 5000.0;
        }

        EXPECT_DOUBLE_EQ (rateFirst.getPosition(), expectedPosition);
    }
}

TEST (Playback, ResampledOutputIsTheLinearInterpolationOfTheSound)
{
    for (const auto hostRate : { 48000.0, 22050.0, 30000.0, 96000.0 })
    {
        SCOPED_TRACE (hostRate);

        Playback player;
        const auto sound = makeSound (1, 800);
        player.setSampleRate (hostRate);
        loadExact (player, sound);

        ReferenceReader reference { sound.getReadPointer (0), 800, player.getEffectiveSpeed(), false };
        float expected = 0.0f;
        int produced = 0;

        // The reference is advanced first and decides when the sound ends. The player is not
        // called for the step on which the reference stops, so the next call after the loop is the
        // one that must return silence and set finished.
        while (reference.next (expected))
        {
            ASSERT_NEAR (player.getNextSample(), expected, 2.0e-6f) << "output " << produced;
            ASSERT_FALSE (player.finished);
            ++produced;
        }

        EXPECT_EQ (player.getNextSample(), 0.0f);
        EXPECT_TRUE (player.finished);
        // Guards against a comparison that passes by ending early. The shortest run is at 22050
        // Hz, where speed 2 over 800 samples gives 399 outputs.
        EXPECT_GT (produced, 300);
    }
}

TEST (Playback, OneShotPlaysAllButTheLastSampleThenEndsAndRewindPlaysItAgain)
{
    constexpr int n = 64;
    Playback player;
    const auto sound = makeSound (1, n);
    loadExact (player, sound);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);

        // Interpolation needs a right neighbour, so 64 samples give 63 outputs, numbers 0 to 62.
        // The next call already returns silence and marks the end.
        for (int k = 0; k < n - 1; ++k)
        {
            ASSERT_EQ (player.getNextSample(), sound.getSample (0, k)) << k;
            ASSERT_FALSE (player.finished) << k;
        }

        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (player.getNextSample(), 0.0f);
            EXPECT_TRUE (player.finished);
        }

        // Rewinding has to clear finished as well as the position. The second pass fails if
        // anything of the first is left behind.
        player.rewind();
        EXPECT_FALSE (player.finished);
        EXPECT_EQ (player.getPosition(), 0.0);
    }
}

TEST (Playback, LoopWrapsFromItsLastSampleToItsFirstWithoutAGap)
{
    constexpr int n = 50;
    const auto sound = makeSound (1, n);

    {
        Playback player;
        loadExact (player, sound);
        player.looping = true;

        // At speed 1 the loop plays its last sample too, unlike a one-shot: output 49 is sample 49
        // and output 50 is sample 0 again.
        for (int k = 0; k < 3 * n; ++k)
            ASSERT_EQ (player.getNextSample(), sound.getSample (0, k % n)) << k;

        EXPECT_FALSE (player.finished);
    }

    // Between its last sample and its first, a resampled loop interpolates towards sample 0.
    for (const auto hostRate : { 48000.0, 22050.0, 40000.0 })
    {
        SCOPED_TRACE (hostRate);
        Playback player;
        player.setSampleRate (hostRate);
        loadExact (player, sound);
        player.looping = true;

        // At 48000 Hz the speed is 0.91875, so after 54 steps the position is 49.6125 and the
        // expected output is 0.3875 of sample 49 plus 0.6125 of sample 0.
        ReferenceReader reference { sound.getReadPointer (0), n, player.getEffectiveSpeed(), true };
        float expected = 0.0f;

        for (int k = 0; k < 10 * n; ++k)
        {
            ASSERT_TRUE (reference.next (expected));
            ASSERT_NEAR (player.getNextSample(), expected, 2.0e-6f) << k;
            ASSERT_LT (player.getPosition(), (double) n);
        }
    }
}

// Subtracting the length once is not enough here: from 24 it would leave 21, far outside three
// samples. The wrap has to remove as many whole loops as fit in the step.
TEST (Playback, LoopFasterThanItsOwnLengthStaysInsideTheSound)
{
    // Three samples recorded at 192 kHz and played at 8 kHz advance 24 samples a step.
    juce::AudioBuffer<float> sound (1, 3);
    sound.setSample (0, 0, 0.1f);
    sound.setSample (0, 1, 0.2f);
    sound.setSample (0, 2, 0.3f);

    Playback player;
    player.setSampleRate (8000.0);
    loadExact (player, sound, 192000.0);
    player.looping = true;

    for (int k = 0; k < 20; ++k)
    {
        EXPECT_FLOAT_EQ (player.getNextSample(), 0.1f) << k; // 24 is a whole number of loops
        EXPECT_LT (player.getPosition(), 3.0);
    }
}

TEST (Playback, GivenALoopAfterAOneShotEndedItContinuesInsideTheSound)
{
    Playback player;
    const auto sound = makeSound (1, 10);
    loadExact (player, sound);

    // Nine outputs use up the ten samples, so the remaining calls keep asking an ended player. The
    // position must not run away meanwhile.
    for (int k = 0; k < 20; ++k)
        player.getNextSample();

    ASSERT_TRUE (player.finished);
    // Looping is switched on without a rewind. The position left at the end must be brought inside
    // the sound before it is read, and finished must clear by itself.
    player.looping = true;

    for (int k = 0; k < 30; ++k)
    {
        player.getNextSample();
        ASSERT_LT (player.getPosition(), 10.0);
    }

    EXPECT_FALSE (player.finished);
}

//==============================================================================
TEST (Playback, PanAboveTheCentreTurnsTheOutputDownAfterATenMillisecondGlide)
{
    struct Case
    {
        // Above the centre the factor is (1 - pan) * 2, so 0.75 gives 0.5 and 0.6 gives 0.8. At or
        // below 0.5 it stays 1.
        float pan, settledFactor;
    };

    constexpr int n = 1000;
    const auto sound = makeSound (1, n);

    for (const auto c : { Case { 0.75f, 0.5f }, Case { 1.0f, 0.0f }, Case { 0.6f, 0.8f }, Case { 0.5f, 1.0f }, Case { 0.25f, 1.0f }, Case { 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.pan);
        Playback player;
        player.setSampleRate (44100.0);
        loadExact (player, sound);
        player.looping = true;
        player.setPan (c.pan);

        for (int k = 0; k < 2 * n; ++k)
        {
            // 441 samples of glide from the centre, then the target.
            const auto p = k + 1 < 441 ? 0.5 + (c.pan - 0.5) * (k + 1) / 441.0 : (double) c.pan;
            const auto factor = p >= 0.5 ? (1.0 - p) * 2.0 : 1.0;
            ASSERT_NEAR (player.getNextSample(), sound.getSample (0, k % n) * factor, 2.0e-5) << k;
        }

        // After 2000 outputs of a 1000-sample loop the next one is sample 0 again, now with the
        // glide long over.
        EXPECT_NEAR (player.getNextSample(), sound.getSample (0, 0) * c.settledFactor, 1.0e-6f);
    }
}

TEST (Playback, GainScalesTheOutputAndAtZeroHoldsThePosition)
{
    Playback player;
    player.setSampleRate (48000.0); // a 480-sample glide
    const auto sound = makeSound (1, 5000);
    loadExact (player, sound, 48000.0);
    player.looping = true;

    player.setGain (0.5f);
    // Gain falls from 1 to 0.5 in 480 steps, the first taken on the first output. Output 239 is
    // halfway, with a factor of 0.75, and output 479 reaches 0.5.
    for (int k = 0; k < 480; ++k)
        ASSERT_NEAR (player.getNextSample(), sound.getSample (0, k) * (1.0 - 0.5 * (k + 1) / 480.0), 2.0e-5) << k;

    // Once the glide is over the gain must be exactly 0.5, with no rounding left over from the
    // ramp, so the comparison is exact.
    for (int k = 480; k < 600; ++k)
        ASSERT_EQ (player.getNextSample(), sound.getSample (0, k) * 0.5f) << k;

    player.setGain (0.0f);
    // The position still moves while the gain glides down. It is recorded after the whole glide,
    // since it is held only once the gain has settled at zero.
    for (int k = 0; k < 480; ++k)
        player.getNextSample();

    const auto held = player.getPosition();
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (player.getNextSample(), 0.0f);

    EXPECT_EQ (player.getPosition(), held);

    // Non-finite values are not taken: the player stays silent where it stood.
    player.setGain (std::numeric_limits<float>::quiet_NaN());
    player.setPan (std::numeric_limits<float>::infinity());
    EXPECT_EQ (player.getNextSample(), 0.0f);
    EXPECT_EQ (player.getPosition(), held);
}

//==============================================================================
TEST (Playback, RandomRestartLandsInsideTheSoundAsTheSeedPredicts)
{
    // The length fixes the bounds checked below. nextInt (n - 101) yields 0 to 167472, so
    // positions run from 1 to 167473, and the highest still has 100 samples after it.
    constexpr int n = 167574;
    Playback player;
    loadExact (player, makeSound (1, n));

    int lowest = n, highest = 0;

    for (juce::int64 seed = 1; seed <= 300; ++seed)
    {
        // Reseeding before every restart makes it use the first number of that seed, which a fresh
        // juce::Random with the same seed reproduces.
        player.setRandomSeed (seed);
        player.restartAtRandomPosition();

        const auto expected = 1 + juce::Random (seed).nextInt (n - 101);
        ASSERT_EQ (player.getPosition(), (double) expected) << "seed " << seed;
        lowest = juce::jmin (lowest, expected);
        highest = juce::jmax (highest, expected);
    }

    EXPECT_GE (lowest, 1);
    EXPECT_LE (highest, 167473);

    // Playing goes on from the new position.
    player.setRandomSeed (42);
    player.restartAtRandomPosition();
    // Must be read before playing, because getNextSample moves the position. The cast loses
    // nothing, as restarts land on whole samples.
    const auto start = (int) player.getPosition();
    EXPECT_EQ (player.getNextSample(), player.getSound().getSample (0, start));
}

TEST (Playback, ShortSoundsAreNotRestartedAtRandom)
{
    struct Case
    {
        int length;
        double expectedPosition;
    };

    // Lengths up to 100 leave the position at 0. At 101 samples, n - 101 is zero, so 1 is the one
    // position left to expect.
    for (const auto c : { Case { 100, 0.0 }, Case { 50, 0.0 }, Case { 101, 1.0 } })
    {
        SCOPED_TRACE (c.length);
        Playback player;
        loadExact (player, makeSound (1, c.length));
        player.setRandomSeed (3);
        player.restartAtRandomPosition();
        EXPECT_EQ (player.getPosition(), c.expectedPosition);
    }
}

//==============================================================================
TEST (Playback, LoopPointsFitTheCrossfadeInsideTheSound)
{
    struct Case
    {
        double hostRate;
        int length;
        double ms;
        // The time converted to samples at the host rate, or half the sound, rounded down, when
        // that is not shorter than the sound. 10 ms at 44100 Hz is 441, which fits in 1000
        // samples, but in a sound of 441 it becomes 441 / 2 = 220.
        int expectedSamples;
    };

    const Case cases[] = {
        { 44100.0, 1000, 10.0, 441 },
        { 48000.0, 1000, 10.0, 480 },
        { 44100.0, 1000, 100.0, 500 }, // longer than the sound: half of it
        { 44100.0, 441, 10.0, 220 }, // exactly the sound's length is too long too
        { 44100.0, 1000, 0.0, 0 },
        { 22050.0, 5000, 20.0, 441 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.ms << " ms over " << c.length << " samples at " << c.hostRate);
        Playback player;
        player.setSampleRate (c.hostRate);
        loadExact (player, makeSound (1, c.length));
        player.setLoopPoints (c.ms);

        EXPECT_EQ (player.getCrossfadeSamples(), c.expectedSamples);
        EXPECT_EQ (player.getFadeStart(), c.length - c.expectedSamples);

        // The ramps run over the cross-fade in output samples, so a faster sound fades sooner.
        const auto fadeMs = player.getEffectiveSpeed() > 1.0 ? c.ms / player.getEffectiveSpeed() : c.ms;
        const auto expectedStep = c.ms > 0.0 ? 1.0f / (float) (c.hostRate * fadeMs / 1000.0) : 1.0f;
        EXPECT_FLOAT_EQ (player.getFadeInRamp().step, expectedStep);
        EXPECT_TRUE (std::isfinite (player.getFadeOutRamp().step));

        EXPECT_FALSE (player.getFadeInRamp().fadingOut);
        EXPECT_TRUE (player.getFadeOutRamp().fadingOut);
        EXPECT_TRUE (player.getFadeInRamp().isFinished());
        EXPECT_TRUE (player.getFadeOutRamp().isFinished());

        // A new sample rate keeps the cross-fade time.
        player.setSampleRate (c.hostRate * 2.0);
        const auto doubled = c.ms / 1000.0 * c.hostRate * 2.0;
        // The length limit is applied afresh at the new rate. The 10 ms case grows from 441 to 882
        // samples in a sound of 1000, while the 441-sample sound stays at 220.
        EXPECT_EQ (player.getCrossfadeSamples(), doubled < c.length ? (int) doubled : c.length / 2);
    }
}

TEST (Playback, UnusableTimesAndRatesAreIgnored)
{
    Playback player;
    loadExact (player, makeSound (1, 1000));

    // NaN fails every ordered comparison, so a check for negative values alone would let it
    // through. A rejected time must leave the cross-fade at its starting value of 0.
    for (const auto ms : { -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        player.setLoopPoints (ms);
        EXPECT_EQ (player.getCrossfadeSamples(), 0) << ms;
        EXPECT_TRUE (std::isfinite (player.getFadeInRamp().step)) << ms;
    }

    for (const auto rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        player.setSampleRate (rate);
        EXPECT_EQ (player.getEffectiveSpeed(), 1.0) << rate;
    }

    player.looping = true;
    for (int k = 0; k < 2000; ++k)
        ASSERT_TRUE (std::isfinite (player.getNextSample()));
}

//==============================================================================
class PlaybackLoader : public testing::Test
{
protected:
    // createTempFile only picks an unused path; SetUp turns it into a directory. If that fails,
    // the fatal assertion keeps the test body from running.
    juce::File folder = juce::File::createTempFile ("playback");
    juce::AudioBuffer<float> original = makeSound (1, 4000);

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& data)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    }

    // Takes the data by value, so the caller's plain bytes stay intact and can be used again.
    static juce::MemoryBlock encipher (juce::MemoryBlock data, const juce::String& key)
    {
        // The added one includes the string's terminating zero in the key. The player's
        // deciphering has to use the same key bytes, or the container will not open.
        juce::BlowFish (key.toRawUTF8(), (int) key.getNumBytesAsUTF8() + 1).encrypt (data);
        return data;
    }

    // The first sample is passed in because waiting for the load has already consumed it. The
    // stored sound is compared from its start, whatever the play position is now.
    void expectOriginal (Playback& player, float firstSample)
    {
        ASSERT_TRUE (player.isReady());
        ASSERT_EQ (player.getLength(), original.getNumSamples());
        EXPECT_EQ (firstSample, original.getSample (0, 0));

        for (int k = 0; k < original.getNumSamples(); ++k)
            ASSERT_EQ (player.getSound().getSample (0, k), original.getSample (0, k)) << k;
    }
};

TEST_F (PlaybackLoader, ReadsEachFormatFromAFileOnItsOwnThread)
{
    struct Case
    {
        const char* fileName;
        Kind kind;
        int bits;
        float tolerance;
    };

    const Case cases[] = {
        { "sound.wav", Kind::wav, 32, 0.0f },
        { "sound.aiff", Kind::aiff, 24, 1.0e-6f },
        { "sound.flac", Kind::flac, 24, 1.0e-6f },
        { "sound.ogg", Kind::oggVorbis, 16, 0.02f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        Playback player;
        const auto file = writeFile (c.fileName, writeSound (formatOf (player, c.kind), original, 44100.0, c.bits, 10));

        ASSERT_TRUE (player.loadFile (file.getFullPathName(), false));
        // No sample is requested between the two calls, so the first request is certainly still
        // pending and the refusal does not depend on timing.
        EXPECT_FALSE (player.loadFile (file.getFullPathName(), false)) << "a second request while one is pending";

        const auto first = playUntilLoaded (player);

        ASSERT_TRUE (player.isReady());
        // By the time the result has been taken, the loader thread must have ended; this is what
        // allows the next request to be accepted below.
        EXPECT_FALSE (player.isThreadRunning());
        ASSERT_EQ (player.getLength(), original.getNumSamples());
        EXPECT_NEAR (first, original.getSample (0, 0), c.tolerance);

        for (int k = 0; k < original.getNumSamples(); ++k)
            ASSERT_NEAR (player.getSound().getSample (0, k), original.getSample (0, k), c.tolerance) << k;

        EXPECT_TRUE (player.loadFile (file.getFullPathName(), false)) << "idle again";
        playUntilLoaded (player);
    }
}

TEST_F (PlaybackLoader, RestartsAtRandomAfterALoadWhenAsked)
{
    juce::WavAudioFormat wav;
    const auto file = writeFile ("long.wav", writeSound (wav, makeSound (1, 20000), 44100.0, 32));

    Playback player;
    // The seed has to be set before the load, because the restart happens as part of it.
    player.setRandomSeed (11);
    ASSERT_TRUE (player.loadFile (file.getFullPathName(), true));
    const auto first = playUntilLoaded (player);

    const auto expected = 1 + juce::Random (11).nextInt (20000 - 101);
    ASSERT_TRUE (player.isReady());
    EXPECT_EQ (first, player.getSound().getSample (0, expected));
    // Waiting for the load has already played one sample at speed 1, so the position is one past
    // the restart point.
    EXPECT_EQ (player.getPosition(), expected + 1.0);
}

TEST_F (PlaybackLoader, AMissingOrUnreadableFileLeavesNoSound)
{
    juce::MemoryBlock garbage (3000);
    juce::Random (5).fillBitsRandomly (garbage.getData(), garbage.getSize());
    const auto unreadable = writeFile ("noise.wav", garbage);

    for (const auto& path : { folder.getChildFile ("missing.wav").getFullPathName(), unreadable.getFullPathName(), juce::String ("relative.wav") })
    {
        SCOPED_TRACE (path);
        Playback player;
        // The player begins with a good sound, so a failed load has to remove it and not simply
        // leave things as they were.
        loadExact (player, original);

        // The request is accepted even for a path that does not exist. Failure shows only later,
        // when the load stops pending and no sound is there.
        ASSERT_TRUE (player.loadFile (path, false));
        EXPECT_EQ (playUntilLoaded (player), 0.0f);
        EXPECT_FALSE (player.isReady());
        EXPECT_FALSE (player.isLoaded());
        EXPECT_EQ (player.getNextSample(), 0.0f);
    }
}

TEST_F (PlaybackLoader, AFolderOrNoPathReloadsTheCurrentReader)
{
    for (const auto& path : { folder.getFullPathName(), juce::String() })
    {
        SCOPED_TRACE (path);
        Playback player;
        // The sound is decoded but not made ready, so becoming ready below can only come from the
        // requested load.
        loadExact (player, original, 44100.0, false);
        ASSERT_FALSE (player.isReady());

        ASSERT_TRUE (player.loadFile (path, false));
        const auto first = playUntilLoaded (player);
        expectOriginal (player, first);
    }
}

TEST_F (PlaybackLoader, ReadsTheEncipheredContainerOnlyWithItsKey)
{
    const juce::String testKey ("test key for the container");
    juce::WavAudioFormat wavFormat;
    const auto wav = writeSound (wavFormat, original, 44100.0, 32);
    const auto container = writeFile ("sound.qvw", encipher (wav, testKey));

    {
        Playback player;
        player.setKey (testKey);
        ASSERT_TRUE (player.loadFile (container.getFullPathName(), false));
        const auto first = playUntilLoaded (player);
        expectOriginal (player, first);
    }

    {
        Playback player; // no key is set by default: the container is not read
        ASSERT_TRUE (player.loadFile (container.getFullPathName(), false));
        EXPECT_EQ (playUntilLoaded (player), 0.0f);
        EXPECT_FALSE (player.isLoaded());
        EXPECT_FALSE (player.isReady());
    }

    {
        Playback player; // a keyless request keeps the sound the player has
        loadExact (player, original);
        ASSERT_TRUE (player.loadFile (container.getFullPathName(), false));
        // The argument is evaluated before the function body runs, so the load has finished by the
        // time readiness is checked.
        expectOriginal (player, playUntilLoaded (player));
    }

    // Unlike a missing key, a wrong one lets the load go ahead and end without a sound. The second
    // key differs from the right one by a single trailing space.
    for (const auto& wrongKey : { juce::String ("another key"), testKey + " " })
    {
        SCOPED_TRACE (wrongKey);
        Playback player;
        player.setKey (wrongKey);
        ASSERT_TRUE (player.loadFile (container.getFullPathName(), false));
        EXPECT_EQ (playUntilLoaded (player), 0.0f);
        EXPECT_FALSE (player.isLoaded());
    }

    // The same bytes under another extension are not deciphered.
    {
        // Deciphering is chosen by the file's extension, not by its content. Under a wav name
        // these bytes are read as they are and must be rejected, even though the player holds the
        // right key.
        const auto renamed = writeFile ("sound.wav", encipher (wav, testKey));
        Playback player;
        player.setKey (testKey);
        ASSERT_TRUE (player.loadFile (renamed.getFullPathName(), false));
        playUntilLoaded (player);
        EXPECT_FALSE (player.isLoaded());
    }
}

TEST_F (PlaybackLoader, DestroyingThePlayerDuringALoadStopsItsLoader)
{
    // Long enough that the loader is still decoding when the player goes.
    juce::FlacAudioFormat flac;
    const auto file = writeFile ("long.flac", writeSound (flac, makeSound (2, 30 * 44100), 44100.0, 24));

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        auto player = std::make_unique<Playback>();
        ASSERT_TRUE (player->loadFile (file.getFullPathName(), false));
        player->getNextSample(); // the audio thread starts the loader
        EXPECT_TRUE (player->isLoadPending());
        // Waits of 0, 5 and 10 ms let the destruction meet the loader at different stages of its
        // work.
        juce::Thread::sleep (attempt * 5);
        // Nothing is asserted after this: a loader that outlived its player would show as a crash
        // or a hang. The destructor must stop the thread itself, since no further getNextSample
        // call comes to take the result.
        player.reset();
    }
}
