/*
 * Pins down how switch, choice and float parameters take a host position, store it, report it to
 * the change callback and convert it to and from text, and how ValueRamp smooths a value one
 * sample at a time. A switch stores the limited position itself, a choice stores an index and a
 * float stores the plain value, but the callback receives a position from each of them. Storing a
 * value does not move a parameter's ramp: a ramp starts through retarget and advances through
 * next. Several case tables depend on the order of their rows, because a non-finite input leaves
 * what the row before it stored.
 */
#include "foundation/WexelParameters.h"

namespace
{
using wexel::WexelParameterBool;
using wexel::WexelParameterChoice;
using wexel::WexelParameterFloat;

constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

// Records the change callback's calls.
struct ChangeLog
{
    std::vector<std::pair<juce::String, float>> calls;

    // The returned function holds a pointer to this log, so the log must outlive the parameter and
    // stay where it is. The tests declare the log first, which destroys the parameter before it.
    wexel::ParameterChangeFunction function()
    {
        return [this] (const juce::String& name, float value)
        { calls.emplace_back (name, value); };
    }
};

TEST (WexelParameters, IdIsTheNameWithoutSpaces)
{
    // The one string serves as both name and ID: the name keeps its space and is cut to the length
    // the host asks for, while the ID loses the space.
    WexelParameterBool p ({ "Mono Enable", 3 }, true, nullptr, { "off", "on" });
    EXPECT_EQ (p.getName (100), "Mono Enable");
    EXPECT_EQ (p.getName (4), "Mono");
    EXPECT_EQ (p.getParameterID(), "MonoEnable");
    EXPECT_EQ (p.getVersionHint(), 3);
    EXPECT_TRUE (p.getLabel().isEmpty());
    EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_FALSE (p.isMetaParameter());
    EXPECT_FALSE (p.isOrientationInverted());
}

//==============================================================================
TEST (WexelParameters, SwitchTextsAndWords)
{
    WexelParameterBool p ({ "Switch", 1 }, false, nullptr, { "off", "on" });
    // The switch turns on at exactly 0.5, so 0.49 is the last side of "off" tested.
    EXPECT_EQ (p.getText (0.49f, 0), "off");
    EXPECT_EQ (p.getText (0.5f, 0), "on");
    EXPECT_EQ (p.getNumSteps(), 2);
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_TRUE (p.isBoolean());

    // Known words count in any letter case. Other text is judged by its leading whole number,
    // where anything but zero means on: "-3 dB" is on, "0.9" is off because its whole part is 0,
    // and "maybe" has no number and is off. A run of digits too long for an int must still read as
    // on.
    const std::pair<const char*, float> cases[] = {
        { "ENABLED", 1 },
        { "Disabled", 0 },
        { "2", 1 },
        { "0", 0 },
        { "maybe", 0 },
        { "Yes", 1 },
        { "NO", 0 },
        { "True", 1 },
        { "false", 0 },
        { "enable", 1 },
        { "disable", 0 },
        { "  -3 dB", 1 },
        { "+0", 0 },
        { "007", 1 },
        { "000", 0 },
        { "", 0 },
        { "1.5", 1 },
        { "0.9", 0 },
        { "99999999999999999999999", 1 },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (p.getValueForText (text), value) << "'" << text << "'";
}

TEST (WexelParameters, SwitchLabelsMatchOnlyInLowerCase)
{
    WexelParameterBool capitalised ({ "Tone", 1 }, false, nullptr, { "Dark", "Bright" });
    EXPECT_EQ (capitalised.getText (1.0f, 0), "Bright");
    // The typed text is lowered before the comparison but the label is not, so "bright" fails to
    // match "Bright" and falls through to the number rule, which gives 0. Built-in words such as
    // "on" still work with such labels.
    EXPECT_EQ (capitalised.getValueForText ("Bright"), 0.0f);
    EXPECT_EQ (capitalised.getValueForText ("on"), 1.0f);

    WexelParameterBool lowered ({ "Tone", 1 }, true, nullptr, { "down", "up" });
    EXPECT_EQ (lowered.getValueForText ("UP"), 1.0f);
    EXPECT_EQ (lowered.getValueForText ("Down"), 0.0f);

    // A missing label reads as empty.
    WexelParameterBool unlabelled ({ "Bare", 1 }, true, nullptr, {});
    EXPECT_EQ (unlabelled.getText (1.0f, 0), "");
}

TEST (WexelParameters, SwitchStoresHostValuesLimitedToItsRange)
{
    ChangeLog log;
    WexelParameterBool p ({ "Trip Enable", 1 }, true, log.function(), { "off", "on" });
    EXPECT_TRUE (log.calls.empty()); // the constructor reports nothing
    EXPECT_EQ (p.getDefaultValue(), 1.0f);
    EXPECT_EQ (p.getValue(), 1.0f);

    struct Case
    {
        float in, stored;
        bool on;
    };

    // The stored value is limited to 0..1 but not rounded to an end: 0.7 stays 0.7. The order
    // matters for the non-finite rows. NaN leaves the 0 stored by the -2 row, and both infinities
    // leave the 0.6 stored just before them.
    const Case cases[] = {
        { 0.7f, 0.7f, true },
        { 0.3f, 0.3f, false },
        { 0.5f, 0.5f, true },
        { 1.5f, 1.0f, true },
        { -2.0f, 0.0f, false },
        { nan, 0.0f, false },
        { 0.6f, 0.6f, true },
        { inf, 0.6f, true },
        { -inf, 0.6f, true },
    };

    for (const auto& c : cases)
    {
        log.calls.clear();
        p.setValue (c.in);
        EXPECT_EQ (p.value.load(), c.stored) << c.in;
        EXPECT_EQ (p.getValue(), c.stored) << c.in;
        EXPECT_EQ (p.isOn(), c.on) << c.in;
        // The ramp heads for a full 0 or 1 even when the stored value lies between them, so 0.7
        // gives a target of 1.
        EXPECT_EQ (p.rampTarget(), c.on ? 1.0f : 0.0f) << c.in;
        // One call for each setValue, even when a non-finite input left the value as it was.
        ASSERT_EQ (log.calls.size(), 1u) << c.in;
        EXPECT_EQ (log.calls[0].first, "Trip Enable");
        EXPECT_EQ (log.calls[0].second, c.stored);
    }
}

//==============================================================================
TEST (WexelParameters, ChoiceRoundsIndicesHalfToEven)
{
    ChangeLog log;
    // The default is a position too: 0.5 times the highest index, 2, selects index 1.
    WexelParameterChoice p ({ "Pitch", 1 }, 0.5f, log.function(), { "Low", "Normal", "High" });
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (p.value.load(), 1.0f);
    EXPECT_EQ (p.getDefaultValue(), 0.5f);
    EXPECT_EQ (p.getNumSteps(), 3);
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_FALSE (p.isBoolean());
    EXPECT_TRUE (p.isAutomatable());

    struct Case
    {
        float in;
        int index;
    };

    // The index is the position, limited to 0..1, times 2 and rounded, with halves going to the
    // even neighbour. NaN and infinity come after the 0.5 row and keep its index 1.
    const Case cases[] = {
        { 0.3f, 1 }, // 0.6 rounds to 1
        { 0.75f, 2 }, // 1.5 rounds to the even 2
        { 0.25f, 0 }, // 0.5 rounds to the even 0
        { 1.0f, 2 },
        { 0.0f, 0 },
        { 1.7f, 2 },
        { -0.4f, 0 },
        { 0.5f, 1 },
        { nan, 1 },
        { inf, 1 },
    };

    for (const auto& c : cases)
    {
        log.calls.clear();
        p.setValue (c.in);
        EXPECT_EQ (p.value.load(), (float) c.index) << c.in;
        EXPECT_EQ (p.getIndex(), c.index) << c.in;
        // The host gets back the position of the chosen entry, not the one it sent: 0.3 selects
        // index 1 and reads back as 0.5. The callback reports the same snapped position.
        EXPECT_EQ (p.getValue(), (float) c.index * 0.5f) << c.in;
        ASSERT_EQ (log.calls.size(), 1u);
        EXPECT_EQ (log.calls[0].second, (float) c.index * 0.5f);
    }
}

TEST (WexelParameters, ChoiceTextsAreExact)
{
    WexelParameterChoice p ({ "Pitch", 1 }, 0.0f, nullptr, { "Low", "Normal", "High" });
    EXPECT_EQ (p.value.load(), 0.0f);

    // The text follows the position passed in, not the stored index, which remains 0 throughout
    // this test.
    const std::pair<float, const char*> texts[] = { { 0.0f, "Low" }, { 0.3f, "Normal" }, { 0.75f, "High" }, { 0.25f, "Low" }, { 2.0f, "High" }, { nan, "Low" } };
    for (const auto& [value, text] : texts)
        EXPECT_EQ (p.getText (value, 1), juce::String (text)) << value; // the length is ignored

    // Entries match only in their exact letter case. Text that matches none gives 0, the same
    // result as naming the first entry.
    const std::pair<const char*, float> parses[] = { { "High", 1.0f }, { "Normal", 0.5f }, { "normal", 0.0f }, { "", 0.0f }, { "Low", 0.0f } };
    for (const auto& [text, value] : parses)
        EXPECT_EQ (p.getValueForText (text), value) << text;
}

//==============================================================================
TEST (WexelParameters, FloatConstructorReportsTheDefaultTwice)
{
    ChangeLog log;
    // Position 0.75 is halfway up the part above unity, so the plain default is 1 + 0.5 * (4 - 1)
    // = 2.5. The field defaultValue holds this plain number, whereas getDefaultValue returns the
    // position.
    WexelParameterFloat p ({ "Wet Level", 1 }, 0.75f, log.function(), ParameterStyle::gainWithInfinity, 0.0f, 4.0f);

    ASSERT_EQ (log.calls.size(), 2u);
    EXPECT_EQ (log.calls[0].first, "Wet Level");
    EXPECT_FLOAT_EQ (log.calls[0].second, 0.75f);
    EXPECT_FLOAT_EQ (log.calls[1].second, 0.75f);
    EXPECT_FLOAT_EQ (p.value.load(), 2.5f);
    EXPECT_FLOAT_EQ (p.defaultValue, 2.5f);
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.75f);
    EXPECT_EQ (p.getNumSteps(), 0x7fffffff);
    EXPECT_FALSE (p.isDiscrete());
    EXPECT_FALSE (p.isBoolean());
    EXPECT_FALSE (p.isMetaParameter());
    EXPECT_EQ (p.getNormalisableRange().end, 4.0f);

    // A new parameter's ramp waits at 0.01 for the first prepare.
    EXPECT_EQ (p.ramp.current, 0.01f);
    EXPECT_EQ (p.ramp.target, 0.01f);
    EXPECT_EQ (p.ramp.step, 0.0f);
    // A countdown of -1 marks a ramp that has not been started. The length is 0.01 s at 44100 Hz,
    // 441 samples.
    EXPECT_EQ (p.ramp.countdown, -1);
    EXPECT_EQ (p.ramp.length, 441);
    EXPECT_EQ (p.ramp.sampleRate, 44100.0);
}

TEST (WexelParameters, FloatSetValueClampsAndKeepsTheOldValueForNonFinite)
{
    ChangeLog log;
    WexelParameterFloat p ({ "Drive", 1 }, 0.0f, log.function(), ParameterStyle::percent, 0.0f, 1.0f);

    struct Case
    {
        float in, stored;
    };

    // The repeated 0.4 shows that an unchanged value is still reported. The non-finite rows stand
    // last so that they have a known 0.2 to keep.
    const Case cases[] = { { 0.4f, 0.4f }, { 0.4f, 0.4f }, { 1.5f, 1.0f }, { -1.0f, 0.0f }, { 0.2f, 0.2f }, { nan, 0.2f }, { inf, 0.2f }, { -inf, 0.2f } };

    for (const auto& c : cases)
    {
        log.calls.clear();
        p.setValue (c.in);
        EXPECT_EQ (p.value.load(), c.stored) << c.in;
        EXPECT_EQ (p.rampTarget(), c.stored) << c.in;
        ASSERT_EQ (log.calls.size(), 1u) << c.in; // also when nothing changed
        EXPECT_EQ (log.calls[0].second, c.stored);
    }

    // setValue leaves the ramp to the audio thread.
    EXPECT_EQ (p.ramp.target, 0.01f);
}

TEST (WexelParameters, FloatTextSeesTheHostsValueAndALimitedPlainValue)
{
    // Declared before the parameter because the text function below writes to it by reference.
    std::vector<std::pair<float, float>> seen;
    WexelParameterFloat p (
        { "Spy", 1 }, 0.0f, juce::NormalisableRange<float> (0.0f, 2.0f),
        [&] (float plain, float normalised, int length)
        {
            seen.emplace_back (plain, normalised);
            return juce::String (length);
        },
        [] (const juce::String& text)
        { return text.getFloatValue() * 2.0f; },
        nullptr);

    // The spy returns the length as its text, so "17" proves that the host's length arrives
    // unchanged.
    EXPECT_EQ (p.getText (0.25f, 17), "17");
    EXPECT_EQ (p.getText (1.5f, 0), "0");
    EXPECT_EQ (p.getText (nan, 0), "0");
    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0], std::make_pair (0.5f, 0.25f));
    EXPECT_EQ (seen[1].first, 2.0f);
    // Only the plain value is limited: position 1.5 would be 3 on the range 0..2 and arrives as 2,
    // while the position itself is passed on as 1.5. For NaN only the plain value is checked
    // below, since NaN compares unequal even to itself.
    EXPECT_EQ (seen[1].second, 1.5f);
    EXPECT_EQ (seen[2].first, 0.0f);

    // The parser doubles the number and the result is then turned into a position: "0.5" gives
    // plain 1, halfway along 0..2. "7" gives 14, which is limited to 2 and so to position 1.
    EXPECT_FLOAT_EQ (p.getValueForText ("0.5"), 0.5f);
    EXPECT_FLOAT_EQ (p.getValueForText ("7"), 1.0f);
    EXPECT_FLOAT_EQ (p.getValueForText ("-7"), 0.0f);

    // Text that reads as NaN changes nothing.
    p.setValue (0.3f);
    EXPECT_FLOAT_EQ (p.getValueForText ("nan"), 0.3f);
}

