/*
 * Checks how a QuelvoAudioProcessor's settings travel as one XML element through host state,
 * preset files and the clipboard. The routes are compared in both directions: what one processor
 * writes, a second reads, and values are then compared as normalised floats. Tests also feed in
 * damaged or foreign input and check which values stay, change or fall back to defaults. State on
 * disk matters, because a processor takes its defaults from an Init.qvp in the presets folder when
 * it is constructed. The fixture therefore clears that ground around each test, and files must be
 * in place before the processor that should see them is created.
 */
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SafeXml.h"
#include "support/ProcessorFixture.h"

namespace
{
using quelvo::test::parameter;
using quelvo::test::scratchDocuments;
using quelvo::test::set;

// Must stay the folder the processor itself searches: TheInitPresetSuppliesTheDefaults writes
// Init.qvp here and expects a new processor to find it.
juce::File presetsFolder() { return scratchDocuments().getChildFile ("Nemrith/Presets/Quelvo"); }

// The normalised value in 0..1, also for choices: "Pitch" reads 0.0 for "Low" and 1.0 for "High".
float valueOf (juce::AudioProcessor& processor, const juce::String& id) { return parameter (processor, id).getValue(); }

// Values come in the processor's parameter order, so two results compare index by index, and
// exactly, without a tolerance.
std::vector<float> allValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

// The attributes are pasted in unescaped, so callers pass finished XML such as Drive="0.5", quotes
// included.
juce::String settingsText (const juce::String& attributes, const juce::String& tag = "Quelvo_SETTINGS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " " + attributes + "/>";
}

// Wiping before a test removes what an aborted run left behind, and wiping after it keeps files
// from reaching the next one. A leftover Init.qvp would shift the defaults that many of these
// tests compare with.
class SettingsStateTest : public testing::Test
{
protected:
    void SetUp() override { quelvo::test::wipeMakerFolder(); }
    void TearDown() override { quelvo::test::wipeMakerFolder(); }
};

TEST_F (SettingsStateTest, TheElementListsEveryParameterInHostOrderThenTheVersion)
{
    QuelvoAudioProcessor processor;
    const auto element = processor.createSettingsXml();

    EXPECT_EQ (element->getTagName(), "Quelvo_SETTINGS");
    const char* const names[] = { "Drive", "Modulation", "Dynamic", "Mono", "Stereo", "Resonate", "MonoEnable",
                                  "StereoEnable", "ResonateEnable", "TripSpeed", "TripSpread", "TripEnable", "TripSync",
                                  "Chain1", "Chain2", "Pillow", "SoftClip", "Howl", "Wet", "Dry", "Bypass", "Pitch", "Version" };
    // 22 parameters plus "Version". This is an ASSERT because the loop below reads 23 positions
    // whatever the count is.
    ASSERT_EQ (element->getNumAttributes(), 23);

    for (int i = 0; i < 23; ++i)
        EXPECT_EQ (element->getAttributeName (i), names[i]) << i;

    // A choice is written by its name, the other parameters as decimal text that keeps one decimal
    // place even for whole values.
    EXPECT_EQ (element->getStringAttribute ("Pitch"), "Normal");
    EXPECT_EQ (element->getStringAttribute ("Mono"), "0.5");
    EXPECT_EQ (element->getStringAttribute ("MonoEnable"), "1.0");
    EXPECT_EQ (element->getStringAttribute ("Bypass"), "1.0");
    EXPECT_EQ (element->getStringAttribute ("Version"), JucePlugin_VersionString);
}

TEST_F (SettingsStateTest, APresetFileAndTheClipboardTextHaveTheseBytes)
{
    QuelvoAudioProcessor processor;
    const auto file = presetsFolder().getChildFile ("Fresh.qvp");
    // savePresetFile returns an error text, so an empty string means success.
    ASSERT_TRUE (processor.savePresetFile (file).isEmpty());

    // JUCE's default text format ends lines with CR LF, wraps long attribute lists and aligns them
    // under the first attribute. Renaming, adding or reordering a parameter can therefore move the
    // line breaks too. The version is spelled out here, so it has to change together with
    // JucePlugin_VersionString.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<Quelvo_SETTINGS Drive=\"0.0\" Modulation=\"0.0\" Dynamic=\"0.0\" Mono=\"0.5\" Stereo=\"0.5\"\r\n"
        "                 Resonate=\"0.5\" MonoEnable=\"1.0\" StereoEnable=\"1.0\" ResonateEnable=\"1.0\"\r\n"
        "                 TripSpeed=\"0.5\" TripSpread=\"1.0\" TripEnable=\"0.0\" TripSync=\"0.0\"\r\n"
        "                 Chain1=\"0.0\" Chain2=\"0.0\" Pillow=\"0.0\" SoftClip=\"0.0\" Howl=\"0.0\"\r\n"
        "                 Wet=\"0.5\" Dry=\"0.5\" Bypass=\"1.0\" Pitch=\"Normal\" Version=\"1.2.0\"/>\r\n";

    // Read as raw data so that the line endings are compared as well.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_EQ (processor.createSettingsXml()->toString (juce::XmlElement::TextFormat()), expected);
}

TEST_F (SettingsStateTest, HostStateRestoresByteIdenticallyInAnotherInstance)
{
    QuelvoAudioProcessor first;
    set (first, "Drive", 0.3f);
    set (first, "Pitch", 1.0f);
    set (first, "Bypass", 0.0f);
    set (first, "TripSync", 1.0f);
    {
        // The lock covers the three preset fields while they are set, and the inner scope releases
        // it before the state is requested.
        const juce::ScopedLock lock (first.presetStateLock);
        first.currentPresetFile = presetsFolder().getChildFile ("Mine.qvp").getFullPathName();
        // Locks hold display names, with a space, while the XML uses ids: "Mono Enable" locks
        // "MonoEnable". The text below is the same list joined with "|".
        first.lockedParameters = juce::StringArray ("Mono Enable", "Drive");
        first.lockedParametersText = "Mono Enable|Drive";
    }

    juce::MemoryBlock state;
    first.getStateInformation (state);

    QuelvoAudioProcessor second;
    second.setStateInformation (state.getData(), (int) state.getSize());

    juce::MemoryBlock again;
    second.getStateInformation (again);
    // Writing the state again from the second instance also reveals fields that were saved but
    // dropped on reading.
    EXPECT_EQ (state, again);
    // Exact equality means that a value like 0.3 must survive the trip through decimal text
    // without rounding.
    EXPECT_EQ (allValues (first), allValues (second));
    EXPECT_EQ (valueOf (second, "Bypass"), 0.0f);
    EXPECT_EQ (second.currentPresetFile, first.currentPresetFile);
    EXPECT_EQ (second.lockedParameters, first.lockedParameters);
    EXPECT_EQ (second.lockedParametersText, "Mono Enable|Drive");
}

TEST_F (SettingsStateTest, PresetModeKeepsBypassAndLockedParametersButPasteAndStateDoNot)
{
    QuelvoAudioProcessor processor;
    {
        const juce::ScopedLock lock (processor.presetStateLock);
        processor.lockedParameters = juce::StringArray ("Mono Enable");
    }

    const auto element = juce::parseXML (settingsText ("Bypass=\"0\" MonoEnable=\"0\" Drive=\"0.75\""));
    ASSERT_NE (element, nullptr);

    // True selects preset mode. "Bypass" and the locked "MonoEnable" stay at 1.0 although the
    // element says 0, while the unlocked "Drive" moves to 0.75 and proves that the element was
    // applied.
    processor.applySettingsXml (element.get(), true);
    EXPECT_EQ (valueOf (processor, "Bypass"), 1.0f);
    EXPECT_EQ (valueOf (processor, "MonoEnable"), 1.0f);
    EXPECT_EQ (valueOf (processor, "Drive"), 0.75f);

    // The same element without preset mode now sets both to 0.
    processor.applySettingsXml (element.get(), false);
    EXPECT_EQ (valueOf (processor, "Bypass"), 0.0f);
    EXPECT_EQ (valueOf (processor, "MonoEnable"), 0.0f);
}

TEST_F (SettingsStateTest, AttributeValuesAreReadSafely)
{
    // The id names the parameter to read afterwards, which may be one that the attributes leave
    // out.
    struct Case
    {
        const char* attributes;
        const char* id;
        float expected;
    };

    // "Drive" defaults to 0.0, so its rows cannot tell zero from the default; the "Mono" rows can,
    // with a default of 0.5. "-inf" gives 0.5 but "-3" gives 0.0. "7e300" must be tested for
    // finiteness before it is narrowed to float, where it would become infinite and end as 0.5
    // instead of 1.0.
    const Case cases[] = {
        { "Drive=\"abc\"", "Drive", 0.0f }, // not a number reads as 0
        { "Drive=\"nan\"", "Drive", 0.0f }, // not finite: the default
        { "Mono=\"inf\"", "Mono", 0.5f },
        { "Mono=\"-inf\"", "Mono", 0.5f },
        { "Mono=\"7\"", "Mono", 1.0f }, // clamped into 0..1
        { "Mono=\"-3\"", "Mono", 0.0f },
        { "Mono=\"7e300\"", "Mono", 1.0f }, // finite though too large for a float: clamped
        { "TripSpeed=\"0.25\"", "TripSpeed", 0.25f },
        { "Drive=\"0.6\"", "Mono", 0.5f }, // missing: the default
        { "Pitch=\"High\"", "Pitch", 1.0f },
        { "Pitch=\"normal\"", "Pitch", 0.0f }, // not a choice: "Low"
        { "Drive=\"0\"", "Pitch", 0.0f }, // missing "Pitch": "Low"
        { "drive=\"0.9\"", "Drive", 0.0f }, // attribute names are exact
    };

    for (const auto& c : cases)
    {
        QuelvoAudioProcessor processor;
        // Moves "Mono" off its default of 0.5, so a row expecting 0.5 shows a real reset and not
        // an untouched value.
        set (processor, "Mono", 0.9f);
        const auto element = juce::parseXML (settingsText (c.attributes));
        ASSERT_NE (element, nullptr) << c.attributes;
        processor.applySettingsXml (element.get(), false);
        EXPECT_FLOAT_EQ (valueOf (processor, c.id), c.expected) << c.attributes;
    }
}

TEST_F (SettingsStateTest, OnlyTheSettingsElementIsAccepted)
{
    // The tag is matched without regard to case but as a whole: "Quelvo_SETTINGSX" rules out a
    // mere prefix test.
    const std::pair<const char*, bool> tags[] = {
        { "Quelvo_SETTINGS", true },
        { "QUELVO_SETTINGS", true },
        { "quelvo_settings", true },
        { "Quelvo_PRESET", false },
        { "Other_SETTINGS", false },
        { "Quelvo_SETTINGSX", false },
    };

    for (const auto& [tag, accepted] : tags)
    {
        QuelvoAudioProcessor processor;
        const auto element = juce::parseXML (settingsText ("Drive=\"0.5\" Preset=\"/elsewhere.qvp\" ParameterLock=\"Drive\"", tag));
        ASSERT_NE (element, nullptr);

        processor.applySettingsXml (element.get(), false);
        EXPECT_EQ (valueOf (processor, "Drive"), accepted ? 0.5f : 0.0f) << tag;

        // Host state with a foreign element changes nothing at all.
        QuelvoAudioProcessor restored;
        juce::MemoryBlock state;
        // Wraps the element in JUCE's own binary framing, so a refusal below is due to the tag and
        // not to a malformed block.
        juce::AudioProcessor::copyXmlToBinary (*element, state);
        restored.setStateInformation (state.getData(), (int) state.getSize());
        // "Init" is what currentPresetFile holds when no preset has been loaded and no Init.qvp
        // exists.
        EXPECT_EQ (restored.currentPresetFile, accepted ? "/elsewhere.qvp" : "Init") << tag;
        EXPECT_EQ (restored.lockedParameters.size(), accepted ? 1 : 0) << tag;
        EXPECT_EQ (valueOf (restored, "Drive"), accepted ? 0.5f : 0.0f) << tag;
    }
}

TEST_F (SettingsStateTest, BrokenHostStateChangesNothing)
{
    QuelvoAudioProcessor processor;
    // A value other than the default, so that falling back to defaults would also be noticed.
    set (processor, "Drive", 0.4f);
    const auto before = allValues (processor);

    juce::MemoryBlock good;
    processor.getStateInformation (good);

    std::vector<juce::MemoryBlock> broken;
    broken.emplace_back ("not a state", 11);
    broken.emplace_back (good.getData(), 8); // header only
    broken.emplace_back (good.getData(), good.getSize() / 2); // cut short
    auto badUtf8 = good;
    // Byte 20 lies in the XML text, behind the 8-byte header, and 0xff never occurs in valid
    // UTF-8.
    static_cast<char*> (badUtf8.getData())[20] = (char) 0xff;
    broken.push_back (badUtf8);

    for (const auto& block : broken)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (processor), before);
        EXPECT_EQ (processor.currentPresetFile, "Init");
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allValues (processor), before);
}

