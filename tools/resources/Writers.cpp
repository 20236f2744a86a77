#include "Maker.h"

namespace maker
{
std::unique_ptr<juce::FileOutputStream> Output::open (const juce::String& name)
{
    auto file = folder.getChildFile (name);
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return {};
    return stream;
}

void Output::fail (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    failures.add (name);
}

void Output::writeAudio (const juce::String& name, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                         double sampleRate, int bits, int quality)
{
    auto stream = open (name);
    if (stream == nullptr)
        return fail (name);

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return fail (name);

    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail (name);
}

void Output::flac (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::FlacAudioFormat format;
    writeAudio (name, format, audio, sampleRate, bitsPerSample, 8);
}

void Output::ogg (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, int qualityIndex)
{
    // The Ogg writer draws its stream serial number from the system generator; a fixed seed
    // keeps the files the same from build to build.
    const juce::ScopedLock sl (lock);
    juce::Random::getSystemRandom().setSeed (0x51e1);
    juce::OggVorbisAudioFormat format;
    writeAudio (name, format, audio, sampleRate, 16, qualityIndex);
}

void Output::png (const juce::String& name, const juce::Image& image)
{
    auto stream = open (name);
    juce::PNGImageFormat format;
    if (stream == nullptr || ! format.writeImageToStream (image, *stream))
        fail (name);
}

void Output::jpeg (const juce::String& name, const juce::Image& image, float quality)
{
    auto stream = open (name);
    juce::JPEGImageFormat format;
    format.setQuality (quality);
    if (stream == nullptr || ! format.writeImageToStream (image, *stream))
        fail (name);
}

void Output::text (const juce::String& name, const juce::String& content)
{
    auto stream = open (name);
    if (stream == nullptr || ! stream->writeText (content, false, false, "\n"))
        fail (name);
}
} // namespace maker
