/*
 * Builds what a float parameter needs from a style code: a mapping between the 0..1 position and
 * the plain value, a text for that value, and a parser for typed text. Three switches over the
 * same codes pick these parts, so a change to one style usually has to be made in all three to
 * keep shown and typed values in agreement. The texts and parsers work on the plain value, after
 * the range has mapped it. Nothing here keeps state between calls; the logarithmic and linear
 * helpers further down are plain arithmetic.
 */
#include "foundation/ParameterStyle.h"
#include "foundation/SafeXml.h"

namespace wexel
{
namespace
{
using Range = juce::NormalisableRange<float>;
using Remap = Range::ValueRemapFunction;

// A truncated value written as a decimal integer; the callers pass plain values that their
// range has already limited, so the conversion stays inside int.
juce::String whole (float x)
{
    // The cast drops the fraction towards zero, so 45.6 gives 45 and -45.6 gives -45.
    return juce::String ((int) x);
}

float linearFrom (float s, float e, float p) { return s + (e - s) * p; }
float linearTo (float s, float e, float v) { return (v - s) / (e - s); }
float identity (float, float, float v) { return v; }

// Equal steps of p multiply the value by equal factors: from 20 to 20000, p = 0.5 gives about
// 632.5. Both bounds must be above 0, as their logarithms are taken.
float logFrom (float s, float e, float p)
{
    return std::exp (std::log (s) + (std::log (e) - std::log (s)) * p);
}

float logTo (float s, float e, float v) { return logToProportion (v, s, e); }

// Below 1 the gain follows the square of the position, so the lower half of a range that
// reaches above unity is spent on 0..1 and the rest rises linearly to the top.
float squareRootLawFrom (float s, float e, float p)
{
    // From unity upwards there is no 0..1 part to spend the lower half on, so the range is purely
    // logarithmic.
    if (s >= 1.0f)
        return logFrom (s, e, p);

    if (e <= 1.0f)
    {
        const auto x = s + (e - s) * p;
        return x * x;
    }

    // The bound s is interpolated before squaring. With s = 0 and e = 2, p = 0.25 gives x = 0.5
    // and a gain of 0.25. At p = 0.5 this branch and the linear one both give 1, so the curve has
    // no jump.
    if (p <= 0.5f)
    {
        const auto x = s + (1.0f - s) * 2.0f * p;
        return x * x;
    }

    return 1.0f + (e - 1.0f) * 2.0f * (p - 0.5f);
}

// Inverts squareRootLawFrom and has to pick its branches by the same tests on s and e. With s = 0
// and e = 2, a gain of 0.25 returns to 0.5 x 0.5 = 0.25, and 1.5 returns to 0.5 + 0.5 x 0.5 =
// 0.75.
float squareRootLawTo (float s, float e, float v)
{
    if (s >= 1.0f)
        return logToProportion (v, s, e);

    if (e > 1.0f)
    {
        if (v <= 1.0f)
            return (std::sqrt (v) - s) * 0.5f / (1.0f - s);

        return 0.5f + 0.5f * (v - 1.0f) / (e - 1.0f);
    }

    return (std::sqrt (v) - s) / (e - s);
}

// No interval is set, so it stays 0 and the range is continuous.
Range makeRange (float s, float e, Remap from, Remap to)
{
    return Range (s, e, std::move (from), std::move (to));
}

// Adapts a text function that needs the plain value alone; the normalised value and the maximum
// length are ignored, so these texts are never cut.
FloatTextFunction plainText (juce::String (*text) (float))
{
    return [text] (float v, float, int)
    { return text (v); };
}
} // namespace

//==============================================================================
juce::NormalisableRange<float> makeStyleRange (ParameterStyle style, float min, float max)
{
    switch (style)
    {
        case ParameterStyle::percent:
        case ParameterStyle::bipolarPercent:
        case ParameterStyle::width:
            return makeRange (0.0f, 1.0f, identity, identity);

        case ParameterStyle::gainWithInfinity:
            return makeRange (min, max, squareRootLawFrom, squareRootLawTo);

        case ParameterStyle::gain:
        case ParameterStyle::frequency:
            return makeRange (min, max, logFrom, logTo);

        // Half the travel covers a sixteenth of the span: from 0 to 16000, p = 0.5 gives 1000.
        // Unlike the logarithmic law this one accepts a min of 0. The inverse needs v at or above
        // s, because a fractional power of a negative number is NaN.
        case ParameterStyle::frequencyQuartic:
            return makeRange (
                min, max, [] (float s, float e, float p)
                { return s + (e - s) * (p * p * p * p); },
                [] (float s, float e, float v)
                { return std::pow ((v - s) / (e - s), 0.25f); });

        case ParameterStyle::linearSigned:
            return makeRange (min, max, linearFrom, linearTo);

        case ParameterStyle::squareLaw:
            return makeRange (
                min, max, [] (float s, float e, float p)
                { return s + (e - s) * (p * p); },
                [] (float s, float e, float v)
                { return std::pow ((v - s) / (e - s), 0.5f); });

        // The mapping has its bounds built in: p = 0.25 gives -50, and (-50 + 100) x 0.005 gives
        // 0.25 again.
        case ParameterStyle::pan:
        case ParameterStyle::offOrSigned:
            return makeRange (
                -100.0f, 100.0f, [] (float, float, float p)
                { return p * 200.0f - 100.0f; },
                [] (float, float, float v)
                { return (v + 100.0f) * 0.005f; });

        case ParameterStyle::offOrSignedNegative:
            // An identity mapping would pin every value of this range at 0, so it spans the
            // range linearly instead.
            return makeRange (-200.0f, 0.0f, linearFrom, linearTo);
    }

    return Range (min, max);
}

FloatTextFunction makeStyleTextFunction (ParameterStyle style)
{
    switch (style)
    {
        case ParameterStyle::percent:
            return plainText (percentText);
        case ParameterStyle::bipolarPercent:
            return plainText (bipolarPercentText);
        case ParameterStyle::gainWithInfinity:
            return plainText (gainTextWithInf);
        case ParameterStyle::gain:
            return plainText (gainText);
        case ParameterStyle::frequency:
        case ParameterStyle::frequencyQuartic:
            return plainText (frequencyText);
        case ParameterStyle::linearSigned:
            return plainText (signedText);
        case ParameterStyle::squareLaw:
            return [] (float v, float, int)
            { return juce::String (v, 1); };
        case ParameterStyle::pan:
            return plainText (panText);
        case ParameterStyle::width:
            return plainText (widthText);
        case ParameterStyle::offOrSigned:
        case ParameterStyle::offOrSignedNegative:
            return plainText (offOrSignedText);
    }

    // Calling an empty std::function throws, so a caller that may pass an unknown code has to test
    // the result first.
    return {};
}

FloatParseFunction makeStyleParseFunction (ParameterStyle style)
{
    switch (style)
    {
        case ParameterStyle::percent:
        case ParameterStyle::width:
            return percentFromText;
        case ParameterStyle::bipolarPercent:
            return bipolarPercentFromText;
        case ParameterStyle::gainWithInfinity:
        case ParameterStyle::gain:
            return gainFromText;
        case ParameterStyle::frequency:
        case ParameterStyle::frequencyQuartic:
            return frequencyFromText;
        case ParameterStyle::linearSigned:
        case ParameterStyle::squareLaw:
            return textFloatValue;
        case ParameterStyle::pan:
            return panFromText;
        case ParameterStyle::offOrSigned:
        case ParameterStyle::offOrSignedNegative:
            return numberFromTextNudged;
    }

    return {};
}

int decimalPlacesForInterval (float interval)
{
    int places = 7;

    if (interval != 0.0f)
    {
        if (juce::approximatelyEqual (std::abs (interval - std::floor (interval)), 0.0f))
            return 0;

        // Scales the interval to a whole number of ten-millionths, then drops trailing zeros, one
        // decimal place for each. An interval of 0.01 becomes 100000, loses five zeros and leaves
        // 2 places; 0.25 becomes 2500000 and also leaves 2. The test on places ends the loop even
        // when k is 0.
        auto k = std::abs (juce::roundToInt (interval * std::pow (10.0, places)));

        while (k % 10 == 0 && places > 0)
        {
            --places;
            k /= 10;
        }
    }

    return places;
}

FloatTextFunction makeDefaultTextFunction (const juce::NormalisableRange<float>& range)
{
    const auto places = decimalPlacesForInterval (range.interval);

    // The places are worked out once and captured by value, so the function does not depend on the
    // range staying alive. The cut drops characters without rounding: 0.125 with 7 places and a
    // maximum length of 4 reads "0.12".
    return [places] (float v, float, int maximumLength)
    {
        juce::String text (v, places);
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    };
}

float textFloatValue (const juce::String& text)
{
    // JUCE's own reader overflows on exponents of ten digits or more.
    return (float) wexel::readDoubleValue (text);
}

//==============================================================================
float logToProportion (float v, float start, float end)
{
    // Written as a negated test so that NaN also gives 0. Above 0 the result is not limited: 10 on
    // a scale from 20 to 20000 gives about -0.1.
    if (! (v > 0.0f))
        return 0.0f;

    return (std::log (v) - std::log (start)) / (std::log (end) - std::log (start));
}

double logToProportion (double v, double start, double end)
{
    if (! (v > 0.0))
        return 0.0;

    return (std::log (v) - std::log (start)) / (std::log (end) - std::log (start));
}

float proportionToLog (float proportion, float start, float end)
{
    return std::exp (std::log (start) + (std::log (end) - std::log (start)) * proportion);
}

double proportionToLog (double proportion, double start, double end)
{
    return std::exp (std::log (start) + (std::log (end) - std::log (start)) * proportion);
}

float interpolate (float start, float end, float proportion) { return start + (end - start) * proportion; }
double interpolate (double start, double end, double proportion) { return start + (end - start) * proportion; }

// Values outside the input span extrapolate: with 0..10 onto 100..200, 5 gives 150 and 15 gives
// 250. The input bounds must differ, since their distance is the divisor.
float remap (float v, float inStart, float inEnd, float outStart, float outEnd)
{
    return outStart + (outEnd - outStart) / (inEnd - inStart) * (v - inStart);
}

double remap (double v, double inStart, double inEnd, double outStart, double outEnd)
{
    return outStart + (outEnd - outStart) / (inEnd - inStart) * (v - inStart);
}

//==============================================================================
juce::String percentText (float v)
{
    return whole (v * 100.0f) + "%";
}

juce::String bipolarPercentText (float v)
{
    if (v > 0.5f)
        return "+" + whole ((v - 0.5f) * 2.0f * 100.0f) + "%";

    // The magnitude is computed as a positive number and the sign added as text: 0.25 gives (1 -
    // 0.5) x 100, shown as "-50%".
    if (v < 0.5f)
        return "-" + whole ((1.0f - 2.0f * v) * 100.0f) + "%";

    return "off";
}

juce::String gainText (float v)
{
    // Zero, negative and NaN gains skip the logarithm and take the floor directly; a tiny gain
    // such as 0.000001, at -120 dB, is raised to it.
    const auto dB = v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f;
    return juce::String (dB, 1) + " dB";
}

juce::String gainTextWithInf (float v)
{
    return v == 0.0f ? juce::String ("-inf") : gainText (v);
}

juce::String frequencyText (float v)
{
    if (v > 999.0f)
        return juce::String (v / 1000.0f, 1) + "kHz";

    // Compared in double: the float nearest 0.1 lies slightly above 0.1, so it falls through to
    // the two-decimal form.
    if ((double) v < 0.1)
        return juce::String (v, 3) + "Hz";

    if (v < 20.0f)
        return juce::String (v, 2) + "Hz";

    return whole (v) + "Hz";
}

juce::String signedText (float v)
{
    return (v > 0.0f ? "+" : "") + juce::String (v, 1);
}

juce::String panText (float v)
{
    if (v > 0.0f)
        return whole (v) + "R";

    if (v < 0.0f)
        return whole (-v) + "L";

    return "Center";
}

juce::String widthText (float v)
{
    if (v == 0.0f)
        return "mono";

    if (v == 0.5f)
        return "off";

    if (v == 1.0f)
        return "wide";

    return whole (v * 100.0f) + "%";
}

juce::String offOrSignedText (float v)
{
    // Values within 0.001 of zero read "off". A negative number brings its own minus sign, so only
    // the positive case adds one.
    if ((double) v > 0.001)
        return "+" + whole (v);

    if ((double) v < -0.001)
        return whole (v);

    return "off";
}

float percentFromText (const juce::String& text)
{
    return textFloatValue (text) / 100.0f;
}

float bipolarPercentFromText (const juce::String& text)
{
    const auto n = textFloatValue (text);

    // Each side of 0.5 spans 100 percent: "+50%" gives 0.75 and "-50%" gives 0.25. A text without
    // a number, such as "off", reads as 0 and lands on the centre.
    if (n > 0.0f)
        return 0.5f + n / 100.0f * 0.5f;

    if (n < 0.0f)
        return 0.5f - (-n) / 100.0f * 0.5f;

    return 0.5f;
}

float gainFromText (const juce::String& text)
{
    const auto dB = textFloatValue (text);
    // Turns decibels into a linear gain, so -20 gives 0.1. At -100 or below the result is exactly
    // 0, matching the floor gainText shows.
    return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

float frequencyFromText (const juce::String& text)
{
    const auto n = textFloatValue (text);
    // A 'k' anywhere in the text scales the number, so "1.5kHz" gives 1500 and "440Hz" stays 440.
    return text.containsChar ('k') ? n * 1000.0f : n;
}

float panFromText (const juce::String& text)
{
    const auto n = textFloatValue (text);
    return text.containsChar ('L') ? -n : n;
}

float numberFromTextNudged (const juce::String& text)
{
    const auto n = textFloatValue (text);

    // Moves the number slightly away from zero because offOrSignedText truncates: 30 becomes
    // 30.0001, so a small rounding loss in the trip through the 0..1 position does not show as 29.
    // Zero stays exact and keeps reading "off".
    if (n > 0.0f)
        return n + 0.0001f;

    if (n < 0.0f)
        return n - 0.0001f;

    return 0.0f;
}
} // namespace wexel
