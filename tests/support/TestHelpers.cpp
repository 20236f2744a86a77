#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <unistd.h>

namespace juce
{
// JUCE's own step of the Linux message loop (modal loops are off in this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace quelvo::test
{
namespace
{
juce::File& scratchRoot()
{
    static juce::File root;
    return root;
}
} // namespace

void useScratchHome()
{
    auto& root = scratchRoot();
    // ctest starts many test processes at once: the process id keeps their folders apart.
    root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quelvo-tests-" + juce::String ((int) getpid()), "", false);
    root.getChildFile ("Documents").createDirectory();
    root.getChildFile (".config").createDirectory();

    setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DOCUMENTS_DIR", root.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
    // The desktop trash follows XDG_DATA_HOME.
    setenv ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
}

void removeScratchHome()
{
    if (scratchRoot().getFileName().startsWith ("quelvo-tests"))
        scratchRoot().deleteRecursively();
}

juce::File scratchDocuments()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

bool hasDisplay()
{
    static const bool available = []
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        XCloseDisplay (display);
        return true;
    }();
    return available;
}

void wipeMakerFolder()
{
    scratchDocuments().getChildFile ("Nemrith").deleteRecursively();
}

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace quelvo::test
