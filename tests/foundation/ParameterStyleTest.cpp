/*
 * Checks what each ParameterStyle code does to a value: the text shown for a plain value, the
 * plain value read from a text, and the law between a host position in 0..1 and the plain value.
 * The earlier tests call the factories for the text function, the parser and the range directly,
 * while others go through a WexelParameterFloat and so exercise the same conversions by way of
 * getText, getValueForText and setValue. Most tests walk a table of cases and print the style's
 * number on failure. No state passes from one test to another.
 */
#include "foundation/WexelParameters.h"

namespace
{
using Style = ParameterStyle;

// The default is a position in 0..1, not a plain value: 0.3 with bounds 0 and 10 starts the
// parameter at plain 3. It comes last here but second in the constructor, so the arguments are
// reordered. The null callback means that changes are reported to nobody.
std::unique_ptr<wexel::WexelParameterFloat> makeParameter (Style style, float min, float max, float normalisedDefault = 0.0f)
{
    return std::make_unique<wexel::WexelParameterFloat> (juce::ParameterID { "Test Value", 1 }, normalisedDefault, nullptr, style, min, max);
}

TEST (ParameterStyle, TextsOfPlainValues)
{
    struct Case
    {
        Style style;
        float plain;
        const char* text;
    };

    // Rounding differs by style. Percent, pan and the signed styles drop the fraction, yet the
    // side or sign still comes from the full value, so pan 0.5 gives "0R" and 0.5 gives "+0".
    // Decibels and linearSigned round to one decimal: gain 0.25 is -12.04 dB and shows "-12.0 dB".
    // Frequencies gain decimals as they shrink, from none at 20 to two at 12.5 and three at 0.05.
    const Case cases[] = {
        { Style::percent, 0.5f, "50%" },
        { Style::percent, 0.999f, "99%" }, // truncated
        { Style::percent, 0.29f, "29%" }, // exact only in single precision
        { Style::percent, 1.0f, "100%" },
        { Style::bipolarPercent, 0.75f, "+50%" },
        { Style::bipolarPercent, 0.25f, "-50%" },
        { Style::bipolarPercent, 0.5f, "off" },
        { Style::bipolarPercent, 0.0f, "-100%" },
        { Style::gainWithInfinity, 0.0f, "-inf" },
        { Style::gainWithInfinity, 1.0f, "0.0 dB" },
        { Style::gainWithInfinity, 2.0f, "6.0 dB" },
        { Style::gainWithInfinity, 0.25f, "-12.0 dB" },
        { Style::gainWithInfinity, 1.0e-6f, "-100.0 dB" }, // the floor, not -120
        { Style::gain, 0.0f, "-100.0 dB" }, // never "-inf"
        { Style::gain, 0.5f, "-6.0 dB" },
        { Style::frequency, 1500.0f, "1.5kHz" },
        { Style::frequency, 440.0f, "440Hz" },
        { Style::frequency, 999.0f, "999Hz" },
        { Style::frequency, 20.0f, "20Hz" },
        { Style::frequency, 12.5f, "12.50Hz" },
        { Style::frequency, 0.1f, "0.10Hz" },
        { Style::frequency, 0.05f, "0.050Hz" },
        { Style::frequencyQuartic, 2500.0f, "2.5kHz" },
        { Style::linearSigned, 1.5f, "+1.5" },
        { Style::linearSigned, -2.26f, "-2.3" },
        { Style::linearSigned, 0.0f, "0.0" },
        { Style::squareLaw, 0.37f, "0.4" },
        { Style::squareLaw, 3.0f, "3.0" },
        { Style::pan, 30.0f, "30R" },
        { Style::pan, -30.0f, "30L" },
        { Style::pan, 0.0f, "Center" },
        { Style::pan, 0.5f, "0R" },
        { Style::width, 0.0f, "mono" },
        { Style::width, 0.5f, "off" },
        { Style::width, 1.0f, "wide" },
        { Style::width, 0.25f, "25%" },
        { Style::offOrSigned, 0.0005f, "off" },
        { Style::offOrSigned, -0.0005f, "off" },
        { Style::offOrSigned, 0.5f, "+0" },
        { Style::offOrSigned, -7.9f, "-7" },
        { Style::offOrSigned, 50.0f, "+50" },
        { Style::offOrSignedNegative, -150.0f, "-150" },
        { Style::offOrSignedNegative, 0.0f, "off" },
    };

    for (const auto& c : cases)
    {
        const auto text = wexel::makeStyleTextFunction (c.style);
        // ASSERT rather than EXPECT, so that an empty function ends the test before the next line
        // calls it.
        ASSERT_TRUE (text != nullptr);
        // The position is passed as 0 for each case, so the text has to come from the plain value
        // alone. The length of 3 is shorter than texts such as "-100.0 dB", which shows that these
        // styles do not cut to it.
        EXPECT_EQ (text (c.plain, 0.0f, 3), juce::String (c.text)) << "style " << (int) c.style << " at " << c.plain;
    }
}

TEST (ParameterStyle, ParsersGivePlainValues)
{
    struct Case
    {
        Style style;
        const char* text;
        float plain;
    };

    // Bipolar percent maps -100..100 onto 0..1, so "-50" gives (-50 + 100) / 200 = 0.25. Decibels
    // become a factor, "-6" giving 10^(-6/20) = 0.501187, but -100 reads as exactly 0 for
    // gainWithInfinity. The signed styles move a nonzero number 0.0001 away from zero: 5 becomes
    // 5.0001, which still shows as "+5" when the text function drops the fraction.
    const Case cases[] = {
        { Style::percent, "25", 0.25f },
        { Style::percent, "25%", 0.25f },
        { Style::percent, "abc", 0.0f },
        { Style::bipolarPercent, "-50", 0.25f },
        { Style::bipolarPercent, "+50%", 0.75f },
        { Style::bipolarPercent, "off", 0.5f },
        { Style::gainWithInfinity, "-6", 0.501187f },
        { Style::gainWithInfinity, "6 dB", 1.995262f },
        { Style::gainWithInfinity, "-100", 0.0f },
        { Style::gainWithInfinity, "-inf", 0.0f },
        { Style::gain, "0", 1.0f },
        { Style::frequency, "2k", 2000.0f },
        { Style::frequency, "2K", 2.0f }, // only a lower-case k means kilo
        { Style::frequency, "1.5kHz", 1500.0f },
        { Style::frequencyQuartic, "440Hz", 440.0f },
        { Style::linearSigned, "+1.5", 1.5f },
        { Style::squareLaw, "x", 0.0f },
        { Style::pan, "30L", -30.0f },
        { Style::pan, "30R", 30.0f },
        { Style::pan, "30l", 30.0f },
        { Style::width, "25", 0.25f },
        { Style::offOrSigned, "0", 0.0f },
        { Style::offOrSigned, "5", 5.0001f },
        { Style::offOrSignedNegative, "-5", -5.0001f },
    };

    for (const auto& c : cases)
    {
        const auto parse = wexel::makeStyleParseFunction (c.style);
        ASSERT_TRUE (parse != nullptr);
        // The tolerance is relative above 1 and absolute below it: 2000 may be off by 0.002, 0.25
        // by 0.000001.
        EXPECT_NEAR (parse (c.text), c.plain, 1.0e-6f * juce::jmax (1.0f, std::abs (c.plain))) << "style " << (int) c.style << " text " << c.text;
    }
}

TEST (ParameterStyle, RangesMapPositionsByTheirLaws)
{
    struct Case
    {
        Style style;
        float min, max;
        float position, plain;
    };

    // Where 1 lies between the bounds, gainWithInfinity puts it at position 0.5. With bounds 0 and
    // 2, position 0.25 is halfway up the lower part and gives 0.5 squared, 0.25. With 0 and 4,
    // position 0.75 is halfway up the upper part and gives 1 + 0.5 * 3 = 2.5. The logarithmic
    // styles meet at the geometric mean, sqrt(20 * 20000) = 632.4555, and the quartic one gives 16
    // * 0.5^4 = 1.
    const Case cases[] = {
        { Style::percent, 5.0f, 9.0f, 0.3f, 0.3f }, // fixed bounds whatever min and max say
        { Style::bipolarPercent, 0.0f, 1.0f, 0.8f, 0.8f },
        { Style::gainWithInfinity, 0.0f, 2.0f, 0.25f, 0.25f }, // square law below unity
        { Style::gainWithInfinity, 0.0f, 2.0f, 0.5f, 1.0f },
        { Style::gainWithInfinity, 0.0f, 2.0f, 1.0f, 2.0f },
        { Style::gainWithInfinity, 0.0f, 4.0f, 0.75f, 2.5f }, // linear above unity
        { Style::gainWithInfinity, 0.0f, 1.0f, 0.5f, 0.25f },
        { Style::gainWithInfinity, 0.5f, 1.0f, 0.5f, 0.5625f },
        { Style::gainWithInfinity, 0.5f, 3.0f, 0.25f, 0.5625f },
        { Style::gainWithInfinity, 2.0f, 8.0f, 0.5f, 4.0f }, // logarithmic from 1 up
        { Style::gain, 0.01f, 1.0f, 0.5f, 0.1f },
        { Style::frequency, 20.0f, 20000.0f, 0.5f, 632.4555f },
        { Style::frequencyQuartic, 0.0f, 16.0f, 0.5f, 1.0f },
        { Style::linearSigned, -10.0f, 10.0f, 0.25f, -5.0f },
        { Style::squareLaw, 0.0f, 4.0f, 0.5f, 1.0f },
        { Style::pan, 0.0f, 1.0f, 0.65f, 30.0f },
        { Style::width, 0.0f, 1.0f, 0.25f, 0.25f },
        { Style::offOrSigned, 0.0f, 1.0f, 0.25f, -50.0f },
        { Style::offOrSignedNegative, 0.0f, 1.0f, 0.25f, -150.0f },
        { (Style) 12, 0.0f, 10.0f, 0.3f, 3.0f }, // an unknown code: plain linear
    };

    for (const auto& c : cases)
    {
        auto p = makeParameter (c.style, c.min, c.max);
        // Goes in as a position, is stored as a plain value and comes back as a position, so both
        // directions of the range are checked in one pass.
        p->setValue (c.position);
        const auto tolerance = 1.0e-5f * juce::jmax (1.0f, std::abs (c.plain));
        EXPECT_NEAR (p->value.load(), c.plain, tolerance) << "style " << (int) c.style << " at " << c.position;
        EXPECT_NEAR (p->getValue(), c.position, 1.0e-5f) << "style " << (int) c.style;
    }
}

TEST (ParameterStyle, EveryMappingInvertsOverTheWholeRange)
{
    // The bounds 0 and 0 are deliberate: a range of no width could not be inverted, so these rows
    // pass only if the style brings its own bounds.
    const std::tuple<Style, float, float> ranges[] = {
        { Style::percent, 0, 1 },
        { Style::bipolarPercent, 0, 1 },
        { Style::gainWithInfinity, 0, 1 },
        { Style::gainWithInfinity, 0, 4 },
        { Style::gainWithInfinity, 1, 16 },
        { Style::gain, 0.001f, 2 },
        { Style::frequency, 20, 20000 },
        { Style::frequencyQuartic, 20, 20000 },
        { Style::linearSigned, -24, 24 },
        { Style::squareLaw, 0, 10 },
        { Style::pan, 0, 0 },
        { Style::width, 0, 0 },
        { Style::offOrSigned, 0, 0 },
        { Style::offOrSignedNegative, 0, 0 },
    };

    for (const auto& [style, min, max] : ranges)
    {
        const auto range = wexel::makeStyleRange (style, min, max);
        // With no interval there are no steps to snap to. A nonzero one could pull neighbouring
        // positions onto the same plain value and break the round trip below.
        EXPECT_EQ (range.interval, 0.0f);

        for (int k = 0; k <= 64; ++k)
        {
            // Sixty-fourths are exact in a float, and the 65 positions include both ends as well
            // as 0.5, where the gain law changes from one piece to the other.
            const auto position = (float) k / 64.0f;
            const auto plain = range.snapToLegalValue (range.convertFrom0to1 (position));
            EXPECT_NEAR (range.convertTo0to1 (plain), position, 2.0e-5f) << "style " << (int) style << " at " << position;
        }
    }
}

TEST (ParameterStyle, RangeFormDefaultTextShowsTheIntervalsDecimals)
{
    struct Case
    {
        float interval;
        int places;
        float plain;
        int maximumLength;
        const char* text;
    };

    // The places are the decimals needed to write the interval: 0.25 needs two, 2.5 needs one, and
    // an interval of 0 gets seven. A maximum length of 0 means no limit. Otherwise the finished
    // text is cut, so 1.2345 snaps to "1.23" and a length of 3 leaves "1.2".
    const Case cases[] = {
        { 0.01f, 2, 1.2345f, 0, "1.23" },
        { 0.01f, 2, 1.2345f, 3, "1.2" },
        { 1.0f, 0, 7.0f, 0, "7" },
        { 0.5f, 1, 2.5f, 0, "2.5" },
        { 0.25f, 2, 2.25f, 0, "2.25" },
        { 2.5f, 1, 5.0f, 0, "5.0" },
        { 0.0f, 7, 3.0f, 0, "3.0000000" },
        { 0.0f, 7, 0.1234567f, 4, "0.12" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (wexel::decimalPlacesForInterval (c.interval), c.places) << c.interval;

        // The two empty functions, for text and for parsing, select the default conversions under
        // test.
        wexel::WexelParameterFloat p ({ "Ranged", 1 }, 0.0f, juce::NormalisableRange<float> (0.0f, 10.0f, c.interval), {}, {}, nullptr);
        const auto position = p.range.convertTo0to1 (c.plain);
        EXPECT_EQ (p.getText (position, c.maximumLength), juce::String (c.text)) << c.interval;
    }

    // An empty parser reads the text's leading number, snapped to the interval.
    wexel::WexelParameterFloat p ({ "Ranged", 1 }, 0.0f, juce::NormalisableRange<float> (0.0f, 10.0f, 0.5f), {}, {}, nullptr);
    // 2.7 snaps to 2.5 in steps of 0.5, and 2.5 of 10 is position 0.25.
    EXPECT_FLOAT_EQ (p.getValueForText ("2.7 units"), 0.25f);
    EXPECT_FLOAT_EQ (p.getValueForText ("junk"), 0.0f);
}

TEST (ParameterStyle, UnknownCodeShowsThePlainValue)
{
    // Position 0.3 on the linear range 0..10 is plain 3, written with the seven decimals of a
    // range without an interval.
    auto p = makeParameter ((Style) 40, 0.0f, 10.0f, 0.3f);
    EXPECT_EQ (p->getText (0.3f, 0), "3.0000000");
    EXPECT_FLOAT_EQ (p->getValueForText ("5"), 0.5f);
}

TEST (ParameterStyle, MappingHelpers)
{
    // Zero and negative values have no logarithm, so they give position 0 instead of an infinity
    // or NaN.
    EXPECT_EQ (wexel::logToProportion (0.0f, 20.0f, 20000.0f), 0.0f);
    EXPECT_EQ (wexel::logToProportion (-1.0f, 20.0f, 20000.0f), 0.0f);
    EXPECT_NEAR (wexel::logToProportion (632.4555f, 20.0f, 20000.0f), 0.5f, 1.0e-6f);
    // 20 to 20000 spans three decades and 200 lies one decade up, hence 1/3. The double arguments
    // are held to 1.0e-12, which a calculation in float could not meet.
    EXPECT_NEAR (wexel::logToProportion (200.0, 20.0, 20000.0), 1.0 / 3.0, 1.0e-12);
    EXPECT_NEAR (wexel::proportionToLog (1.0f / 3.0f, 20.0f, 20000.0f), 200.0f, 1.0e-3f);
    EXPECT_NEAR (wexel::proportionToLog (0.5, 1.0, 100.0), 10.0, 1.0e-12);
    EXPECT_EQ (wexel::interpolate (2.0f, 6.0f, 0.25f), 3.0f);
    EXPECT_EQ (wexel::interpolate (2.0, 6.0, 0.75), 5.0);
    EXPECT_EQ (wexel::remap (5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 150.0f);
    // The target range may run downwards: -1 is halfway from -2 to 0, and halfway from 0 to -8 is
    // -4.
    EXPECT_EQ (wexel::remap (-1.0, -2.0, 0.0, 0.0, -8.0), -4.0);
}
} // namespace
