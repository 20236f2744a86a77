/*
 * Renders audio through a plug-in from the command line and reports levels. Arguments become
 * RenderOptions, renderWith turns those into a RenderResult, and renderCommand writes the file and
 * prints the summary. Errors travel as texts, an empty one meaning success, and become exit codes
 * only in renderCommand. Inside renderWith the order matters: the rate comes from the input before
 * the module loads, the settings go in around a wait for the engines, and the traces of that wait
 * are flushed before the real audio runs.
 */
#include "Render.h"

#include <iostream>

namespace quelvo::host
{
namespace
{

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
    {
        const auto own = p->getName (1024);
        // Case is ignored, and the parameter's own name also matches with its spaces removed, so
        // "drywet" finds "Dry Wet". The first match wins.
        if (own.equalsIgnoreCase (name) || own.removeCharacters (" ").equalsIgnoreCase (name))
            return p;
    }
    return nullptr;
}

/** A plain decimal number and nothing else. */
bool isPlainNumber (const juce::String& text)
{
    const auto t = text.trim();
    // This tests characters instead of parsing: "0.5" and "1e-3" pass, while "50%" and "3 dB" go
    // on to be treated as value texts. At least one digit is required, so "e" alone is a text.
    return t.isNotEmpty() && t.containsOnly ("0123456789.+-eE") && t.containsAnyOf ("0123456789");
}

bool readInput (const juce::File& file, juce::AudioBuffer<float>& audio, double& rate, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as audio";
        return false;
    }

    // The hour limit also keeps the length within an int for the cast below: at 384 kHz an hour is
    // 1,382,400,000 samples.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) (reader->sampleRate * 3600.0))
    {
        error = file.getFullPathName() + " is empty or longer than an hour";
        return false;
    }

    const auto length = (int) reader->lengthInSamples;
    audio.setSize (2, length);
    audio.clear();
    // The buffer has two channels, so a file with more contributes only its first two.
    reader->read (&audio, 0, length, 0, true, true);

    // A mono file feeds both inputs.
    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, length);

    rate = reader->sampleRate;
    return true;
}

/** Reads every impulse response's tail a few times over, so that what follows starts from silence. */
void clearTails (juce::AudioPluginInstance& plugin, int blockSize)
{
    plugin.reset();
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    processInBlocks (plugin, silence, blockSize);
}
} // namespace

juce::String optionValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    // The first occurrence counts, and the argument after it is taken as it stands, even if it
    // looks like another option. A name in last place gives the fallback.
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

RenderOptions parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto here = juce::File::getCurrentWorkingDirectory();
    // getChildFile returns an absolute path unchanged, so both relative and absolute arguments
    // work here.
    o.module = here.getChildFile (optionValue (args, "--plugin", home.getChildFile (".vst3/Quelvo.vst3").getFullPathName()));
    o.output = here.getChildFile (optionValue (args, "--out", "quelvo-render.wav"));
    // An input left unset means the test signal. A final --in with no file after it resolves to
    // the working directory, which then fails the existence check below.
    if (args.contains ("--in"))
        o.input = here.getChildFile (optionValue (args, "--in", {}));
    // Text that is not a number reads as 0 and is then clamped, so "--seconds abc" renders 0.1 s.
    o.seconds = juce::jlimit (0.1, 600.0, optionValue (args, "--seconds", "4").getDoubleValue());
    o.tailSeconds = juce::jlimit (0.0, 600.0, optionValue (args, "--tail", "0").getDoubleValue());
    o.blockSize = juce::jlimit (1, 8192, optionValue (args, "--block", "512").getIntValue());
    // Without --rate the field keeps its default; renderWith takes a rate of zero or less as not
    // given.
    if (args.contains ("--rate"))
        o.sampleRate = juce::jlimit (8000.0, 384000.0, optionValue (args, "--rate", "44100").getDoubleValue());

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] != "--param")
            continue;

        const auto setting = i + 1 < args.size() ? args[i + 1] : juce::String();
        if (! setting.containsChar ('=') || setting.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
        {
            error = "--param wants NAME=VALUE";
            return o;
        }
        // The split is at the first "=", so a value may contain more of them, and it may also be
        // empty. A name given twice keeps its last value.
        o.parameters.set (setting.upToFirstOccurrenceOf ("=", false, false).trim(), setting.fromFirstOccurrenceOf ("=", false, false).trim());
    }

    if (o.input != juce::File() && ! o.input.existsAsFile())
        error = "no input file " + o.input.getFullPathName();

    return o;
}

