#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

/** The range mapping, value text and text parser of a style-built float parameter.

    The codes are fixed numbers that presets and other library users rely on; a code outside
    them gives a plain linear range from min to max with the range form's default text.
*/
enum class ParameterStyle : int
{
    percent = 0, // 0..1, "50%"
    bipolarPercent = 1, // 0..1 around 0.5, "+50%", "off", "-50%"
    gainWithInfinity = 2, // min..max on the square-root law, dB text with "-inf" at 0
    gain = 3, // min..max logarithmic, dB text floored at -100 dB
    frequency = 4, // min..max logarithmic, "440Hz", "1.5kHz"
    frequencyQuartic = 5, // min..max on a fourth-power law, frequency text
    linearSigned = 6, // min..max linear, "+1.5"
    squareLaw = 7, // min..max on a square law, one decimal place
    pan = 8, // -100..100, "30L", "Center", "30R"
    width = 9, // 0..1, "mono", "off", "wide" or a percentage
    offOrSigned = 10, // -100..100, whole numbers with "off" around 0
    offOrSignedNegative = 11 // -200..0, whole numbers with "off" at 0
};

namespace wexel
{
/** Value text of a float parameter: (plain value, normalised value, maximum length). */
using FloatTextFunction = std::function<juce::String (float, float, int)>;

/** Text parser of a float parameter, giving a plain value. */
using FloatParseFunction = std::function<float (const juce::String&)>;

/** The range a style gives for min and max; codes 0, 1, 8, 9, 10 and 11 have fixed bounds. */
juce::NormalisableRange<float> makeStyleRange (ParameterStyle style, float min, float max);

/** The value text a style installs; empty for a code outside the known ones. */
FloatTextFunction makeStyleTextFunction (ParameterStyle style);

/** The text parser a style installs; empty for a code outside the known ones. */
FloatParseFunction makeStyleParseFunction (ParameterStyle style);

/** The text of a parameter built from a range alone: the plain value with as many decimal
    places as the range's interval needs (7 for a continuous range), cut to the maximum length
    when that is above 0. */
FloatTextFunction makeDefaultTextFunction (const juce::NormalisableRange<float>& range);

/** Decimal places the default text shows for a range interval. */
int decimalPlacesForInterval (float interval);

/** The leading number of a text, 0 when there is none. */
float textFloatValue (const juce::String& text);

//==============================================================================
/** Where v lies between start and end on a logarithmic scale; 0 for v of 0 or less. */
float logToProportion (float v, float start, float end);
double logToProportion (double v, double start, double end);

/** The inverse of logToProportion. */
float proportionToLog (float proportion, float start, float end);
double proportionToLog (double proportion, double start, double end);

/** start + (end - start) x proportion. */
float interpolate (float start, float end, float proportion);
double interpolate (double start, double end, double proportion);

/** Maps v linearly from inStart..inEnd onto outStart..outEnd. */
float remap (float v, float inStart, float inEnd, float outStart, float outEnd);
double remap (double v, double inStart, double inEnd, double outStart, double outEnd);

//==============================================================================
// The style texts and parsers. Every one works in single precision on the plain value.
juce::String percentText (float v);
juce::String bipolarPercentText (float v);
juce::String gainText (float v);
juce::String gainTextWithInf (float v);
juce::String frequencyText (float v);
juce::String signedText (float v);
juce::String panText (float v);
juce::String widthText (float v);
juce::String offOrSignedText (float v);

float percentFromText (const juce::String& text);
float bipolarPercentFromText (const juce::String& text);
float gainFromText (const juce::String& text);
float frequencyFromText (const juce::String& text);
float panFromText (const juce::String& text);
float numberFromTextNudged (const juce::String& text);
} // namespace wexel