TEST_F (SettingsStateTest, PresetsLoadAndSave)
{
    QuelvoAudioProcessor processor;
    // 0.25 is exact in binary, so it can be compared with == after passing through the file.
    set (processor, "Drive", 0.25f);
    set (processor, "Pitch", 0.0f);

    // Saving into a folder that does not exist yet creates it.
    const auto file = presetsFolder().getChildFile ("New Folder/Mine.qvp");
    ASSERT_TRUE (processor.savePresetFile (file).isEmpty());
    ASSERT_TRUE (file.existsAsFile());

    QuelvoAudioProcessor other;
    other.loadPresetFile (file);
    EXPECT_EQ (other.currentPresetFile, file.getFullPathName());
    EXPECT_EQ (valueOf (other, "Drive"), 0.25f);
    EXPECT_EQ (valueOf (other, "Pitch"), 0.0f);

    // A missing file names the preset and changes nothing else.
    other.loadPresetFile (presetsFolder().getChildFile ("Missing.qvp"));
    EXPECT_EQ (valueOf (other, "Drive"), 0.25f);
    // The path is taken over even though nothing could be loaded from it.
    EXPECT_TRUE (other.currentPresetFile.endsWith ("Missing.qvp"));
}

TEST_F (SettingsStateTest, AFailedSaveReportsWhy)
{
    QuelvoAudioProcessor processor;

    // The parent of the preset is a file, so neither the folder nor the preset can be made.
    const auto blocker = presetsFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_TRUE (processor.savePresetFile (blocker.getChildFile ("Preset.qvp")).isNotEmpty());

    // A folder with files in it, where the preset should be, cannot be written either.
    const auto folder = presetsFolder().getChildFile ("Folder.qvp");
    ASSERT_TRUE (folder.createDirectory());
    // JUCE's File::deleteFile also removes an empty folder, so without this file the path could be
    // freed and the save might succeed.
    ASSERT_TRUE (folder.getChildFile ("inside").replaceWithText ("x"));
    EXPECT_TRUE (processor.savePresetFile (folder).isNotEmpty());
}

