/*
 * Holds one constant table that pairs each parameter's name, id, kind and default with samples of
 * its two text conversions. Display samples run from a normalised position to text, parse samples
 * from typed text to a position. They are separate lists because the two directions are not exact
 * inverses: Resonate shows "-12.0 dB" at 0.5, yet "-12" parses to 0.50119. The table is built on
 * the first call of expectedParameters() and shared by reference afterwards.
 */
#pragma once

#include <vector>

// What every host and unit test expects of the 22 parameters, in host order. The values are
// written out by hand from the laws they follow (percent, decibels of the square-root law,
// the free "Trip Speed" rate 0.01 x 2000^position Hz), not taken from the code.
namespace quelvo::test
{
enum class ParameterKind
{
    continuous,
    // Flips at 0.5: Dynamic reads "Lo" at 0.49 and "Hi" at 0.5.
    toggle,
    // Pitch has its entries at 0, 0.5 and 1. The midpoints go outwards: 0.25 is still "Low", 0.75
    // already "High".
    choice
};

struct TextAt
{
    float value; // normalised
    const char* text;
};

// Out-of-range numbers clamp, so Drive takes "150" as 1.0 and "-5" as 0.0. Unknown words fall back
// to 0, as "maybe" does for Mono Enable.
struct ParsedAs
{
    const char* text;
    float value; // normalised
};

// The rows fill these members by position. Swapping two of the same type, such as name and id,
// would still compile and silently change the expectations.
struct ExpectedParameter
{
    const char* name;
    const char* id;
    ParameterKind kind;
    float defaultValue; // normalised
    const char* defaultText;
    std::vector<TextAt> texts;
    std::vector<ParsedAs> parses;
};

inline const std::vector<ExpectedParameter>& expectedParameters()
{
    using K = ParameterKind;

    // Mono at 0.7 has a gain of 0.7 squared, 0.49, which is -6.2 dB. Resonate at 0.001 would come
    // to -120 dB but stops at -100.0 dB. Wet follows the square only in its lower half, where 0.25
    // gives (2 x 0.25) squared, or -12.0 dB; above 0.5 the gain rises linearly from 1 to 4, so
    // 0.75 gives 2.5, or 8.0 dB. Percentages are cut, not rounded: 0.999 shows "99%".
    static const std::vector<ExpectedParameter> table {
        { "Drive", "Drive", K::continuous, 0.0f, "0%", { { 0.5f, "50%" }, { 0.999f, "99%" }, { 1.0f, "100%" } }, { { "25", 0.25f }, { "150", 1.0f }, { "-5", 0.0f } } },
        { "Modulation", "Modulation", K::continuous, 0.0f, "0%", { { 0.29f, "29%" }, { 0.75f, "75%" } }, { { "75", 0.75f } } },
        { "Dynamic", "Dynamic", K::toggle, 0.0f, "Lo", { { 1.0f, "Hi" }, { 0.49f, "Lo" }, { 0.5f, "Hi" } }, { { "on", 1.0f }, { "Hi", 0.0f }, { "1", 1.0f } } },
        { "Mono", "Mono", K::continuous, 0.5f, "-12.0 dB", { { 0.0f, "-inf" }, { 1.0f, "0.0 dB" }, { 0.7f, "-6.2 dB" } }, { { "-6", 0.70795f }, { "-inf", 0.0f }, { "0", 1.0f }, { "-100", 0.0f } } },
        { "Stereo", "Stereo", K::continuous, 0.5f, "-12.0 dB", { { 0.01f, "-80.0 dB" }, { 1.0f, "0.0 dB" } }, { { "3", 1.0f } } },
        { "Resonate", "Resonate", K::continuous, 0.5f, "-12.0 dB", { { 0.001f, "-100.0 dB" }, { 0.0f, "-inf" } }, { { "-12", 0.50119f } } },
        { "Mono Enable", "MonoEnable", K::toggle, 1.0f, "on", { { 0.0f, "off" }, { 0.49f, "off" } }, { { "ENABLED", 1.0f }, { "Disabled", 0.0f }, { "maybe", 0.0f }, { "2", 1.0f } } },
        { "Stereo Enable", "StereoEnable", K::toggle, 1.0f, "on", { { 0.0f, "off" } }, { { "no", 0.0f } } },
        { "Resonate Enable", "ResonateEnable", K::toggle, 1.0f, "on", { { 0.0f, "off" } }, { { "true", 1.0f } } },
        { "Trip Speed", "TripSpeed", K::continuous, 0.5f, "0.45 Hz", { { 0.0f, "0.01 Hz" }, { 1.0f, "20.0 Hz" }, { 0.75f, "2.99 Hz" }, { 0.9f, "9.35 Hz" }, { 0.3f, "0.10 Hz" } }, { { "20", 1.0f }, { "100", 1.0f }, { "0", 0.0f }, { "0.45", 0.50082f } } },
        { "Trip Spread", "TripSpread", K::continuous, 1.0f, "100%", { { 0.5f, "50%" } }, { { "10", 0.1f } } },
        { "Trip Enable", "TripEnable", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { "yes", 1.0f } } },
        { "Trip Sync", "TripSync", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { "enable", 1.0f } } },
        { "Chain 1", "Chain1", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { "off", 0.0f } } },
        { "Chain 2", "Chain2", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { "ON", 1.0f } } },
        { "Pillow", "Pillow", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { "0", 0.0f } } },
        { "Soft Clip", "SoftClip", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { " 7", 1.0f } } },
        { "Howl", "Howl", K::toggle, 0.0f, "off", { { 1.0f, "on" } }, { { "false", 0.0f } } },
        { "Wet", "Wet", K::continuous, 0.5f, "0.0 dB", { { 1.0f, "12.0 dB" }, { 0.25f, "-12.0 dB" }, { 0.75f, "8.0 dB" }, { 0.0f, "-inf" } }, { { "-6", 0.35397f }, { "6", 0.66588f }, { "100", 1.0f }, { "-inf", 0.0f } } },
        { "Dry", "Dry", K::continuous, 0.5f, "0.0 dB", { { 1.0f, "12.0 dB" }, { 0.0f, "-inf" } }, { { "0", 0.5f } } },
        { "Bypass", "Bypass", K::toggle, 1.0f, "on", { { 0.0f, "off" } }, { { "off", 0.0f } } },
        { "Pitch", "Pitch", K::choice, 0.5f, "Normal", { { 0.0f, "Low" }, { 1.0f, "High" }, { 0.24f, "Low" }, { 0.26f, "Normal" }, { 0.75f, "High" }, { 0.25f, "Low" } }, { { "normal", 0.0f }, { "High", 1.0f }, { "Normal", 0.5f } } },
    };

    return table;
}
} // namespace quelvo::test
