#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvo::host
{
/** Writes the two settings files of a scratch home as the modules will read them: the news
    check off, OpenGL on or off, and the editor's scale. */
void writeScratchSettings (const juce::File& home, bool openGL, double scale);

/** Shows a component on the desktop at (x, y) and runs the message loop for ms milliseconds. */
void showAndRun (juce::Component& window, int x, int y, int ms);

/** Takes a host-side editor off the desktop and lets the events of its embedded window settle
    before deleting it. JUCE 7.0.5's XEmbedComponent answers a ConfigureNotify of the embedded
    window with a posted call that holds a plain pointer to itself, so deleting it while such a
    call is queued would leave the call to run on freed memory. */
void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor);

/** Runs the message loop for ms milliseconds. */
void runMessages (int ms);

/** What the X server shows in a screen area, read from the root window (so the module's own
    child window, and OpenGL drawing, are in it). A null image without a display. */
juce::Image grabScreen (juce::Rectangle<int> area);

/** Opens the editor of a module in a real window at a scale and writes what it shows as a PNG.
    The module runs with the settings written into scratchHome, which must be the home the
    process runs in (HOME). Returns an error text, empty on success. */
juce::String screenshot (const juce::File& module, const juce::File& png, double scale, bool openGL, const juce::File& scratchHome);
} // namespace quelvo::host
