/*
 * Gives tests a documents folder to clear, a check for an X display, and a hand-driven JUCE
 * message loop that waits on a condition.
 */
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
    // Probed on the first call only; later calls return the stored answer.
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

bool runMessageLoopUntil (const std::function<bool()>& predicate, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, limitMs);

    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        // Looked at before the deadline, so a limitMs of 0 or less still drains the queue and
        // tests the predicate once.
        if (predicate())
            return true;

        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // Yields between rounds, so waiting on another thread does not spin.
        juce::Thread::sleep (1);
    }
}
} // namespace quelvo::test
