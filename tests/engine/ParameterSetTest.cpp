/*
 * Pins down the parameter set that a freshly built processor shows its host: order, identifiers,
 * defaults, texts, ranges, change callbacks and ramps. The first tests walk the host's list beside
 * the table from expectedParameters(); later ones set positions between 0 and 1 and read back
 * gains, texts or rates. Tests that use a processor build their own, so no setting carries over
 * from one to the next. Note names appear only once tripSync is on, so the synced tests switch it
 * first and the free-rate test leaves it alone.
 */
#include "engine/QuelvoAudioProcessor.h"
#include "engine/TripSpeed.h"
#include "support/ExpectedParameters.h"

namespace
{
using quelvo::test::expectedParameters;
using quelvo::test::ParameterKind;

// Tries the parameter classes in turn, with choice as the last resort. The check before that
// fallback is an EXPECT because GoogleTest's ASSERT macros return without a value, which a
// function returning a ParameterKind cannot do. A null pointer fails all three casts and is
// reported there too.
ParameterKind kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<wexel::WexelParameterFloat*> (p) != nullptr)
        return ParameterKind::continuous;

    if (dynamic_cast<wexel::WexelParameterBool*> (p) != nullptr)
        return ParameterKind::toggle;

    EXPECT_NE (dynamic_cast<wexel::WexelParameterChoice*> (p), nullptr);
    return ParameterKind::choice;
}

TEST (ParameterSet, TwentyTwoParametersInHostOrderWithTheirTexts)
{
    QuelvoAudioProcessor processor;
    const auto& params = processor.getParameters();
    const auto& expected = expectedParameters();
    // Both sizes are asserted, not just expected, because the loop below indexes both lists up to
    // 21 and must not run on a shorter one.
    ASSERT_EQ (params.size(), 22);
    ASSERT_EQ (expected.size(), 22u);

    for (int i = 0; i < 22; ++i)
    {
        const auto& e = expected[(size_t) i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr) << i;
        SCOPED_TRACE (e.name);

        EXPECT_EQ (p->getName (100), juce::String (e.name));
        EXPECT_EQ (p->getParameterID(), juce::String (e.id));
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (kindOf (p), e.kind);
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FLOAT_EQ (p->getDefaultValue(), e.defaultValue);
        EXPECT_FLOAT_EQ (p->getValue(), e.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (e.defaultText));

        for (const auto& t : e.texts)
            EXPECT_EQ (p->getText (t.value, 1024), juce::String (t.text)) << "at " << t.value;

        // Texts are parsed to a position, not to a gain or rate, and compared with a tolerance
        // because the way back passes through float arithmetic.
        for (const auto& t : e.parses)
            EXPECT_NEAR (p->getValueForText (t.text), t.value, 1.0e-5f) << "text " << t.text;
    }
}

TEST (ParameterSet, MembersNameTheirParameters)
{
    QuelvoAudioProcessor processor;
    // Written in host order, so the index is the position in the host's list: drive is 0, wet is
    // 18 and pitch is 21. The comparison is by pointer, which catches a member bound to another
    // parameter even if both have the same range.
    const juce::AudioProcessorParameter* byName[] = {
        processor.drive, processor.modulation, processor.dynamic, processor.mono, processor.stereo, processor.resonate,
        processor.monoEnable, processor.stereoEnable, processor.resonateEnable, processor.tripSpeed, processor.tripSpread,
        processor.tripEnable, processor.tripSync, processor.chain1, processor.chain2, processor.pillow, processor.softClip,
        processor.howl, processor.wet, processor.dry, processor.bypass, processor.pitch
    };

    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (byName[i], processor.getParameters()[i]) << expectedParameters()[(size_t) i].name;
}

