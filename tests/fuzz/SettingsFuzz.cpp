// A libFuzzer target over every reader of settings text: the host's state block, a preset file,
// the clipboard's text and the two global settings files. Each input goes through all four; after
// each, every parameter must hold a finite normalised value in 0..1, and the state saved after
// the host's block must restore to itself.
//
// One processor and one settings store serve the whole run, and nothing in the loop touches the
// disk: the preset and settings texts are parsed from memory, as the file readers parse a file's
// bytes once they have read them (the file side has its own unit tests).
//
// With QUELVO_FUZZ_WRITE_SEEDS=DIR set, the program writes a good preset, a good host state and a
// good clipboard text into DIR and exits, so the seed corpus always matches the current format.
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/SafeXml.h"
#include "foundation/SettingsKeys.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Settings and presets go to the program's scratch home (support/ScratchHome.h), never the
// user's own folders.
struct FuzzWorld
{
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<QuelvoAudioProcessor> processor;
    std::unique_ptr<GlobalSettings> settings;
    juce::File presetFile;
};

FuzzWorld* world = nullptr;

[[noreturn]] void fail (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "QuelvoFuzz: %s: %s\n", what, detail.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

void checkParameters (const char* reader)
{
    for (auto* parameter : world->processor->getParameters())
    {
        const auto value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            fail (reader, parameter->getName (50) + " = " + juce::String (value, 9));

        if (auto* choice = dynamic_cast<wexel::WexelParameterChoice*> (parameter))
            if (! juce::isPositiveAndBelow (choice->getIndex(), choice->choices.size()))
                fail (reader, parameter->getName (50) + " index " + juce::String (choice->getIndex()));
    }
}

// Every input starts from a fresh instance's state, so a crash reproduces from its input alone.
void resetProcessor()
{
    auto& processor = *world->processor;

    {
        const juce::ScopedLock lock (processor.presetStateLock);
        processor.currentPresetFile = "Init";
        processor.lockedParameters.clear();
        processor.lockedParametersText.clear();
    }

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void writeSeeds (const juce::File& folder)
{
    auto& processor = *world->processor;
    folder.createDirectory();

    if (processor.savePresetFile (folder.getChildFile ("good-preset.qvp")).isNotEmpty())
        fail ("seeds", "the preset could not be written");

    folder.getChildFile ("good-clipboard.txt").replaceWithText (processor.createSettingsXml()->toString (juce::XmlElement::TextFormat()));

    // A state with values away from the defaults, a preset path and a lock list.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (1.0f - parameter->getDefaultValue());

    {
        const juce::ScopedLock lock (processor.presetStateLock);
        processor.currentPresetFile = world->presetFile.getFullPathName();
        processor.lockedParameters = juce::StringArray ("Mono Enable", "Drive");
        processor.lockedParametersText = "Mono Enable|Drive";
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    folder.getChildFile ("good-state.bin").replaceWithData (state.getData(), state.getSize());

    juce::XmlElement settings ("Quelvo_GLOBAL_SETTINGS");
    settings.setAttribute (SettingsKeys::windowSize, 1.5);
    settings.setAttribute (SettingsKeys::brightness, 0.25);
    settings.setAttribute (SettingsKeys::contrast, -0.25);
    settings.setAttribute (SettingsKeys::caseSound, 0);
    settings.setAttribute (SettingsKeys::tailBlockSize, 4096);
    settings.writeTo (folder.getChildFile ("good-settings.qvs"));
}

void fuzzGlobalSettings (const uint8_t* data, size_t size)
{
    auto& settings = *world->settings;
    settings.loadSharedSettingsFrom (data, size);
    settings.loadPluginSettingsFrom (data, size);

    if (settings.sharedSettings == nullptr || settings.pluginSettings == nullptr)
        fail ("settings", "a settings tree is missing");

    settings.getSharedBool (SettingsKeys::leftHandedMouse, false);
    settings.getSharedBool (SettingsKeys::notifications, true);
    settings.getPluginBool (SettingsKeys::caseSound);
    settings.getPluginInt (SettingsKeys::tailBlockSize);

    for (const auto* key : { SettingsKeys::windowSize, SettingsKeys::brightness, SettingsKeys::contrast })
        if (! std::isfinite (settings.getPluginDouble (key, 0.0)))
            fail ("settings", juce::String (key) + " is not finite");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    world = new FuzzWorld();
    world->juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    QuelvoAudioProcessor::overrideNewsEndpoint ({}); // the fuzzer never downloads
    world->processor = std::make_unique<QuelvoAudioProcessor>();
    world->settings = std::make_unique<GlobalSettings>();
    world->presetFile = world->processor->globalSettings.getPresetsFolder().getChildFile ("Fuzz.qvp");

    if (const auto* seeds = std::getenv ("QUELVO_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (juce::File (seeds));
        std::exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = *world->processor;
    resetProcessor();

    // The host's state block; the lock list it may bring then applies to the preset below.
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    checkParameters ("state");

    // Whatever was taken, the state the host saves next must restore to itself.
    juce::MemoryBlock saved, restored;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    processor.getStateInformation (restored);

    if (saved != restored)
        fail ("state", "a saved state does not restore to itself: " + saved.toString().substring (8));

    // A preset file's bytes, applied the way loading a preset applies them.
    processor.applySettingsXml (wexel::parseXml (data, size).get(), true);
    checkParameters ("preset");

    // The clipboard's text: X11 hands over the bytes with a terminating zero, which JUCE decodes
    // as UTF-8 without checking it.
    juce::HeapBlock<char> text (size + 1, true);

    if (size > 0)
        std::memcpy (text.get(), data, size);

    processor.applySettingsXml (wexel::parseXmlString (juce::String::fromUTF8 (text.get(), (int) size)).get(), false);
    checkParameters ("clipboard");

    fuzzGlobalSettings (data, size);
    return 0;
}