juce::String applyParameter (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value)
{
    auto* p = findParameter (instance, name);
    if (p == nullptr)
        return "the plug-in has no parameter \"" + name + "\"";

    float normalised = 0.0f;
    if (isPlainNumber (value))
    {
        const auto number = value.getDoubleValue();
        // A number is read as the normalised position, not as the displayed value, so "440" for a
        // frequency is refused instead of being clamped to 1.
        if (number < 0.0 || number > 1.0)
            return "\"" + name + "\" takes a normalised value from 0 to 1 or a value text, not " + value;
        normalised = (float) number;
    }
    else
    {
        // A switch or a choice: one of its own texts, in any case.
        const auto steps = p->getNumSteps();
        auto found = false;
        // Step k of n sits at k / (n - 1): three steps are tried at 0, 0.5 and 1. Parameters with
        // more than 64 steps skip the search, because JUCE reports continuous ones with an
        // enormous step count.
        for (int k = 0; k < steps && steps <= 64 && ! found; ++k)
            if (p->getText ((float) k / (float) (steps - 1), 1024).equalsIgnoreCase (value))
            {
                normalised = (float) k / (float) (steps - 1);
                found = true;
            }

        if (! found)
            normalised = p->getValueForText (value);

        // A text the parameter does not know reads as some value: only take what reads back.
        if (! found && ! p->getText (normalised, 1024).equalsIgnoreCase (value) && ! p->getText (normalised, 1024).startsWithIgnoreCase (value))
            return "\"" + name + "\" has no value \"" + value + "\" (it shows values like \"" + p->getText (p->getValue(), 1024) + "\")";
    }

    // The gesture brackets the change so that listeners see it as one complete edit.
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
    return {};
}

RenderResult renderWith (const RenderOptions& options)
{
    RenderResult result;
    juce::AudioBuffer<float> audio;
    double rate = options.sampleRate;

    if (options.input != juce::File())
    {
        double fileRate = 0.0;
        if (! readInput (options.input, audio, fileRate, result.error))
            return result;
        // The samples are kept as they are, so the file's speed and pitch change with the rate:
        // 48000 Hz material run at 44100 Hz lasts about 1.09 times as long.
        if (rate > 0.0 && rate != fileRate)
            result.notes.add ("the input is at " + juce::String (fileRate) + " Hz; it is played at " + juce::String (rate) + " Hz, not resampled");
        if (rate <= 0.0)
            rate = fileRate;
    }
    else
    {
        rate = rate > 0.0 ? rate : 44100.0;
        audio = makeTestSignal (rate, options.seconds);
    }

    // The existing audio is kept and the added part zeroed, so the plug-in's decay is recorded
    // over silence. Two seconds at 44.1 kHz add 88200 samples, to a file and to the test signal
    // alike.
    if (options.tailSeconds > 0.0)
        audio.setSize (2, audio.getNumSamples() + (int) (options.tailSeconds * rate), true, true);

    // Loading waits until the rate is known, and an unreadable input has returned before this
    // point.
    auto loaded = loadPlugin (options.module, formatOf (options.module), rate, options.blockSize);
    if (loaded.instance == nullptr)
    {
        result.error = loaded.error;
        return result;
    }

    auto& plugin = *loaded.instance;
    result.description = loaded.description;
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, rate, options.blockSize);
    plugin.prepareToPlay (rate, options.blockSize);

    // Settings that choose or re-render the impulse responses go first; the engines then load
    // and render on their own threads, and until they have, the paths pass their input or stay
    // silent. The other settings follow once the tails sound (a muted path would never ring).
    const juce::StringArray responseSettings { "Dynamic", "Pitch", "Pillow" };
    // The first pass applies only the response settings and the second the rest, whatever order
    // the command line had. With Mix=0.5 and Pitch=1, Pitch is set, settle waits, and then Mix
    // follows. The wait takes place even when no parameter was given.
    for (const auto first : { true, false })
    {
        for (auto& name : options.parameters.getAllKeys())
        {
            if (responseSettings.contains (name.removeCharacters (" "), true) != first)
                continue;

            const auto error = applyParameter (plugin, name, options.parameters[name]);
            if (error.isNotEmpty())
            {
                result.error = error;
                return result;
            }
            // The lookup cannot fail here, as applyParameter has just found the same name. The
            // text is read back from the parameter, so the note shows the value it holds and not
            // the one typed.
            result.notes.add (name + " = " + findParameter (plugin, name)->getCurrentValueAsText());
        }

        if (first && ! settle (plugin, options.blockSize))
        {
            result.error = "the plug-in's engines did not load within 30 seconds";
            return result;
        }
    }

    // The settings' 10 ms glides run out in silence.
    juce::AudioBuffer<float> glide (2, (int) (0.1 * rate));
    // A tenth of a second, 4410 samples at 44.1 kHz, is ten times the length of the glides.
    glide.clear();
    processInBlocks (plugin, glide, options.blockSize);
    // The impulses that settle sent may still be ringing, and would otherwise sound at the start
    // of the render.
    clearTails (plugin, options.blockSize);
    // Measured now because the next call overwrites audio with the output.
    result.inputPeak = audio.getMagnitude (0, audio.getNumSamples());
    processInBlocks (plugin, audio, options.blockSize);
    plugin.releaseResources();

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            result.clippedSamples += std::abs (audio.getSample (ch, i)) > 1.0f ? 1 : 0;

    // The peak has to be read before the move below, which leaves audio without its contents.
    result.outputPeak = audio.getMagnitude (0, audio.getNumSamples());
    result.audio = std::move (audio);
    result.sampleRate = rate;

    if (result.clippedSamples > 0)
        result.notes.add ("warning: the output clips: " + juce::String (result.clippedSamples) + " samples above full scale (peak "
                          + juce::String (juce::Decibels::gainToDecibels (result.outputPeak), 2) + " dBFS); the file holds them cut at full scale");
    return result;
}

