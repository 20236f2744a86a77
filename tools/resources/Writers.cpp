/*
 * Writes finished sounds, pictures and text into the output folder, replacing what stood there
 * under the same name. Each format method gets its stream from a shared opening step, encodes into
 * it and lets it close on leaving scope. An error adds the file's name to a shared list and the
 * method returns normally, so the caller can go on to the next file. FLAC passes through a JUCE
 * format writer, while Ogg drives libvorbis and libogg directly.
 */
#include "Maker.h"

#include <vorbis/vorbisenc.h>

namespace maker
{
std::unique_ptr<juce::FileOutputStream> Output::open (const juce::String& name)
{
    auto file = folder.getChildFile (name);
    // JUCE's file stream appends to an existing file, so old content must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return {};
    return stream;
}

void Output::fail (const juce::String& name)
{
    // The lock lets several threads report failures into the one list.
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

    // Release only after the null check: when no writer is created, the unique_ptr must still free
    // the stream.
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail (name);
}

void Output::flac (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::FlacAudioFormat format;
    writeAudio (name, format, audio, sampleRate, bitsPerSample, 8);
}

void Output::ogg (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, float quality)
{
    // Encoded here rather than through JUCE's writer, which gives every stream a random serial
    // number: the same sound must give the same file on every build.
    auto stream = open (name);
    if (stream == nullptr)
        return fail (name);

    vorbis_info info;
    vorbis_info_init (&info);
    if (vorbis_encode_init_vbr (&info, audio.getNumChannels(), (long) sampleRate, quality) != 0)
    {
        // Only info has been set up at this point, so it alone needs clearing.
        vorbis_info_clear (&info);
        return fail (name);
    }

    vorbis_comment comment;
    vorbis_comment_init (&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state ogg;
    // The serial number comes from the file name, so it stays the same from run to run.
    ogg_stream_init (&ogg, (int) name.hashCode());

    bool ok = true;
    ogg_page page;
    auto writePage = [&]
    {
        // The write stands before "&& ok" so that it still runs after an error, while ok stays
        // false once it has failed.
        ok = stream->write (page.header, (size_t) page.header_len) && ok;
        ok = stream->write (page.body, (size_t) page.body_len) && ok;
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout (&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin (&ogg, &header);
    ogg_stream_packetin (&ogg, &headerComment);
    ogg_stream_packetin (&ogg, &headerCode);
    // Flushing ends the header pages here, since Vorbis audio must begin on a fresh page.
    while (ogg_stream_flush (&ogg, &page) != 0)
        writePage();

    for (int position = 0;;)
    {
        // 2500 samples go in as 1024, 1024 and 452, then a count of 0; empty audio gives 0 at
        // once.
        const auto count = std::min (1024, audio.getNumSamples() - position);
        if (count > 0)
        {
            auto** buffers = vorbis_analysis_buffer (&dsp, count);
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                std::copy_n (audio.getReadPointer (ch, position), count, buffers[ch]);
        }
        vorbis_analysis_wrote (&dsp, count); // a count of 0 marks the end
        position += count;

        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket (&dsp, &packet) == 1)
            {
                ogg_stream_packetin (&ogg, &packet);
                while (ogg_stream_pageout (&ogg, &page) != 0)
                    writePage();
            }
        }

        // Leave only after the loop above has drained the blocks released by the end marker.
        if (count <= 0)
            break;
    }

    while (ogg_stream_flush (&ogg, &page) != 0)
        writePage();

    // Torn down in reverse order of setup, as the block refers to dsp and dsp to info.
    ogg_stream_clear (&ogg);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);

    if (! ok)
        fail (name);
}

void Output::png (const juce::String& name, const juce::Image& image)
{
    auto stream = open (name);
    juce::PNGImageFormat format;
    // The null test comes first, so a missing stream is never dereferenced.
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
    // No UTF-16, no byte order mark and fixed line endings give the same bytes on every platform.
    if (stream == nullptr || ! stream->writeText (content, false, false, "\n"))
        fail (name);
}
} // namespace maker
