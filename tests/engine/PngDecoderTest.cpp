#include <gtest/gtest.h>

#include "BinaryData.h"
#include "engine/PngDecoder.h"

namespace
{
bool isPng (const char* name)
{
    return juce::String (name).endsWithIgnoreCase ("_png");
}

::testing::AssertionResult samePixels (const juce::Image& expected, const juce::Image& actual)
{
    if (expected.getFormat() != actual.getFormat() || expected.getBounds() != actual.getBounds())
        return ::testing::AssertionFailure() << "format or size differs";

    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (a.width * a.pixelStride);
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), rowBytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";

    return ::testing::AssertionSuccess();
}
} // namespace

// JUCE's own loader is the reference: every embedded PNG, pictures, strips and icons alike,
// must come out byte for byte the same, alpha premultiplied as JUCE keeps it.
TEST (PngDecoder, GivesJucesPixelsForEveryEmbeddedPng)
{
    int checked = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];
        if (! isPng (name))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        const auto reference = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (reference.isValid()) << name;
        EXPECT_TRUE (samePixels (reference, wexel::decodePng (data, (size_t) size))) << name;
        ++checked;
    }
    EXPECT_GT (checked, 30);
}

TEST (PngDecoder, RefusesWhatItCannotRead)
{
    int size = 0;
    const auto* data = reinterpret_cast<const juce::uint8*> (BinaryData::getNamedResource ("knob_small_png", size));
    ASSERT_NE (data, nullptr);

    EXPECT_FALSE (wexel::decodePng (nullptr, 0).isValid());
    EXPECT_FALSE (wexel::decodePng (data, 7).isValid()); // shorter than the signature

    // Cut anywhere past the signature: refused, never read past the end.
    for (const auto cut : { 8, 33, 100, size / 2, size - 1 })
    {
        juce::HeapBlock<juce::uint8> part ((size_t) cut);
        std::memcpy (part, data, (size_t) cut);
        EXPECT_FALSE (wexel::decodePng (part, (size_t) cut).isValid()) << cut;
    }

    // A JPEG, and a PNG whose header is damaged.
    int jpegSize = 0;
    const auto* jpeg = BinaryData::getNamedResource ("instrument0_jpg", jpegSize);
    ASSERT_NE (jpeg, nullptr);
    EXPECT_FALSE (wexel::decodePng (jpeg, (size_t) jpegSize).isValid());

    juce::MemoryBlock copy (data, (size_t) size);
    static_cast<juce::uint8*> (copy.getData())[16] = 0xff; // width far beyond any picture
    EXPECT_FALSE (wexel::decodePng (copy.getData(), copy.getSize()).isValid());
}
