#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace juce
{
// JUCE's own step of the Linux message loop (modal loops are off in this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace quelvo::test
{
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
