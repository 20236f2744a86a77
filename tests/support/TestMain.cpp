// The test runner: a JUCE message thread on the main thread, fit for running under Xvfb.
// The processor's header comes before X11's, whose macros clash with JUCE's names.
#include "engine/QuelvoAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include "support/TestHelpers.h"

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);

    testing::InitGoogleTest (&argc, argv);

    // Settings and presets go to the program's scratch home (support/ScratchHome.cpp), made
    // before anything here ran.

    // No processor of the run reaches the network: a test that needs news serves it itself.
    QuelvoAudioProcessor::overrideNewsEndpoint ({});

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return result;
}