int renderCommand (const juce::StringArray& args)
{
    juce::String error;
    const auto options = parseRenderOptions (args, error);
    if (error.isNotEmpty())
    {
        std::cerr << "QuelvoHost: " << error << std::endl;
        // Bad arguments exit with 2, as the usage message does; a failed render or write exits
        // with 1.
        return 2;
    }

    const auto result = renderWith (options);
    if (result.error.isNotEmpty())
    {
        std::cerr << "QuelvoHost: " << result.error << std::endl;
        return 1;
    }

    // The old output file is replaced only at this point, so a failed render leaves it untouched.
    if (! writeWav (options.output, result.audio, result.sampleRate))
    {
        std::cerr << "QuelvoHost: could not write " << options.output.getFullPathName() << std::endl;
        return 1;
    }

    const auto& a = result.audio;
    // The two channels are combined by power, not by averaging their levels: 0.5 on the left and
    // silence on the right give sqrt(0.125), about 0.354. Both channels exist because renderWith
    // works on stereo buffers.
    const auto rms = std::sqrt (0.5 * (std::pow (a.getRMSLevel (0, 0, a.getNumSamples()), 2.0) + std::pow (a.getRMSLevel (1, 0, a.getNumSamples()), 2.0)));
    std::cout << "Loaded " << result.description.name << " " << result.description.version << " by "
              << result.description.manufacturerName << " (" << result.description.pluginFormatName << ") from "
              << options.module.getFullPathName() << "\n"
              << "Processed " << a.getNumSamples() / result.sampleRate << " s of "
              << (options.input != juce::File() ? options.input.getFullPathName() : juce::String ("the test signal"))
              << " at " << result.sampleRate << " Hz in blocks of " << options.blockSize << " samples, once every engine had loaded\n";
    for (auto& note : result.notes)
        (note.startsWith ("warning") ? std::cerr : std::cout) << (note.startsWith ("warning") ? "QuelvoHost: " : "  ") << note << "\n";
    // gainToDecibels stops at -100 dB by default, so silence prints as -100 and not as minus
    // infinity.
    std::cout << "Input peak " << juce::Decibels::gainToDecibels (result.inputPeak) << " dBFS, output peak "
              << juce::Decibels::gainToDecibels (result.outputPeak) << " dBFS, output RMS "
              << juce::Decibels::gainToDecibels ((float) rms) << " dBFS\n"
              << "Wrote " << options.output.getFullPathName() << std::endl;
    return 0;
}
} // namespace quelvo::host
