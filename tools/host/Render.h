#pragma once

#include "Hosting.h"

namespace quelvo::host
{
/** The word after an option on the command line, or the fallback when the option is missing. */
juce::String optionValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback);

/** What "QuelvoHost render" is asked to do. */
struct RenderOptions
{
    juce::File module; // a .vst3 bundle, a VST2 .so or a .clap module
    juce::File input; // an audio file; none: the host's test signal
    juce::File output;
    double seconds = 4.0; // of the test signal
    double tailSeconds = 0.0; // of silence after the input, for the effect's tail
    double sampleRate = 0.0; // 0: the input file's rate, or 44100 for the test signal
    int blockSize = 512;
    juce::StringPairArray parameters; // parameter (name or name without spaces) -> value
};

/** Reads the render command's options; the error is empty when they make sense. */
RenderOptions parseRenderOptions (const juce::StringArray& args, juce::String& error);

/** What a render made. */
struct RenderResult
{
    juce::String error; // empty on success
    juce::StringArray notes; // what the user should know, warnings among them
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    float inputPeak = 0.0f, outputPeak = 0.0f;
    int clippedSamples = 0; // output samples above full scale
    juce::PluginDescription description;
};

/** Loads the module, applies the parameter settings, waits until its engines have loaded and
    rendered their responses, then runs the input (or the test signal) through it. */
RenderResult renderWith (const RenderOptions& options);

/** Sets one parameter from text: a plain number is the normalised value (0..1), anything else is
    read as the parameter's own value text ("High", "-6 dB"). The error is empty on success. */
juce::String applyParameter (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value);

/** The render command: renders and writes the file, prints what it did and warns when the output
    clips. Returns the process exit code. */
int renderCommand (const juce::StringArray& args);
} // namespace quelvo::host
