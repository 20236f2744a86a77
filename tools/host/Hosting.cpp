/*
 * Loads a plug-in module of one of three formats and runs audio through it offline. loadPlugin
 * turns a file into an instance, which the caller prepares; settle then feeds it impulses until
 * its background loading shows in the output, and processInBlocks carries whole buffers through it
 * in place. The rest supports such runs with a repeatable test signal, block-size schedules,
 * buffer comparison, WAV output and a process-wide record of module paths. A failed load is
 * reported by a null instance with an error text, not by an exception.
 */
#include "Hosting.h"
#include "ClapHosting.h"

#include <thread>

namespace quelvo::host
{
// Trailing slashes are trimmed first, so a bundle path ending in ".vst3/" still matches by its
// extension.
ModuleFormat formatOf (const juce::File& module)
{
    const auto path = module.getFullPathName().trimCharactersAtEnd ("/");

    if (path.endsWithIgnoreCase (".vst3"))
        return ModuleFormat::vst3;

    return path.endsWithIgnoreCase (".clap") ? ModuleFormat::clap : ModuleFormat::vst2;
}

LoadedPlugin loadPlugin (const juce::File& module, ModuleFormat format, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;

    if (format == ModuleFormat::clap)
    {
        // No JUCE format is involved here, so loaded.format stays null, and create writes its
        // failure text straight into loaded.error.
        auto instance = ClapPluginInstance::create (module, loaded.error);

        if (instance != nullptr)
        {
            // create takes no rate or block size, so they are set here; the other formats receive
            // theirs when the instance is created.
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->fillInPluginDescription (loaded.description);
            loaded.instance = std::move (instance);
        }

        return loaded;
    }

    if (format == ModuleFormat::vst3)
        loaded.format = std::make_unique<juce::VST3PluginFormat>();
    else
        loaded.format = std::make_unique<juce::VSTPluginFormat>();

    // Tested before the scan so that a wrong path and a file without a plug-in give different
    // messages.
    if (! module.exists())
    {
        loaded.error = "no module at " + module.getFullPathName();
        return loaded;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    loaded.format->findAllTypesForFile (found, module.getFullPathName());

    if (found.isEmpty())
    {
        loaded.error = "the module holds no plug-in: " + module.getFullPathName();
        return loaded;
    }

    loaded.description = *found.getFirst();
    juce::String error;
    // Only the first description found is used. The format is stored ahead of the instance in
    // LoadedPlugin, and members are destroyed in reverse order, so the instance goes first.
    loaded.instance = loaded.format->createInstanceFromDescription (loaded.description, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
        loaded.error = error.isNotEmpty() ? error : juce::String ("the plug-in could not be created");

    return loaded;
}

juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds)
{
    const auto numSamples = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> audio (2, numSamples);
    audio.clear();

    // The fixed seed makes the noise burst the same in every run, so renders can be compared.
    juce::Random random (1234);
    const double notes[] = { 110.0, 146.83, 164.81, 220.0, 196.0, 130.81 };
    const auto noteLength = (int) (sampleRate * 0.5);

    // A plucked, decaying tone every half second, panned from side to side.
    for (int n = 0; n * noteLength < numSamples; ++n)
    {
        const auto frequency = notes[n % 6];
        // The pan cycles through 0, 0.5 and 1. With the gains below that gives left/right 1.0/0.4,
        // then 0.7/0.7, then 0.4/1.0, so neither side falls silent.
        const auto pan = (float) (n % 3) * 0.5f;

        for (int i = 0; i < noteLength && n * noteLength + i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            // The decay reaches exp(-3), about 5 percent, at the end of the half second, where the
            // next note starts without overlapping.
            const auto envelope = std::exp (-t * 6.0);
            auto value = 0.0;

            // Six harmonics weighted by 1/h² sum to at most about 1.49, so after the factor 0.3 a
            // tone stays below 0.45.
            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                value += std::sin (juce::MathConstants<double>::twoPi * frequency * harmonic * t) / (harmonic * harmonic);

            const auto sample = (float) (0.3 * envelope * value);
            audio.addSample (0, n * noteLength + i, sample * (1.0f - pan * 0.6f));
            audio.addSample (1, n * noteLength + i, sample * (0.4f + pan * 0.6f));
        }
    }

    // A short noise burst near the end shows the tail of the effect.
    const auto burstStart = juce::jmax (0, numSamples - (int) (sampleRate * 0.8));

    // The burst lasts 20 ms, 882 samples at 44.1 kHz, and setSample replaces the tone under it
    // instead of adding to it. A signal shorter than 0.8 s has it at the very start.
    for (int i = 0; i < (int) (sampleRate * 0.02) && burstStart + i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, burstStart + i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);

    return audio;
}

void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize)
{
    processInBlocks (instance, audio, std::vector<int> { blockSize });
}

void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, const std::vector<int>& blockSizes)
{
    jassert (! blockSizes.empty());
    // Input and output share one buffer, so it needs as many channels as the larger side.
    const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    // Allocated once for the largest size; the setSize in the loop then only changes the length
    // and keeps this memory.
    juce::AudioBuffer<float> block (numChannels, juce::jmax (1, *std::max_element (blockSizes.begin(), blockSizes.end())));
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0, n = 0; start < audio.getNumSamples(); start += n)
    {
        // The last block is cut to what remains: 1000 samples in blocks of 512 run as 512 and 488.
        // A size below 1 counts as 1, since otherwise start would never advance.
        n = juce::jmin (juce::jmax (1, blockSizes[next]), audio.getNumSamples() - start);
        next = (next + 1) % blockSizes.size();
        block.setSize (numChannels, n, false, false, true);
        // Plug-in inputs beyond the channels of audio must read as silence, not as the previous
        // block's output.
        block.clear();

        for (int ch = 0; ch < juce::jmin (instance.getTotalNumInputChannels(), audio.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);

        instance.processBlock (block, midi);
        // Events the plug-in left in the buffer would otherwise be fed back to it with the next
        // block.
        midi.clear();

        // With fewer outputs than channels in audio, the last output is repeated, so a mono
        // plug-in fills both sides of a stereo buffer.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, start, block, juce::jmin (ch, instance.getTotalNumOutputChannels() - 1), 0, n);
    }
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));

    if (writer == nullptr)
        return false;

    // createWriterFor takes the stream over only when it succeeds, so ownership is given up after
    // the null check and not before. The writer completes the file when it is destroyed on return.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

