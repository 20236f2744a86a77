// QuelvoHost: runs a built Quelvo module the way a host does.
//
//   QuelvoHost render [--plugin MODULE] [--in FILE] [--out FILE.wav] [--param NAME=VALUE ...]
//                     [--seconds S] [--tail S] [--rate HZ] [--block N]
//   QuelvoHost screenshot [--plugin MODULE] [--out FILE.png] [--scale S] [--opengl]
#include <X11/Xlib.h>

#include "EditorHosting.h"
#include "Hosting.h"
#include "Render.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

/** A fresh folder in the temporary folder that HOME, the XDG folders and TMPDIR point into while
    it lives, made before JUCE starts so that neither JUCE nor a loaded module reads or writes
    the user's own settings; removed, and the environment restored, when it goes. */
class ScratchHome
{
public:
    ScratchHome()
    {
        const char* temporary = std::getenv ("TMPDIR");
        std::string pattern = std::string (temporary != nullptr && *temporary == '/' ? temporary : "/tmp") + "/quelvo-screenshot-XXXXXX";
        if (::mkdtemp (pattern.data()) == nullptr)
            return;

        path = pattern;
        for (const auto* folder : { "/Documents", "/.config", "/.cache", "/.local", "/.local/share", "/tmp" })
            ::mkdir ((path + folder).c_str(), 0700);

        point ("HOME", "");
        point ("XDG_CONFIG_HOME", "/.config");
        point ("XDG_CACHE_HOME", "/.cache");
        point ("XDG_DATA_HOME", "/.local/share");
        point ("TMPDIR", "/tmp");
    }

    ~ScratchHome()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->wasSet)
                ::setenv (it->name.c_str(), it->value.c_str(), 1);
            else
                ::unsetenv (it->name.c_str());
        }

        if (! path.empty())
            juce::File (path).deleteRecursively();
    }

    bool isValid() const { return ! path.empty(); }
    juce::File getFolder() const { return juce::File (path); }

private:
    struct Variable
    {
        std::string name, value;
        bool wasSet;
    };

    void point (const char* name, const char* tail)
    {
        const char* old = std::getenv (name);
        saved.push_back ({ name, old != nullptr ? old : "", old != nullptr });
        ::setenv (name, (path + tail).c_str(), 1);
    }

    std::string path;
    std::vector<Variable> saved;
};

int screenshot (const juce::StringArray& args, const juce::File& userHome, const ScratchHome& scratch)
{
    using quelvo::host::optionValue;
    const juce::File module (optionValue (args, "--plugin", userHome.getChildFile (".vst3/Quelvo.vst3").getFullPathName()));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (optionValue (args, "--out", "quelvo-editor.png")));
    const auto scale = juce::jlimit (0.5, 2.0, optionValue (args, "--scale", "1").getDoubleValue());

    if (! scratch.isValid())
    {
        std::cerr << "QuelvoHost: could not make a scratch home" << std::endl;
        return 1;
    }

    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    const auto error = quelvo::host::screenshot (module, output, scale, args.contains ("--opengl"), scratch.getFolder());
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
    const bool screenshotCommand = argc >= 2 && std::strcmp (argv[1], "screenshot") == 0;
    const char* home = std::getenv ("HOME");
    const juce::File userHome (home != nullptr && *home == '/' ? juce::String (home) : juce::String());

    // Made before JUCE starts and removed after it has shut down.
    std::optional<ScratchHome> scratch;
    if (screenshotCommand)
        scratch.emplace();

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv, argc);

    if (args.size() >= 2 && args[1] == "render")
        return quelvo::host::renderCommand (args);

    if (screenshotCommand)
        return screenshot (args, userHome, *scratch);

    std::cerr << "usage: QuelvoHost render [--plugin MODULE] [--in FILE] [--out FILE.wav] [--param NAME=VALUE ...]\n"
                 "                         [--seconds S] [--tail S] [--rate HZ] [--block N]\n"
                 "       QuelvoHost screenshot [--plugin MODULE] [--out FILE.png] [--scale S] [--opengl]\n";
    return 2;
}
