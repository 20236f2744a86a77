// QuelvoHost: runs a built Quelvo module the way a host does.
//
//   QuelvoHost render [--plugin MODULE] [--in FILE] [--out FILE.wav] [--param NAME=VALUE ...]
//                     [--seconds S] [--tail S] [--rate HZ] [--block N]
//   QuelvoHost screenshot [--plugin MODULE] [--out FILE.png] [--scale S] [--opengl]
//   QuelvoHost test --vst3 MODULE --vst2 MODULE --clap MODULE [GoogleTest options]
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "EditorHosting.h"
#include "Hosting.h"
#include "Render.h"
#include "foundation/SettingsKeys.h"
#include <unistd.h>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

int screenshot (const juce::StringArray& args)
{
    using quelvo::host::optionValue;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::File module (optionValue (args, "--plugin", home.getChildFile (".vst3/Quelvo.vst3").getFullPathName()));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (optionValue (args, "--out", "quelvo-editor.png")));
    const auto scale = juce::jlimit (0.5, 2.0, optionValue (args, "--scale", "1").getDoubleValue());

    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    const auto error = quelvo::host::screenshot (module, output, scale, args.contains ("--opengl"));
    if (error.isNotEmpty())
    {
        std::cerr << "QuelvoHost: " << error << std::endl;
        return 1;
    }

    std::cout << "Wrote the editor of " << module.getFullPathName() << " at scale " << scale << " to " << output.getFullPathName() << std::endl;
    return 0;
}

int runTests (int argc, char** argv)
{
    const juce::StringArray args (argv, argc);
    auto& paths = quelvo::host::modulePaths();
    paths.vst3 = juce::File (quelvo::host::optionValue (args, "--vst3", {}));
    paths.vst2 = juce::File (quelvo::host::optionValue (args, "--vst2", {}));
    paths.clap = juce::File (quelvo::host::optionValue (args, "--clap", {}));

    // The modules write their settings under the home folder: keep the test's apart.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvo-host-test-" + juce::String ((int) getpid()), "", false);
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
        return quelvo::host::renderCommand (args);

    if (args.size() >= 2 && args[1] == "screenshot")
        return screenshot (args);

    std::cerr << "usage: QuelvoHost render [--plugin MODULE] [--in FILE] [--out FILE.wav] [--param NAME=VALUE ...]\n"
                 "                         [--seconds S] [--tail S] [--rate HZ] [--block N]\n"
                 "       QuelvoHost screenshot [--plugin MODULE] [--out FILE.png] [--scale S] [--opengl]\n"
                 "       QuelvoHost test --vst3 MODULE --vst2 MODULE --clap MODULE [GoogleTest options]\n";
    return 2;
}
