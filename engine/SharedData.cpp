#include "engine/SharedData.h"

#include "BinaryData.h"
#include "engine/PngDecoder.h"
#include "resources/ResourceNames.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

juce::SpinLock SharedData::registryLock;
std::weak_ptr<SharedData> SharedData::registry;

namespace
{
SharedData::ImpulseResponseEntry entry (const char* name, const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    return { name, data, data != nullptr ? size : 0 };
}
} // namespace

SharedData::SharedData()
    : juce::Thread ("QuelvoGraphicUpdate")
    , impulseResponses { { entry ("-16dB Soft Sweep GEFELL", ResourceNames::impulseResponses[0]),
                           entry ("-0dB Medium Sweeps GEFELL", ResourceNames::impulseResponses[1]),
                           entry ("-16dB Soft Sweep RIBBON", ResourceNames::impulseResponses[2]),
                           entry ("-0dB Medium Sweeps RIBBON", ResourceNames::impulseResponses[3]),
                           entry ("-16dB Soft Sweep EXP", ResourceNames::impulseResponses[4]),
                           entry ("-0dB Medium Sweeps EXP", ResourceNames::impulseResponses[5]) } }
{
    static_assert (std::size (ResourceNames::pictures) == numPictures);
}

SharedData::~SharedData()
{
    // A running job still reads the pictures and the completion, which go with this object.
    waitForThreadToExit (-1);
}

std::shared_ptr<SharedData> SharedData::getInstance()
{
    const juce::SpinLock::ScopedLockType sl (registryLock);

    if (auto live = registry.lock())
        return live;

    std::shared_ptr<SharedData> created (new SharedData());
    registry = created;
    return created;
}

namespace
{
bool isInstrument (int picture) noexcept
{
    return picture >= SharedData::instrument0 && picture < SharedData::numPictures;
}
} // namespace

SharedData::PictureSet SharedData::decodePictures (const Selection& which, float brightness, float contrast)
{
    // The film strips take most of the time; starting with the largest keeps the helpers busy
    // until the end rather than leaving one strip to the last.
    std::vector<std::pair<int, int>> work; // (embedded size, picture)
    for (int i = 0; i < numPictures; ++i)
    {
        int size = 0;
        if (which[(size_t) i] && BinaryData::getNamedResource (ResourceNames::pictures[i], size) != nullptr)
            work.emplace_back (size, i);
    }
    std::sort (work.begin(), work.end(), std::greater<>());

    PictureSet fresh;
    std::atomic<size_t> next { 0 };
    const auto decodeSome = [&]
    {
        for (auto n = next++; n < work.size(); n = next++)
        {
            const auto picture = work[n].second;
            int size = 0;
            const auto* data = BinaryData::getNamedResource (ResourceNames::pictures[picture], size);
            auto image = wexel::decodePng (data, (size_t) size);
            if (! image.isValid())
                image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            if (brightness != 0.0f || contrast != 0.0f)
                image = adjustImage (image, brightness, contrast);
            fresh[(size_t) picture] = std::move (image);
        }
    };

    // Each decode is independent (the image formats keep no state between calls), so the work
    // shares out without locks; the helpers end before the pictures are handed back.
    const auto helperCount = work.size() < 4 ? 0 : (size_t) juce::jlimit (0, 3, juce::SystemStats::getNumCpus() - 1);
    std::vector<std::thread> helpers;
    for (size_t h = 0; h < helperCount; ++h)
        helpers.emplace_back (decodeSome);
    decodeSome();
    for (auto& h : helpers)
        h.join();

    return fresh;
}

void SharedData::swapIn (PictureSet& fresh, const Selection& which) const
{
    const juce::ScopedLock sl (pictureLock);
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        if (which[i])
        {
            std::swap (pictures[i], fresh[i]);
            decoded[i] = true;
        }
    }
}

SharedData::Selection SharedData::decodedPictures() const
{
    const juce::ScopedLock sl (pictureLock);
    return decoded;
}