//==============================================================================
TEST (ValueRamp, ReachesTheTargetExactlyOnItsLastStep)
{
    ValueRamp ramp;
    // The arguments are sample rate, ramp time in seconds and starting value: 44100 * 0.01 gives
    // 441 steps.
    ramp.reset (44100.0, 0.01, 0.0f);
    ASSERT_EQ (ramp.length, 441);

    ramp.retarget (1.0f);
    EXPECT_EQ (ramp.countdown, 441);
    EXPECT_FLOAT_EQ (ramp.step, 1.0f / 441.0f);

    float previous = 0.0f;
    // Stops one step short of the end, so that each value can be required to lie strictly between
    // start and target.
    for (int k = 1; k <= 440; ++k)
    {
        const auto v = ramp.next();
        EXPECT_GT (v, previous) << k;
        EXPECT_LT (v, 1.0f) << k;
        EXPECT_NEAR (v, (float) k / 441.0f, 1.0e-5f) << k;
        previous = v;
    }

    // Compared exactly, because adding a rounded 1/441 again and again need not sum to 1. The last
    // step has to return the target itself, or a small error would remain for good.
    EXPECT_EQ (ramp.next(), 1.0f);
    EXPECT_EQ (ramp.countdown, 0);

    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (ramp.next(), 1.0f);

    EXPECT_EQ (ramp.current, 1.0f);
}

