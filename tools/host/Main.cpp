// QuelvoHost: runs a built Quelvo module the way a host does.
//
//   QuelvoHost render [--plugin MODULE] [--in FILE] [--out FILE.wav] [--param NAME=VALUE ...]
//                     [--seconds S] [--tail S] [--rate HZ] [--block N]
//   QuelvoHost screenshot [--plugin MODULE] [--out FILE.png] [--scale S] [--opengl]
#include <X11/Xlib.h>

#include "EditorHosting.h"
#include "Hosting.h"
#include "Render.h"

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

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv, argc);

    if (args.size() >= 2 && args[1] == "render")
        return quelvo::host::renderCommand (args);

    if (args.size() >= 2 && args[1] == "screenshot")
        return screenshot (args);

    std::cerr << "usage: QuelvoHost render [--plugin MODULE] [--in FILE] [--out FILE.wav] [--param NAME=VALUE ...]\n"
                 "                         [--seconds S] [--tail S] [--rate HZ] [--block N]\n"
                 "       QuelvoHost screenshot [--plugin MODULE] [--out FILE.png] [--scale S] [--opengl]\n";
    return 2;
}
