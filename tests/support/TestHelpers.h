#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace quelvo::test
{
/** The documents folder the plug-in sees during the tests, in the program's scratch home
    (support/ScratchHome.h). */
juce::File scratchDocuments();

/** True when an X display can be opened; GUI tests skip without one. */
bool hasDisplay();

/** Removes the maker's data folder so a test starts as on a new machine. */
void wipeMakerFolder();

/** Where tests put the windows they show: ctest runs every test on one X display, and the host
    test reads the screen where it shows the editors, in the top 680 rows. */
inline constexpr int belowHostWindows = 720;

/** Runs the message loop until the predicate holds: the messages already queued (posted calls,
    timers due, modal callbacks) are delivered before each look, so a predicate that always
    holds only delivers what is pending. Gives up after limitMs and returns what the predicate
    said last; a test asserts on that, and never waits a fixed time for something to happen. */
bool runMessageLoopUntil (const std::function<bool()>& predicate, int limitMs = 10000);

/** The predicate that holds at once: runMessageLoopUntil (pendingDelivered) delivers what is
    queued now, for a check that nothing came of it. */
inline bool pendingDelivered() { return true; }
} // namespace quelvo::test

#define QUELVO_SKIP_WITHOUT_DISPLAY()                        \
    do                                                       \
    {                                                        \
        if (! quelvo::test::hasDisplay())                    \
            GTEST_SKIP() << "no X display (run under xvfb)"; \
    } while (false)