TEST (ParameterSet, OwnBypassIsNotTheHostBypass)
{
    QuelvoAudioProcessor processor;
    // JUCE takes a parameter returned here as the host's bypass control. Null keeps the
    // processor's bypass an ordinary entry in the list.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ParameterSet, StyleRangesMapPositionsToGains)
{
    QuelvoAudioProcessor processor;

    struct Case
    {
        wexel::WexelParameterFloat* parameter;
        float position, gain;
    };

    // The mono gain is the square of the position: 0.9 gives 0.81. The wet gain is (2 x position)
    // squared up to the middle, so 0.25 gives 0.25 and 0.5 gives 1, then rises in a straight line
    // to 4: 0.75 gives 1 + 3 x 0.5 = 2.5. Drive and tripSpeed store the position itself.
    const Case cases[] = {
        { processor.mono, 0.5f, 0.25f },
        { processor.mono, 0.9f, 0.81f },
        { processor.wet, 0.5f, 1.0f },
        { processor.wet, 0.25f, 0.25f },
        { processor.wet, 0.75f, 2.5f },
        { processor.wet, 1.0f, 4.0f },
        { processor.drive, 0.3f, 0.3f },
        { processor.tripSpeed, 0.3f, 0.3f },
    };

    for (const auto& c : cases)
    {
        c.parameter->setValue (c.position);
        EXPECT_NEAR (c.parameter->value.load(), c.gain, 1.0e-6f) << c.parameter->getName (50) << " at " << c.position;
        // value holds the mapped gain, while getValue() must map it back to the position the host
        // set.
        EXPECT_NEAR (c.parameter->getValue(), c.position, 1.0e-6f);
    }
}

//==============================================================================
TEST (ParameterSet, TripSpeedSyncedTextsFollowTheNoteTable)
{
    QuelvoAudioProcessor processor;
    processor.tripSync->setValue (1.0f);

    // Each note covers a step of 0.05, and the position is cut down to a step, not rounded: 0.74 x
    // 20 = 14.8 still shows entry 14, 1/8.
    const std::pair<float, const char*> texts[] = {
        { 0.0f, "16 BARS" },
        { 0.05f, "8 BARS" },
        { 0.25f, "1 BAR" },
        { 0.35f, "1/1T" },
        { 0.7f, "1/8" },
        { 0.74f, "1/8" },
        { 0.95f, "1/16T" },
        { 1.0f, "1/32" },
        // A position outside 0..1 reads as the nearest end.
        { 1.5f, "1/32" },
        { -0.2f, "16 BARS" },
        { std::numeric_limits<float>::quiet_NaN(), "16 BARS" },
    };

    for (const auto& [position, text] : texts)
        EXPECT_EQ (processor.tripSpeed->getText (position, 0), juce::String (text)) << position;

    // Case does not matter, and a bare number counts bars: "3" is entry 3, so 3 x 0.05 = 0.15. A
    // text that matches no note gives 0.7, the position of 1/8.
    const std::pair<const char*, float> parses[] = {
        { "1/8", 0.7f },
        { "16 bars", 0.0f },
        { "16", 0.0f },
        { "1", 0.25f },
        { "1/1", 0.25f },
        { "1 bar", 0.25f },
        { "1/16t", 0.95f },
        { "3", 0.15f },
        { "whatever", 0.7f },
        { "", 0.7f },
    };

    for (const auto& [text, position] : parses)
        EXPECT_FLOAT_EQ (processor.tripSpeed->getValueForText (text), position) << text;
}

TEST (ParameterSet, EveryNoteNameParsesToThePositionThatShowsIt)
{
    QuelvoAudioProcessor processor;
    processor.tripSync->setValue (1.0f);

    // Goes from name to position to index and back to name, so a position that rounds just below
    // its step would show up as the neighbouring note.
    for (int i = 0; i < TripSpeed::numNoteLengths; ++i)
    {
        const auto name = juce::String (TripSpeed::noteLengthNames[i]);
        const auto position = processor.tripSpeed->getValueForText (name);
        EXPECT_EQ (TripSpeed::noteIndexForPosition (position), i) << name;
        EXPECT_EQ (processor.tripSpeed->getText (position, 0), name);
    }
}

TEST (ParameterSet, NoteLengthsAreFractionsOfABar)
{
    // Whole bars, then dotted (x 1.5) and triplet (x 2/3) forms of each straight note.
    const double expected[] = { 16, 8, 4, 3, 2, 1, 0.5 * 1.5, 1.0 * 2 / 3, 0.5, 0.25 * 1.5, 0.5 * 2 / 3, 0.25, 0.125 * 1.5, 0.25 * 2 / 3,
                                0.125, 0.0625 * 1.5, 0.125 * 2 / 3, 0.0625, 0.03125 * 1.5, 0.0625 * 2 / 3, 0.03125 };

    // The lengths fall strictly, which puts a dotted note before the triplet of the next longer
    // one: 0.75 bar, then 0.667, then 0.5. The loop runs to numNoteLengths, so a longer note table
    // needs more entries in expected.
    for (int i = 0; i < TripSpeed::numNoteLengths; ++i)
        EXPECT_DOUBLE_EQ (TripSpeed::noteLengthBars[i], expected[i]) << TripSpeed::noteLengthNames[i];

    EXPECT_EQ (TripSpeed::noteIndexForPosition (0.7f), 14);
    EXPECT_EQ (TripSpeed::noteIndexForPosition (1.0f), 20);
    EXPECT_EQ (TripSpeed::noteIndexForPosition (-0.04f), 0); // truncated toward zero
    // The index itself is not clamped: 1.06 x 20 = 21.2 gives 21, one past the last entry, and NaN
    // gives -1. Code that indexes the tables must limit it first.
    EXPECT_EQ (TripSpeed::noteIndexForPosition (1.06f), 21);
    EXPECT_EQ (TripSpeed::noteIndexForPosition (std::numeric_limits<float>::quiet_NaN()), -1);
}

TEST (ParameterSet, TripSpeedFreeRateTextAndParserAreInverse)
{
    QuelvoAudioProcessor processor;

    for (int k = 0; k <= 100; ++k)
    {
        const auto position = (float) k / 100.0f;
        // The free rate is exponential, from 0.01 Hz at 0 to 20 Hz at 1, with about 0.447 Hz in
        // the middle. The tolerance is relative because the range spans a factor of 2000.
        const auto rate = 0.01 * std::pow (2000.0, (double) position);
        EXPECT_NEAR (TripSpeed::freeRateForPosition (position), rate, rate * 1.0e-5) << position;

        // The text shows two or three significant digits; its rate parses back to within them.
        const auto text = processor.tripSpeed->getText (position, 0);
        EXPECT_TRUE (text.endsWith (" Hz")) << text;
        const auto back = 0.01 * std::pow (2000.0, (double) processor.tripSpeed->getValueForText (text));
        // Half of the last digit shown: two decimals below 10 Hz allow 0.005, one decimal above
        // allows 0.05. The extra 1.0e-6 covers float rounding.
        EXPECT_NEAR (back, rate, rate < 10.0 ? 0.005 + 1.0e-6 : 0.05 + 1.0e-6) << text;
    }

    // Out of range or unreadable texts clamp to the ends.
    EXPECT_EQ (processor.tripSpeed->getValueForText ("0.001"), 0.0f);
    EXPECT_EQ (processor.tripSpeed->getValueForText ("-3"), 0.0f);
    EXPECT_EQ (processor.tripSpeed->getValueForText ("nan"), 0.0f);
    EXPECT_EQ (processor.tripSpeed->getValueForText ("inf"), 1.0f);
    EXPECT_EQ (processor.tripSpeed->getText (2.0f, 0), "20.0 Hz");
    EXPECT_EQ (processor.tripSpeed->getText (-1.0f, 0), "0.01 Hz");
}

//==============================================================================
TEST (ParameterSet, EveryChangeRaisesTheFlagOnce)
{
    QuelvoAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        int calls = 0;
        auto countCalls = [&] (wexel::ParameterChangeFunction& f)
        {
            // The init capture copies the old callback before f is replaced, so the processor's
            // own handler still runs and raises the flag. calls is captured by reference, so the
            // count belongs to this pass of the loop.
            f = [&calls, original = f] (const juce::String& name, float value)
            {
                ++calls;
                original (name, value);
            };
        };

        if (auto* f = dynamic_cast<wexel::WexelParameterFloat*> (parameter))
            countCalls (f->onChange);
        else if (auto* b = dynamic_cast<wexel::WexelParameterBool*> (parameter))
            countCalls (b->onChange);
        else if (auto* c = dynamic_cast<wexel::WexelParameterChoice*> (parameter))
            countCalls (c->onChange);

        // The repeated 1 shows that setting a value the parameter already has still calls back
        // once and raises the flag.
        for (auto newValue : { 1.0f, 1.0f, 0.0f })
        {
            // Cleared before each change, or a flag left from the previous one would satisfy the
            // check.
            processor.parametersChanged = false;
            calls = 0;
            parameter->setValueNotifyingHost (newValue);
            EXPECT_TRUE (processor.parametersChanged.load()) << parameter->getName (50);
            EXPECT_EQ (calls, 1) << parameter->getName (50);
        }
    }
}

