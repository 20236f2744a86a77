#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

/** The resource maker: every embedded sound, picture and icon of the plug-in is made here, from
    fixed seeds, so that every build embeds the same resources. */
namespace maker
{
/** Collects the files written into one folder and remembers whether any of them failed. */
class Output
{
public:
    explicit Output (juce::File folderToUse)
        : folder (std::move (folderToUse))
    {
    }

    void flac (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);
    void ogg (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, float quality);
    void png (const juce::String& name, const juce::Image& image);
    void jpeg (const juce::String& name, const juce::Image& image, float quality);
    void text (const juce::String& name, const juce::String& content);

    bool allWritten() const { return failures.isEmpty(); }
    const juce::StringArray& getFailures() const { return failures; }

private:
    std::unique_ptr<juce::FileOutputStream> open (const juce::String& name);
    void writeAudio (const juce::String& name, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double sampleRate, int bits, int quality);
    void fail (const juce::String& name);

    juce::File folder;
    juce::CriticalSection lock;
    juce::StringArray failures;
};

void makeImpulseResponses (Output& out);
void makeSounds (Output& out);
void makeControls (Output& out);
void makePanels (Output& out);
void makeIcons (Output& out);
void makeVectorIcons (Output& out);
} // namespace maker