std::vector<int> varyingSchedule (int maximum, int seed)
{
    juce::Random random (seed);
    std::vector<int> sizes (200, 1);
    sizes.push_back (maximum);

    // These are odd sizes from 1 to 99 and do not depend on maximum.
    for (int i = 0; i < 40; ++i)
        sizes.push_back (1 + 2 * random.nextInt (50));

    while (sizes.size() < 400)
    {
        const auto pick = random.nextInt (8);
        // One draw in eight gives a single sample and one in eight the full size; the other six
        // give an even spread from 1 to maximum, which must be at least 1.
        sizes.push_back (pick == 0 ? 1 : pick == 1 ? maximum
                                                   : 1 + random.nextInt (maximum));
    }

    return sizes;
}

bool settle (juce::AudioPluginInstance& instance, int blockSize)
{
    // Each round is one impulse at sample 0 followed by zeros. Only the first 4096 samples are
    // compared; the other half lets the response die away before the next impulse.
    constexpr int period = 8192, window = 4096;
    constexpr float amplitude = 0.1f;
    juce::AudioBuffer<float> probe (2, period), previous (2, window);
    previous.clear();
    int agreeing = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        probe.clear();
        probe.setSample (0, 0, amplitude);
        probe.setSample (1, 0, amplitude);
        processInBlocks (instance, probe, blockSize);

        // Before the responses are rendered the paths pass their input or stay silent, and
        // nothing rings on for a tenth of a second.
        const auto tail = probe.getRMSLevel (0, window / 2, window / 2);
        auto difference = 0.0f, peak = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < window; ++i)
            {
                difference = juce::jmax (difference, std::abs (probe.getSample (ch, i) - previous.getSample (ch, i)));
                peak = juce::jmax (peak, std::abs (probe.getSample (ch, i)));
            }

        // The second half of the window must have an RMS above 0.0001 on the left channel, and no
        // sample may differ from the last round by more than 0.2 percent of the peak. One failure
        // restarts the count. As previous starts out silent, the first round cannot agree, so
        // success takes at least four rounds.
        agreeing = tail > amplitude * 1.0e-3f && difference <= peak * 2.0e-3f ? agreeing + 1 : 0;

        if (agreeing >= 3)
            return true;

        for (int ch = 0; ch < 2; ++ch)
            previous.copyFrom (ch, 0, probe, ch, 0, window);

        // The pause gives the plug-in's loading threads time to run between rounds.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

// The loops follow a's dimensions, so b needs at least as many channels and samples. Empty buffers
// give 0.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return difference;
}

// One object for the whole process, handed out by reference so that the caller can fill it in;
// until then its paths are empty, and moduleFor returns copies of them.
ModulePaths& modulePaths()
{
    static ModulePaths paths;
    return paths;
}

juce::File moduleFor (ModuleFormat format)
{
    switch (format)
    {
        case ModuleFormat::vst3:
            return modulePaths().vst3;
        case ModuleFormat::vst2:
            return modulePaths().vst2;
        case ModuleFormat::clap:
            return modulePaths().clap;
    }

    // Reached only by a value outside the three enumerators.
    return {};
}

const char* formatLabel (ModuleFormat format)
{
    return format == ModuleFormat::vst3 ? "VST3" : format == ModuleFormat::vst2 ? "VST2"
                                                                                : "CLAP";
}
} // namespace quelvo::host
