/*
 * Decodes a PNG held in memory by letting libpng write its rows straight into the pixels of a JUCE
 * image. decodePng checks the signature and owns the libpng structures; decodeWith reads the
 * header, makes an image of that size, reads the rows into it and premultiplies them. Input passes
 * through one Source, whose position moves forward with each read. A libpng error jumps back into
 * the step that is running, which returns false, and the caller gets an invalid image.
 */
#include "engine/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace wexel
{
namespace
{
struct Source
{
    const juce::uint8* data;
    size_t size;
    size_t position;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<Source*> (png_get_io_ptr (png));
    // The position never passes size, so this subtraction cannot wrap. png_error does not return:
    // it ends in stopOnError, so a short source never reaches the copy.
    if (count > source->size - source->position)
        png_error (png, "truncated");

    std::memcpy (out, source->data + source->position, count);
    source->position += count;
}

void stopOnError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

// The two steps that may jump back from libpng keep only plain values in their frames, so
// nothing with a destructor is ever jumped over.

/** Reads the header and asks for 8-bit BGR(A) rows in JUCE's byte order. */
bool readHeader (png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, bool& hasAlpha)
{
    // Each step sets its own jump point, because one set in a function that has returned must not
    // be jumped to.
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_read_info (png, info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_bgr (png);
    if (hasAlpha && (colourType & PNG_COLOR_MASK_ALPHA) == 0)
        png_set_tRNS_to_alpha (png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling (png);

    // Makes the info describe the transformed rows, so it must follow the requests above. For 100
    // pixels the check then expects 400 bytes with alpha, 300 without.
    png_read_update_info (png, info);
    return png_get_rowbytes (png, info) == (size_t) width * (hasAlpha ? 4u : 3u);
}

bool readRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::Image decodeWith (png_structp png, png_infop info, Source& source)
{
    png_set_read_fn (png, &source, readFromMemory);

    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    if (! readHeader (png, info, width, height, hasAlpha) || width == 0 || height == 0 || width > 65536 || height > 65536)
        return {};

    // The pixels start uncleared, since a successful read overwrites every row and a failed one
    // drops the image.
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    // libpng writes packed pixels, so an image with any other stride cannot take its rows
    // directly.
    if (pixels.pixelStride != (hasAlpha ? 4 : 3))
        return {};

    juce::HeapBlock<png_bytep> rows (height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.getLinePointer ((int) y);

    if (! readRows (png, info, rows))
        return {};

    if (hasAlpha)
    {
        // PNG stores straight alpha but PixelARGB expects premultiplied colour: at alpha 128, a
        // red of 200 becomes 100.
        for (png_uint_32 y = 0; y < height; ++y)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (rows[y]);
            for (png_uint_32 x = 0; x < width; ++x)
                p[x].premultiply();
        }
    }

    image.getProperties()->set ("originalImageHadAlpha", hasAlpha);
    return image;
}
} // namespace

juce::Image decodePng (const void* data, size_t size)
{
    if (data == nullptr || size < 8 || png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) != 0)
        return {};

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, stopOnError, ignoreWarning);
    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);
    Source source { static_cast<const juce::uint8*> (data), size, 0 };
    auto image = info != nullptr ? decodeWith (png, info, source) : juce::Image();
    // Failed decodes get here too, since libpng's jumps land inside the two steps and decodeWith
    // returns normally.
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}
} // namespace wexel