TEST (ValueRamp, AnEqualTargetRestartsNothing)
{
    ValueRamp ramp;
    ramp.reset (48000.0, 0.01, 0.5f);
    EXPECT_EQ (ramp.length, 480);
    EXPECT_EQ (ramp.countdown, -1);

    ramp.retarget (0.5f);
    EXPECT_EQ (ramp.countdown, -1);
    EXPECT_EQ (ramp.next(), 0.5f);

    // Half-way through a ramp, the same target again leaves it running as it was.
    ramp.retarget (1.5f);
    // 240 of the 480 steps from 0.5 to 1.5 lead to 1.0 and leave 240 to go.
    for (int k = 0; k < 240; ++k)
        ramp.next();

    const auto halfWay = ramp.current;
    EXPECT_NEAR (halfWay, 1.0f, 1.0e-5f);
    ramp.retarget (1.5f);
    EXPECT_EQ (ramp.countdown, 240);
    EXPECT_EQ (ramp.current, halfWay);

    // A new target mid-way starts from where the ramp is.
    ramp.retarget (0.0f);
    // A new target gets the full length again, not the 240 steps that were left, so the step is
    // the distance from about 1.0 to 0 over 480.
    EXPECT_EQ (ramp.countdown, 480);
    EXPECT_FLOAT_EQ (ramp.step, -halfWay / 480.0f);
}

TEST (ValueRamp, ZeroLengthJumps)
{
    ValueRamp ramp;
    ramp.reset (50.0, 0.01, 0.0f); // half a sample rounds down to none
    EXPECT_EQ (ramp.length, 0);

    // With no steps to spread the change over, retarget moves the current value at once, and no
    // step size has to be divided by a zero length.
    ramp.retarget (0.3f);
    EXPECT_EQ (ramp.current, 0.3f);
    EXPECT_EQ (ramp.next(), 0.3f);
    ramp.retarget (-2.0f);
    EXPECT_EQ (ramp.next(), -2.0f);
    EXPECT_EQ (ramp.current, -2.0f);
}

TEST (ValueRamp, IdleRampReturnsItsTargetWithoutMoving)
{
    ValueRamp ramp;
    EXPECT_EQ (ramp.next(), 0.01f);
    ramp.target = 0.8f; // a target set without a retarget does not ramp
    // An idle ramp returns its target, not its current value, so the output jumps to 0.8 while
    // current stays at 0.01.
    EXPECT_EQ (ramp.next(), 0.8f);
    EXPECT_EQ (ramp.current, 0.01f);
}
} // namespace
