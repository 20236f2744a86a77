#pragma once

#include <juce_core/juce_core.h>

namespace wexel
{
class WexelParameterBool;
}

/** "Trip Speed" turns its position (0..1) into a free rate or, while "Trip Sync" is on, into
    one of these note lengths: the position x 20, truncated, indexes the tables. */
namespace TripSpeed
{
constexpr int numNoteLengths = 21;

/** The texts of the synced note lengths, longest first. */
extern const char* const noteLengthNames[numNoteLengths];

/** The synced note lengths in bars of the host's metre. */
constexpr double noteLengthBars[numNoteLengths] = {
    16.0, 8.0, 4.0, 3.0, 2.0, 1.0, 0.75, 2.0 / 3.0, 0.5, 0.375, 1.0 / 3.0, 0.25,
    0.1875, 1.0 / 6.0, 0.125, 0.09375, 1.0 / 12.0, 0.0625, 0.046875, 1.0 / 24.0, 0.03125
};

/** The bars a note length lasts when none of the table applies. */
constexpr double fallbackBars = 0.125;

/** The table index of a position: position x 20 truncated toward zero, in single precision
    so that 0.7 gives 14 ("1/8"). The result is outside 0..20 for a position outside 0..1. */
int noteIndexForPosition (float position) noexcept;

/** The free rate of a position in Hz: 0.01 Hz at 0 to 20 Hz at 1 on a logarithmic scale,
    in single precision. */
float freeRateForPosition (float position) noexcept;
} // namespace TripSpeed

/** The value text of "Trip Speed": a note length while tripSync is on, else the free rate
    ("0.45 Hz"). Uses the position only; positions outside 0..1 read as the nearest end. */
juce::String tripSpeedToText (float plainValue, float position, int maximumLength, const wexel::WexelParameterBool* tripSync);

/** The parser of "Trip Speed", giving a position: a rate in Hz while tripSync is off or
    missing, else a note-length name (any case; no match gives "1/8"). */
float tripSpeedFromText (const juce::String& text, const wexel::WexelParameterBool* tripSync);