void SharedData::loadImages()
{
    const juce::ScopedLock sl (requestLock);
    waitForThreadToExit (-1);

    Selection all;
    all.fill (true);
    retint (all);
    picturesDecoded.store (true, std::memory_order_release);
}

void SharedData::decodeOnFirstUse (Picture which) const
{
    if (! picturesDecoded.load (std::memory_order_acquire))
    {
        // The first reader decodes; readers meanwhile wait for it rather than decode again.
        const juce::ScopedLock sl (requestLock);
        if (! picturesDecoded.load (std::memory_order_acquire))
        {
            Selection first;
            for (int i = 0; i < numPictures; ++i)
                first[(size_t) i] = ! isInstrument (i) || i == which;

            auto fresh = decodePictures (first, brightness, contrast);
            swapIn (fresh, first);
            picturesDecoded.store (true, std::memory_order_release);
            return;
        }
    }

    if (! isInstrument (which) || decodedPictures()[(size_t) which])
        return;

    // A re-tint job that runs meanwhile uses the same values, so either result is right.
    const juce::ScopedLock sl (requestLock);
    if (decodedPictures()[(size_t) which])
        return;

    Selection one {};
    one[(size_t) which] = true;
    auto fresh = decodePictures (one, brightness, contrast);
    swapIn (fresh, one);
}

juce::Image SharedData::getPicture (Picture which) const
{
    if (which < 0 || which >= numPictures)
        return {};

    decodeOnFirstUse (which);
    const juce::ScopedLock sl (pictureLock);
    return pictures[(size_t) which];
}

juce::Image SharedData::getInstrumentPicture (int index) const
{
    return getPicture ((Picture) (instrument0 + juce::jlimit (0, 7, index)));
}

void SharedData::setBrightnessContrast (float newBrightness, float newContrast, std::function<void()> newCompletion)
{
    const juce::ScopedLock sl (requestLock);

    // The job on the store's thread reads the values below; it must have ended before they change.
    waitForThreadToExit (-1);

    brightness = newBrightness;
    contrast = newContrast;
    completion = std::move (newCompletion);

    if (completion)
        startThread (juce::Thread::Priority::normal);
    else
        retint (decodedPictures());
}

void SharedData::run()
{
    retint (decodedPictures());
}

void SharedData::retint (const Selection& which)
{
    // Every job starts from the pictures as embedded and touches only those decoded so far: the
    // others take the new values when they are first decoded. The new set is built outside the
    // lock.
    auto fresh = decodePictures (which, brightness, contrast);
    swapIn (fresh, which);

    if (completion)
        completion();
}

juce::Image SharedData::adjustImage (const juce::Image& image, float brightness, float contrast)
{
    if (! image.isValid())
        return {};

    const auto factor = (100.0f * contrast + 255.0f) * 259.0f / ((259.0f - 100.0f * contrast) * 255.0f);
    const auto offset = 128.0f * brightness;

    juce::uint8 table[256];
    for (int v = 0; v < 256; ++v)
    {
        const auto adjusted = ((float) v - 128.0f) * factor + 128.0f + offset;
        table[v] = adjusted <= 0.0f ? 0 : (adjusted > 255.0f ? 255 : (juce::uint8) adjusted);
    }

    auto copy = image.createCopy();
    juce::Image::BitmapData data (copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            auto* pixel = data.getPixelPointer (x, y);

            if (copy.getFormat() == juce::Image::ARGB)
            {
                // Stored premultiplied: work on the pixel's own colour and keep its alpha.
                auto* p = reinterpret_cast<juce::PixelARGB*> (pixel);
                p->unpremultiply();
                p->setARGB (p->getAlpha(), table[p->getRed()], table[p->getGreen()], table[p->getBlue()]);
                p->premultiply();
            }
            else if (copy.getFormat() == juce::Image::RGB)
            {
                auto* p = reinterpret_cast<juce::PixelRGB*> (pixel);
                p->setARGB (255, table[p->getRed()], table[p->getGreen()], table[p->getBlue()]);
            }
        }
    }

    return copy;
}
