#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace quelvo::host
{
/** Which plug-in format a module file is. */
enum class ModuleFormat
{
    vst3,
    vst2,
    clap
};

/** A loaded module: the format manager that made the instance must outlive it (a CLAP
    instance needs none: it keeps its module loaded itself). */
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

/** Scans a module file and creates an instance of the first plug-in in it. */
LoadedPlugin loadPlugin (const juce::File& module, ModuleFormat format, double sampleRate = 44100.0, int blockSize = 512);

/** Guesses the format from the file name (".vst3" bundles, ".clap" modules, otherwise VST2). */
ModuleFormat formatOf (const juce::File& module);

/** A few seconds of the host's own test signal: plucked tones, a chord and a noise burst, in stereo. */
juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds);

/** Runs the whole buffer through the instance in blocks of the given size, in place. */
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize);

/** Runs the whole buffer through the instance in place, in blocks of the sizes given, repeated
    from the first when they run out; each size at most the prepared block size. */
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, const std::vector<int>& blockSizes);

/** Block sizes from 1 to the maximum, in a seeded order: a run of single samples, the full
    size, short odd blocks, then sizes anywhere in the range that change from block to block. */
std::vector<int> varyingSchedule (int maximum, int seed);

/** Feeds the instance silence with a small impulse every few thousand samples until the
    responses to successive impulses agree and carry the convolution's tail: the engines load
    and render on their own threads. False when that does not happen within the time limit. */
bool settle (juce::AudioPluginInstance& instance, int blockSize);

/** The largest difference between two buffers of the same size, over every channel. */
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** Writes a buffer as a 24-bit WAV file. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Where the test command line says the built modules are. */
struct ModulePaths
{
    juce::File vst3;
    juce::File vst2;
    juce::File clap;
};

ModulePaths& modulePaths();

/** The built module of a format, as the test command line gives it. */
juce::File moduleFor (ModuleFormat format);

/** The format's usual name: "VST3", "VST2" or "CLAP". */
const char* formatLabel (ModuleFormat format);
} // namespace quelvo::host