TEST (ParameterSet, PrepareIdlesEveryRampAtItsStoredValue)
{
    QuelvoAudioProcessor processor;
    processor.wet->setValue (0.75f); // gain 2.5
    processor.tripEnable->setValue (0.7f); // on, though not 1
    processor.howl->setValue (0.3f); // off, though not 0
    processor.dynamic->setValue (1.0f);

    // Left running, to show that prepare stops it.
    processor.drive->ramp.retarget (0.9f);

    processor.prepareToPlay (48000.0, 512);

    for (auto* parameter : processor.getParameters())
    {
        SCOPED_TRACE (parameter->getName (50));
        const ValueRamp* ramp = nullptr;
        float expected = 0.0f;

        if (auto* f = dynamic_cast<wexel::WexelParameterFloat*> (parameter))
        {
            ramp = &f->ramp;
            expected = f->value.load();
        }
        else if (auto* b = dynamic_cast<wexel::WexelParameterBool*> (parameter))
        {
            ramp = &b->ramp;
            // A switch's ramp goes to exactly 0 or 1, whichever side of 0.5 the stored value lies:
            // 0.7 gives 1 and 0.3 gives 0.
            expected = b->value.load() >= 0.5f ? 1.0f : 0.0f;
        }
        else
        {
            continue;
        }

        EXPECT_EQ (ramp->sampleRate, 48000.0);
        // Ten milliseconds at 48000 Hz. A countdown of -1 is an idle ramp, and current equal to
        // target means no glide is left over, not even drive's towards 0.9.
        EXPECT_EQ (ramp->length, 480);
        EXPECT_EQ (ramp->countdown, -1);
        EXPECT_EQ (ramp->current, expected);
        EXPECT_EQ (ramp->target, expected);
    }

    // Fixed numbers, because the loop takes its expectations from the stored values and would not
    // notice if those were wrong.
    EXPECT_EQ (processor.wet->ramp.current, 2.5f);
    EXPECT_EQ (processor.tripEnable->ramp.current, 1.0f);
    EXPECT_EQ (processor.howl->ramp.current, 0.0f);

    // A host that gives no rate runs at 44100 Hz: ten milliseconds are 441 samples.
    processor.prepareToPlay (0.0, 0);
    EXPECT_EQ (processor.drive->ramp.length, 441);
}
TEST (ParameterSet, TypedNumbersWithHugeExponentsAreReadSafely)
{
    QuelvoAudioProcessor processor;

    // Exponents too long for JUCE's own number reader: infinity or zero, then the range.
    EXPECT_EQ (processor.drive->getValueForText ("1e9999999999"), 1.0f);
    EXPECT_EQ (processor.drive->getValueForText ("1e-9999999999"), 0.0f);
    // The sign survives the overflow: minus infinity is limited to the bottom of the range, plus
    // infinity to the top.
    EXPECT_EQ (processor.mono->getValueForText ("-1e9999999999"), 0.0f);
    EXPECT_EQ (processor.tripSpeed->getValueForText ("1e9999999999"), 1.0f);
}

} // namespace
