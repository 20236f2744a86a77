#include "foundation/SafeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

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

// Texts that JUCE's own parser reads past its buffer on, recurses on without bound, loops on or
// that take files or entities from outside: each reads as nothing.
TEST (SafeXml, OutsideTextsThatAreNotPlainDocumentsAreRefused)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };

    const auto nested = [] (int levels)
    {
        std::string text = "<Quelvo_SETTINGS Drive=\"0.7\">";

        for (int i = 0; i < levels; ++i)
            text += "<a>";

        for (int i = 0; i < levels; ++i)
            text += "</a>";

        return text + "</Quelvo_SETTINGS>";
    };

    const auto withAttributes = [] (int count)
    {
        std::string text = "<Quelvo_SETTINGS";

        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"1\"";

        return text + "/>";
    };

    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quelvo_SETTINGS Drive=\"0.5\"/>", true },
        { "  \n<?xml version=\"1.0\"?><a b=\"&lt;?\">text</a>", true },
        { "<a/>", true },
        { "<l>&<n>&#x;>", false }, // JUCE reads past its buffer on this
        { "<a><?p?>text</a>", false }, // JUCE's parser loops forever on this
        { "<?xml version=\"1.0\"?><?style sheet?><a/>", false },
        { "<!DOCTYPE a [<!ENTITY e \"<b><?p?>text</b>\">]><a>&e;</a>", false },
        { "<!DOCTYPE a [<!ENTITY e \"x&amp;y\">]><a b=\"&e;\"/>", false }, // no document type at all
        { "<!DOCTYPE a [<!ENTITY e (e/e=\"e/e;&e\">]><a b=\"&e;\"/>", false }, // JUCE loops forever on this
        { "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", false },
        { "<a b=\"&e;\"/>", false }, // an undefined entity
        { "<a>&undefined;</a>", false },
        { "<a b=\"1\" b=\"2\"/>", false }, // a repeated attribute
        { "<a/><b/>", false }, // two roots
        { "<a/>junk", false },
        { "<a b=\"1\"", false }, // cut short
        { "<a><b></a>", false },
        { "", false },
        { "<?xml version=\"1.0\"?>", false }, // no element
        { nested (3), true }, // four levels with the root
        { nested (4), false },
        { nested (30000), false }, // JUCE's parser overflows the stack on this
        { withAttributes (256), true },
        { withAttributes (257), false },
        { withAttributes (50000), false }, // JUCE copies these in quadratic time
    };

    for (const auto& c : cases)
    {
        const auto element = wexel::parseXml (c.text.data(), c.text.size());
        EXPECT_EQ (element != nullptr, c.accepted) << c.text.substr (0, 80);
    }
}

TEST (SafeXml, ALimitsRecordAllowsARicherDocument)
{
    // A document of the news kind: a list of items, each with a few children holding text.
    std::string text = "<news>";

    for (int i = 0; i < 200; ++i)
        text += "<item type=\"1\"><title>T" + std::to_string (i) + "</title><body><p>text</p></body></item>";

    text += "</news>";

    EXPECT_EQ (wexel::parseXml (text.data(), text.size()), nullptr); // more elements than a settings text has

    wexel::XmlLimits limits;
    limits.maxDepth = 4;
    limits.maxElements = 200 * 6 + 1; // each item, its title and text, its body, paragraph and text
    const auto element = wexel::parseXml (text.data(), text.size(), limits);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getNumChildElements(), 200);
    EXPECT_EQ (element->getChildElement (199)->getChildByName ("title")->getAllSubText(), "T199");

    limits.maxElements -= 1;
    EXPECT_EQ (wexel::parseXml (text.data(), text.size(), limits), nullptr);

    limits.maxElements += 1;
    limits.maxDepth = 3;
    EXPECT_EQ (wexel::parseXml (text.data(), text.size(), limits), nullptr);

    limits.maxDepth = 4;
    limits.maxBytes = text.size() - 1;
    EXPECT_EQ (wexel::parseXml (text.data(), text.size(), limits), nullptr);
}

// Well-formed texts give the same tree as JUCE's own parser gives for them.
TEST (SafeXml, PlainDocumentsGiveTheTreeJuceParserGives)
{
    const char* const texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quelvo_SETTINGS Drive=\"0.25\" Pitch=\"Normal\"\r\n"
        "                 Version=\"1.2.0\"/>\r\n",
        "<a x=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\" y='single'>one &amp; two<!-- skipped --> three</a>",
        "<a>\r\n  <b>line\r\nbreak</b>\r\n  <c/>\n  tail text\n</a>",
        "<a v=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8\" w=\"\"/>",
        "<news><item><title>T</title><text>Line &#10; two</text></item><item/></news>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"caf\xc3\xa9\"/>", // read as UTF-8 whatever it claims
    };

    for (const auto* text : texts)
    {
        const auto element = wexel::parseXml (text, std::strlen (text));
        ASSERT_NE (element, nullptr) << text;

        juce::XmlDocument trusted { juce::String::fromUTF8 (text) };
        const auto reference = trusted.getDocumentElement();
        ASSERT_NE (reference, nullptr) << text;

        EXPECT_TRUE (element->isEquivalentTo (reference.get(), false)) << text;
        EXPECT_EQ (element->toString(), reference->toString()) << text;
    }
}

TEST (SafeXml, WrittenTextsReadBackToTheSameBytes)
{
    juce::XmlElement element ("Quelvo_SETTINGS");
    element.setAttribute ("Drive", 0.25);
    element.setAttribute ("Preset", juce::String::fromUTF8 ("/home/u/Nemrith/Presets/Quelvo/a & b <c> \"d\" \xc3\xa9.qvp"));
    element.setAttribute ("ParameterLock", "Mono Enable|Drive");
    element.setAttribute ("Odd", "tab\there\nnew line\r\n");

    const auto text = element.toString (juce::XmlElement::TextFormat());
    const auto read = wexel::parseXmlString (text);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->toString (juce::XmlElement::TextFormat()), text);
    EXPECT_EQ (read->getStringAttribute ("Odd"), element.getStringAttribute ("Odd"));
}
} // namespace
