#include "engine/SharedData.h"

#include "BinaryData.h"
#include "resources/ResourceNames.h"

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

SharedData::PictureSet SharedData::decodePictures()
{
    PictureSet fresh;
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource (ResourceNames::pictures[i], size))
            fresh[i] = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }
    return fresh;
}

void SharedData::swapIn (PictureSet& fresh) const
{
    const juce::ScopedLock sl (pictureLock);
    for (size_t i = 0; i < pictures.size(); ++i)
        std::swap (pictures[i], fresh[i]);

    picturesDecoded.store (true, std::memory_order_release);
}

void SharedData::loadImages()
{
    const juce::ScopedLock sl (requestLock);
    waitForThreadToExit (-1);
    retint();
}

void SharedData::decodeOnFirstUse() const
{
    if (picturesDecoded.load (std::memory_order_acquire))
        return;

    // The first reader decodes; readers meanwhile wait for it rather than decode again.
    const juce::ScopedLock sl (requestLock);
    if (picturesDecoded.load (std::memory_order_acquire))
        return;

    auto fresh = decodePictures();
    if (brightness != 0.0f || contrast != 0.0f)
        for (auto& image : fresh)
            image = adjustImage (image, brightness, contrast);

    swapIn (fresh);
}

juce::Image SharedData::getPicture (Picture which) const
{
    decodeOnFirstUse();
    const juce::ScopedLock sl (pictureLock);
    return which >= 0 && which < numPictures ? pictures[(size_t) which] : juce::Image();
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
    else if (picturesDecoded.load (std::memory_order_acquire))
        retint();
}

void SharedData::run()
{
    retint();
}

void SharedData::retint()
{
    // Every job starts from the pictures as embedded; the new set is built outside the lock.
    auto fresh = decodePictures();

    if (brightness != 0.0f || contrast != 0.0f)
        for (auto& image : fresh)
            image = adjustImage (image, brightness, contrast);

    swapIn (fresh);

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