TEST_F (SettingsStateTest, TheInitPresetSuppliesTheDefaults)
{
    {
        // The writer has to save before the next processor is constructed, since that is when
        // Init.qvp is picked up.
        QuelvoAudioProcessor writer;
        set (writer, "Drive", 0.5f);
        set (writer, "Pitch", 1.0f);
        set (writer, "Bypass", 0.0f);
        set (writer, "Howl", 1.0f);
        ASSERT_TRUE (writer.savePresetFile (presetsFolder().getChildFile ("Init.qvp")).isEmpty());
    }

    QuelvoAudioProcessor processor;
    EXPECT_EQ (processor.currentPresetFile, presetsFolder().getChildFile ("Init.qvp").getFullPathName());
    EXPECT_EQ (valueOf (processor, "Drive"), 0.5f);
    EXPECT_EQ (valueOf (processor, "Pitch"), 1.0f);
    EXPECT_EQ (valueOf (processor, "Howl"), 1.0f);
    EXPECT_EQ (valueOf (processor, "Bypass"), 1.0f); // "Bypass" keeps its own default

    // The parameters' own defaults move too, so resetting one in a host returns to the Init
    // preset's value. "Mono" was saved at its usual 0.5 and stays there.
    EXPECT_EQ (parameter (processor, "Drive").getDefaultValue(), 0.5f);
    EXPECT_EQ (parameter (processor, "Pitch").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter (processor, "Howl").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter (processor, "Mono").getDefaultValue(), 0.5f);
}

