#include "foundation/SafeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
TEST (SafeXml, NumbersReadAsTheCLibraryReadsThem)
{
    // Ordinary numbers, with the C library's reader as the reference.
    const char* const texts[] = { "0.25", "-3", "  1.5e3", "6.02E+23", "1e-7x", "+0.5", "00012.5000", "1e0000000000000003" };

    for (const auto* text : texts)
        EXPECT_DOUBLE_EQ (wexel::readDoubleValue (text), std::strtod (text, nullptr)) << text;
}

TEST (SafeXml, ExponentsPastAnIntReadAsInfiniteOrZero)
{
    const auto infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* text;
        double expected;
    };

    const Case cases[] = {
        { "3e99999999999", infinity },
        { "-3e+1234567890123", -infinity },
        { "3e-99999999999", 0.0 },
        { "0.5E-000012345678901 trailing", 0.0 },
        { "1.2.3e99999999999", 1.2 }, // the number ends at its second point
    };

    for (const auto& c : cases)
        EXPECT_EQ (wexel::readDoubleValue (c.text), c.expected) << c.text;

    EXPECT_TRUE (std::isnan (wexel::readDoubleValue ("nan")));
    EXPECT_EQ (wexel::readDoubleValue ("not a number"), 0.0);
}

TEST (SafeXml, TextsThatTrapJuceParserAreRefused)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };

    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quelvo_SETTINGS Drive=\"0.5\"/>", true },
        { "  \n<?xml version=\"1.0\"?><a b=\"&lt;?\">text</a>", true },
        { "<a/>", true },
        { "<a><?p?>text</a>", false }, // JUCE's parser loops forever on this
        { "<?xml version=\"1.0\"?><?style sheet?><a/>", false },
        { "<!DOCTYPE a [<!ENTITY e \"<b><?p?>text</b>\">]><a>&e;</a>", false },
        { "<!DOCTYPE a [<!ENTITY e \"x&amp;y\">]><a b=\"&e;\"/>", false }, // entities are not taken at all
        { "<!DOCTYPE a [<!ENTITY e (e/e=\"e/e;&e\">]><a b=\"&e;\"/>", false }, // JUCE loops forever on this
    };

    for (const auto& c : cases)
    {
        const auto element = wexel::parseXml (c.text, std::strlen (c.text));
        EXPECT_EQ (element != nullptr, c.accepted) << c.text;
    }
}
} // namespace
