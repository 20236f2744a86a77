#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wexel
{
/** Decodes a PNG file held in memory straight into a JUCE image, with the same pixels as
    juce::PNGImageFormat gives (ARGB premultiplied when the file has alpha, else RGB), but
    without a second copy of the whole picture on the way. Large film strips decode in about
    two thirds of the time and at half the peak memory. Returns an invalid image for anything
    that is not a PNG it can read; the caller may then try JUCE's own formats. Safe to call
    from several threads at once. */
juce::Image decodePng (const void* data, size_t size);
} // namespace wexel
