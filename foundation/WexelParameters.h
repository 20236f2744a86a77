#pragma once

#include <atomic>
#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>

#include "foundation/ParameterStyle.h"
#include "foundation/ValueRamp.h"

namespace wexel
{
/** Called after every setValue with the parameter's name and its normalised value, on the
    thread that set the value; it must be safe on any thread. */
using ParameterChangeFunction = std::function<void (const juce::String&, float)>;

/** A continuous host parameter with a range, stored as a plain (range-unit) value.

    Its range, value text and parser come either from a ParameterStyle or from an explicit
    range with optional text functions. The ParameterID's text is the display name; the ID the
    host sees is that text without spaces.
*/
class WexelParameterFloat : public juce::RangedAudioParameter
{
public:
    /** Builds the range, text and parser from a style. */
    WexelParameterFloat (const juce::ParameterID& nameAndVersion, float normalisedDefault, ParameterChangeFunction changeFunction,
                         ParameterStyle style, float min, float max);

    /** Uses the range as given; an empty text function shows the plain value with the range's
        decimal places and an empty parser reads the text's leading number. */
    WexelParameterFloat (const juce::ParameterID& nameAndVersion, float normalisedDefault, juce::NormalisableRange<float> range,
                         FloatTextFunction text, FloatParseFunction parse, ParameterChangeFunction changeFunction);

    ~WexelParameterFloat() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return meta; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The value the audio callback retargets the ramp to: the stored plain value. */
    float rampTarget() const noexcept { return value.load(); }

    juce::NormalisableRange<float> range;
    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    FloatTextFunction textFunction;
    FloatParseFunction parseFunction;
    ParameterChangeFunction onChange;
    bool meta = false;
    ValueRamp ramp;

private:
    void initialise (float normalisedDefault);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelParameterFloat)
};

//==============================================================================
/** A host parameter that selects one of a list of texts, stored as the index. */
class WexelParameterChoice : public juce::RangedAudioParameter
{
public:
    using TextFunction = std::function<juce::String (int, int)>;
    using ParseFunction = std::function<int (const juce::String&)>;

    WexelParameterChoice (const juce::ParameterID& nameAndVersion, float normalisedDefault, ParameterChangeFunction changeFunction,
                          const juce::StringArray& choices);

    ~WexelParameterChoice() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return automatable; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The stored index, rounded to a whole choice. */
    int getIndex() const noexcept { return (int) range.snapToLegalValue (value.load()); }

    juce::StringArray choices;
    juce::NormalisableRange<float> range;
    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    TextFunction textFunction;
    ParseFunction parseFunction;
    ParameterChangeFunction onChange;
    bool automatable = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelParameterChoice)
};

//==============================================================================
/** A host switch with an off and an on label; on at a stored value of 0.5 or more.

    Typed text is read as one of the usual on or off words, else as a whole number.
*/
class WexelParameterBool : public juce::RangedAudioParameter
{
public:
    using TextFunction = std::function<juce::String (bool, int)>;
    using ParseFunction = std::function<bool (const juce::String&)>;

    /** labels[0] is the off text, labels[1] the on text. */
    WexelParameterBool (const juce::ParameterID& nameAndVersion, bool defaultOn, ParameterChangeFunction changeFunction,
                        const juce::StringArray& labels);

    ~WexelParameterBool() override;

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    bool isOn() const noexcept { return value.load() >= 0.5f; }

    /** The value the audio callback retargets the ramp to: 1 when on, 0 when off, so a host
        value between the two never leaves the switch half on. */
    float rampTarget() const noexcept { return isOn() ? 1.0f : 0.0f; }

    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    TextFunction textFunction;
    ParseFunction parseFunction;
    ParameterChangeFunction onChange;
    ValueRamp ramp;

private:
    juce::StringArray onWords, offWords;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WexelParameterBool)
};
} // namespace wexel