TEST_F (SettingsStateTest, BadPresetFilesLoadAsDefaults)
{
    const auto folder = juce::File (QUELVO_TEST_DATA_DIR).getChildFile ("bad-presets");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // Each file in the folder is a case of its own. An empty list would let the loop pass without
    // testing anything.
    ASSERT_FALSE (files.isEmpty());

    QuelvoAudioProcessor reference;
    const auto defaults = allValues (reference);

    for (const auto& file : files)
    {
        QuelvoAudioProcessor processor;
        processor.loadPresetFile (file);
        // The processor starts at the defaults, so this holds whether a bad file is ignored or
        // resets the values.
        EXPECT_EQ (allValues (processor), defaults) << file.getFileName();

        juce::MemoryBlock data;
        file.loadFileAsData (data);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (allValues (processor), defaults) << file.getFileName();

        // The same bytes as the clipboard's text, which comes with a terminating zero.
        const auto size = (int) data.getSize();
        data.append ("", 1);
        processor.applySettingsXml (wexel::parseXmlString (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), size)).get(), false);
        EXPECT_EQ (allValues (processor), defaults) << file.getFileName();
    }
}

TEST_F (SettingsStateTest, CopyAndPasteGoThroughTheClipboard)
{
    QUELVO_SKIP_WITHOUT_DISPLAY();

    QuelvoAudioProcessor source;
    set (source, "Drive", 0.125f);
    set (source, "Bypass", 0.0f);
    source.copySettingsToClipboard();
    // The clipboard carries the same text that a preset file holds.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), source.createSettingsXml()->toString (juce::XmlElement::TextFormat()));

    QuelvoAudioProcessor target;
    {
        const juce::ScopedLock lock (target.presetStateLock);
        target.lockedParameters = juce::StringArray ("Drive");
    }
    target.pasteSettingsFromClipboard();
    EXPECT_EQ (valueOf (target, "Drive"), 0.125f); // a paste applies locked parameters too
    EXPECT_EQ (valueOf (target, "Bypass"), 0.0f);
    EXPECT_EQ (target.currentPresetFile, "Init");

    // Well-formed XML with a foreign tag: "Drive" must stay at 0.125, neither taking 0.9 nor
    // returning to its default.
    juce::SystemClipboard::copyTextToClipboard ("<Other Drive=\"0.9\"/>");
    target.pasteSettingsFromClipboard();
    EXPECT_EQ (valueOf (target, "Drive"), 0.125f);
}
} // namespace
