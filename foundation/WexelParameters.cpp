#include "foundation/WexelParameters.h"

namespace wexel
{
namespace
{
// The host sees the display name without its spaces as the ID.
juce::ParameterID idFromName (const juce::ParameterID& nameAndVersion)
{
    return { nameAndVersion.getParamID().removeCharacters (" "), nameAndVersion.getVersionHint() };
}

// A host may hand over any float; NaN would otherwise flow through the range's mappings
// into an integer conversion.
float clampNormalised (float v)
{
    return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
}

// The leading decimal integer of a text, as the C library's atol reads it, tested for
// being non-zero without ever overflowing.
bool leadingIntegerIsNonZero (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    if (*p == '+' || *p == '-')
        ++p;

    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;

    return false;
}

using Range = juce::NormalisableRange<float>;

// The host's 0..1 value of a stored plain value, and the plain value of a host value.
float normalise (const Range& range, float plain)
{
    return range.convertTo0to1 (range.snapToLegalValue (plain));
}

float denormalise (const Range& range, float normalised)
{
    return range.snapToLegalValue (range.convertFrom0to1 (clampNormalised (normalised)));
}

// A non-finite host value keeps the stored one; any other is limited to the range.
void storeHostValue (std::atomic<float>& value, const Range& range, float newValue)
{
    if (std::isfinite (newValue))
        value.exchange (denormalise (range, newValue));
}

Range makeChoiceRange (int numChoices)
{
    juce::NormalisableRange<float> range { 0.0f, (float) numChoices - 1.0f,
                                           [] (float, float end, float v)
                                           { return juce::jlimit (0.0f, end, v * end); },
                                           [] (float, float end, float v)
                                           { return juce::jlimit (0.0f, 1.0f, v / end); },
                                           [] (float start, float end, float v)
                                           { return (float) juce::roundToInt (juce::jlimit (start, end, v)); } };
    range.interval = 1.0f;
    return range;
}
} // namespace

//==============================================================================
WexelParameterFloat::WexelParameterFloat (const juce::ParameterID& nameAndVersion, float normalisedDefault, ParameterChangeFunction changeFunction,
                                          ParameterStyle style, float min, float max)
    : juce::RangedAudioParameter (idFromName (nameAndVersion), nameAndVersion.getParamID())
    , range (makeStyleRange (style, min, max))
    , textFunction (makeStyleTextFunction (style))
    , parseFunction (makeStyleParseFunction (style))
    , onChange (std::move (changeFunction))
{
    initialise (normalisedDefault);
}

WexelParameterFloat::WexelParameterFloat (const juce::ParameterID& nameAndVersion, float normalisedDefault, juce::NormalisableRange<float> rangeToUse,
                                          FloatTextFunction text, FloatParseFunction parse, ParameterChangeFunction changeFunction)
    : juce::RangedAudioParameter (idFromName (nameAndVersion), nameAndVersion.getParamID())
    , range (std::move (rangeToUse))
    , textFunction (std::move (text))
    , parseFunction (std::move (parse))
    , onChange (std::move (changeFunction))
{
    initialise (normalisedDefault);
}

WexelParameterFloat::~WexelParameterFloat() = default;

void WexelParameterFloat::initialise (float normalisedDefault)
{
    // A code outside the known styles installs neither, so it behaves like the range form.
    if (textFunction == nullptr)
        textFunction = makeDefaultTextFunction (range);

    if (parseFunction == nullptr)
        parseFunction = textFloatValue;

    defaultValue = denormalise (range, normalisedDefault);
    value = defaultValue;

    if (onChange != nullptr)
        onChange (getName (50), normalise (range, value.load()));

    setValue (normalisedDefault);
}

float WexelParameterFloat::getValue() const
{
    return normalise (range, value.load());
}

void WexelParameterFloat::setValue (float newValue)
{
    storeHostValue (value, range, newValue);

    if (onChange != nullptr)
        onChange (getName (50), getValue());
}

float WexelParameterFloat::getDefaultValue() const
{
    return normalise (range, defaultValue);
}

int WexelParameterFloat::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String WexelParameterFloat::getText (float normalisedValue, int maximumLength) const
{
    return textFunction (denormalise (range, normalisedValue), normalisedValue, maximumLength);
}

float WexelParameterFloat::getValueForText (const juce::String& text) const
{
    const auto plain = parseFunction (text);

    // "nan" parses as a number; it must not reach the host as a parameter value.
    if (std::isnan (plain))
        return getValue();

    return normalise (range, plain);
}

//==============================================================================
WexelParameterChoice::WexelParameterChoice (const juce::ParameterID& nameAndVersion, float normalisedDefault, ParameterChangeFunction changeFunction,
                                            const juce::StringArray& choicesToUse)
    : juce::RangedAudioParameter (idFromName (nameAndVersion), nameAndVersion.getParamID())
    , choices (choicesToUse)
    , range (makeChoiceRange (choicesToUse.size()))
    , textFunction ([this] (int index, int)
                    { return choices[index]; })
    , parseFunction ([this] (const juce::String& text)
                     { return choices.indexOf (text); })
    , onChange (std::move (changeFunction))
{
    defaultValue = denormalise (range, normalisedDefault);
    value = defaultValue;
}

WexelParameterChoice::~WexelParameterChoice() = default;

float WexelParameterChoice::getValue() const
{
    return normalise (range, value.load());
}

void WexelParameterChoice::setValue (float newValue)
{
    storeHostValue (value, range, newValue);

    if (onChange != nullptr)
        onChange (getName (50), getValue());
}

float WexelParameterChoice::getDefaultValue() const
{
    return normalise (range, defaultValue);
}

juce::String WexelParameterChoice::getText (float normalisedValue, int maximumLength) const
{
    return textFunction ((int) denormalise (range, normalisedValue), maximumLength);
}

float WexelParameterChoice::getValueForText (const juce::String& text) const
{
    return normalise (range, (float) parseFunction (text));
}

//==============================================================================
WexelParameterBool::WexelParameterBool (const juce::ParameterID& nameAndVersion, bool defaultOn, ParameterChangeFunction changeFunction,
                                        const juce::StringArray& labels)
    : juce::RangedAudioParameter (idFromName (nameAndVersion), nameAndVersion.getParamID())
    , onChange (std::move (changeFunction))
{
    value = defaultOn ? 1.0f : 0.0f;
    defaultValue = value.load();

    const auto offLabel = labels[0];
    const auto onLabel = labels[1];

    for (auto* word : { "on", "yes", "true", "enable", "enabled" })
        onWords.add (juce::translate (word));

    for (auto* word : { "off", "no", "false", "disable", "disabled" })
        offWords.add (juce::translate (word));

    onWords.add (onLabel);
    offWords.add (offLabel);

    textFunction = [offLabel, onLabel] (bool state, int)
    { return state ? onLabel : offLabel; };

    // The labels take part as they stand, but the text is lowered first, so a label with a
    // capital letter only ever matches through the built-in words.
    parseFunction = [this] (const juce::String& text)
    {
        const auto lowered = text.toLowerCase();

        if (onWords.contains (lowered, false))
            return true;

        if (offWords.contains (lowered, false))
            return false;

        return leadingIntegerIsNonZero (text);
    };
}

WexelParameterBool::~WexelParameterBool() = default;

void WexelParameterBool::setValue (float newValue)
{
    // A host value between 0 and 1 is kept as it is; outside it is limited.
    if (std::isfinite (newValue))
        value.exchange (juce::jlimit (0.0f, 1.0f, newValue));

    if (onChange != nullptr)
        onChange (getName (50), getValue());
}

juce::String WexelParameterBool::getText (float normalisedValue, int maximumLength) const
{
    return textFunction (normalisedValue >= 0.5f, maximumLength);
}

float WexelParameterBool::getValueForText (const juce::String& text) const
{
    return parseFunction (text) ? 1.0f : 0.0f;
}
} // namespace wexel
