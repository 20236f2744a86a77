#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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

/** Runs the message loop for a while: timers, asynchronous calls and modal callbacks are
    delivered. */
void runMessageLoopFor (int milliseconds);
} // namespace quelvo::test

#define QUELVO_SKIP_WITHOUT_DISPLAY()                        \
    do                                                       \
    {                                                        \
        if (! quelvo::test::hasDisplay())                    \
            GTEST_SKIP() << "no X display (run under xvfb)"; \
    } while (false)
