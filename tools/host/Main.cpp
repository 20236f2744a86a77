// QuelvoHost: runs a built Quelvo module the way a host does.
//
//   QuelvoHost render [--plugin MODULE] [--out FILE.wav] [--seconds S] [--rate HZ] [--block N]
//   QuelvoHost test --vst3 MODULE --vst2 MODULE --clap MODULE [GoogleTest options]
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "Hosting.h"
#include "foundation/SettingsKeys.h"

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

juce::String optionValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

int render (const juce::StringArray& args)
{
    using namespace quelvo::host;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File module (optionValue (args, "--plugin", home.getChildFile (".vst3/Quelvo.vst3").getFullPathName()));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (optionValue (args, "--out", "quelvo-render.wav")));
    const auto seconds = juce::jlimit (0.1, 600.0, optionValue (args, "--seconds", "4").getDoubleValue());
    const auto rate = juce::jlimit (8000.0, 384000.0, optionValue (args, "--rate", "44100").getDoubleValue());
    const auto block = juce::jlimit (1, 8192, optionValue (args, "--block", "512").getIntValue());

    auto loaded = loadPlugin (module, formatOf (module), rate, block);

    if (loaded.instance == nullptr)
    {
        std::cerr << "QuelvoHost: " << loaded.error << std::endl;
        return 1;
    }

    auto& plugin = *loaded.instance;
    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, rate, block);
    plugin.prepareToPlay (rate, block);

    auto audio = makeTestSignal (rate, seconds);
    const auto inputPeak = audio.getMagnitude (0, audio.getNumSamples());
    processInBlocks (plugin, audio, block);
    plugin.releaseResources();

    const auto outputPeak = audio.getMagnitude (0, audio.getNumSamples());
    const auto outputRms = std::sqrt (0.5f * (audio.getRMSLevel (0, 0, audio.getNumSamples()) * audio.getRMSLevel (0, 0, audio.getNumSamples()) + audio.getRMSLevel (1, 0, audio.getNumSamples()) * audio.getRMSLevel (1, 0, audio.getNumSamples())));

    if (! writeWav (output, audio, rate))
    {
        std::cerr << "QuelvoHost: could not write " << output.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "Loaded " << loaded.description.name << " " << loaded.description.version << " by "
              << loaded.description.manufacturerName << " (" << loaded.description.pluginFormatName << ") from "
              << module.getFullPathName() << "\n"
              << "Processed " << seconds << " s of the test signal at " << rate << " Hz in blocks of " << block
              << " samples, " << plugin.getTotalNumInputChannels() << " in / " << plugin.getTotalNumOutputChannels() << " out\n"
              << "Input peak " << juce::Decibels::gainToDecibels (inputPeak) << " dBFS, output peak "
              << juce::Decibels::gainToDecibels (outputPeak) << " dBFS, output RMS "
              << juce::Decibels::gainToDecibels (outputRms) << " dBFS\n"
              << "Wrote " << output.getFullPathName() << std::endl;
    return 0;
}

int runTests (int argc, char** argv)
{
    const juce::StringArray args (argv, argc);
    auto& paths = quelvo::host::modulePaths();
    paths.vst3 = juce::File (optionValue (args, "--vst3", {}));
    paths.vst2 = juce::File (optionValue (args, "--vst2", {}));
    paths.clap = juce::File (optionValue (args, "--clap", {}));

    // The modules write their settings under the home folder: keep the test's apart.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvo-host-test", "", false);
    home.getChildFile ("Documents").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // The news check is the user's to switch off, and the test's home does: no module of the
    // test reaches the network.
    const auto makerSettings = home.getChildFile ("Documents/Nemrith/Settings/Nemrith.qvs");
    makerSettings.getParentDirectory().createDirectory();
    makerSettings.replaceWithText (juce::String ("<NEMRITH_GLOBAL_SETTINGS ") + SettingsKeys::newsGate + "=\"0\"/>\r\n");

    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv, argc);

    if (args.size() >= 2 && args[1] == "test")
        return runTests (argc, argv);

    if (args.size() >= 2 && args[1] == "render")
        return render (args);

    std::cerr << "usage: QuelvoHost render [--plugin MODULE] [--out FILE.wav] [--seconds S] [--rate HZ] [--block N]\n"
                 "       QuelvoHost test --vst3 MODULE --vst2 MODULE --clap MODULE [GoogleTest options]\n";
    return 2;
}
