// QuelvoHostTests: the host test on the built modules.
//
//   QuelvoHostTests --vst3 MODULE --vst2 MODULE --clap MODULE [GoogleTest options]
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "Render.h"
#include "foundation/SettingsKeys.h"
#include "support/ScratchHome.h"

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

    // The modules read and write their settings in the program's scratch home. The news check is
    // the user's to switch off, and the test's home does: no module of the test reaches the network.
    const auto makerSettings = juce::File (quelvo::test::scratchHome()).getChildFile ("Documents/Nemrith/Settings/Nemrith.qvs");
    makerSettings.getParentDirectory().createDirectory();
    makerSettings.replaceWithText (juce::String ("<NEMRITH_GLOBAL_SETTINGS ") + SettingsKeys::newsGate + "=\"0\"/>\r\n");

    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runTests (argc, argv);
}
