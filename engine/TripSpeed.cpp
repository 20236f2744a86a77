#include "engine/TripSpeed.h"
#include "foundation/SafeXml.h"
#include "foundation/WexelParameters.h"

namespace TripSpeed
{
const char* const noteLengthNames[numNoteLengths] = {
    "16 BARS", "8 BARS", "4 BARS", "3 BARS", "2 BARS", "1 BAR", "1/2D", "1/1T", "1/2", "1/4D", "1/2T",
    "1/4", "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32"
};

namespace
{
const float minRate = 0.01f;
const float maxRate = 20.0f;

bool isSynced (const wexel::WexelParameterBool* tripSync)
{
    return tripSync != nullptr && tripSync->isOn();
}

// Names the parser accepts besides the table's own, for the row they belong to.
struct ExtraName
{
    int index;
    const char* name;
};

const ExtraName extraNames[] = { { 0, "16" }, { 1, "8" }, { 2, "4" }, { 3, "3" }, { 4, "2" }, { 5, "1/1" }, { 5, "1" } };
} // namespace

int noteIndexForPosition (float position) noexcept
{
    const auto scaled = position * 20.0f;

    // Far outside the table either way, where the conversion below would not be defined.
    if (! (std::abs (scaled) < 1.0e6f))
        return -1;

    return (int) scaled;
}

float freeRateForPosition (float position) noexcept
{
    return std::exp (std::log (minRate) + position * (std::log (maxRate) - std::log (minRate)));
}
} // namespace TripSpeed

juce::String tripSpeedToText (float, float position, int, const wexel::WexelParameterBool* tripSync)
{
    // A host may ask for the text of any value; only 0..1 is a position.
    position = std::isnan (position) ? 0.0f : juce::jlimit (0.0f, 1.0f, position);

    if (TripSpeed::isSynced (tripSync))
    {
        const auto index = TripSpeed::noteIndexForPosition (position);

        if (index >= 0 && index < TripSpeed::numNoteLengths)
            return TripSpeed::noteLengthNames[index];
    }

    const auto rate = juce::jmax (TripSpeed::minRate, TripSpeed::freeRateForPosition (position));
    return juce::String (rate, rate < 10.0f ? 2 : 1) + " Hz";
}

float tripSpeedFromText (const juce::String& text, const wexel::WexelParameterBool* tripSync)
{
    using namespace TripSpeed;

    if (! isSynced (tripSync))
    {
        const auto rate = (float) wexel::readDoubleValue (text);

        if (! (rate > 0.0f))
            return 0.0f;

        return (std::log (rate) - std::log (minRate)) / (std::log (maxRate) - std::log (minRate));
    }

    // The table's order decides: each row's name, then the extra names of that row.
    for (int i = 0; i < numNoteLengths; ++i)
    {
        if (text.equalsIgnoreCase (noteLengthNames[i]))
            return (float) i * 0.05f;

        for (const auto& extra : extraNames)
            if (extra.index == i && text.equalsIgnoreCase (extra.name))
                return (float) i * 0.05f;
    }

    return 14.0f * 0.05f;
}
