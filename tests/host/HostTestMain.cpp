// QuelvoHostTests: the host test on the built modules.
//
//   QuelvoHostTests --vst3 MODULE --vst2 MODULE --clap MODULE [GoogleTest options]
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "Render.h"
#include "foundation/SettingsKeys.h"
#include <unistd.h>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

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
    return runTests (argc, argv);
}
