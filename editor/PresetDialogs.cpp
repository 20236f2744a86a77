/*
 * Takes the save and delete actions from the user's question to the disk and back to the preset
 * box. A save runs from the chooser through the extension check and, when that lands on another
 * existing file, a replace question, ending in writeNow, which tells both browser and processor
 * about the new file. A deletion runs from its question to the trash and a delayed menu rebuild.
 * The questions return at once, so the remaining work sits in callbacks that test a Guard first.
 */
#include "editor/PresetDialogs.h"

#include "engine/QuelvoAudioProcessor.h"
#include "foundation/DesktopServices.h"

// Only stores the references and calls nothing on them, so it can be built while its owner is
// still being constructed. All three objects must outlive this one.
PresetDialogs::PresetDialogs (juce::Component& ownerToUse, QuelvoAudioProcessor& processorToUse, wexel::ComboboxSubmenu& browserToUse)
    : owner (ownerToUse)
    , processor (processorToUse)
    , browser (browserToUse)
{
}

PresetDialogs::~PresetDialogs()
{
    // Turns the weak reference in every outstanding Guard to null, so a dialog answered after this
    // point finds alive() false and touches nothing.
    masterReference.clear();
}

//==============================================================================
juce::File PresetDialogs::getInitialSaveFile()
{
    const auto current = browser.getShownPresetFile();
    // juce::File expects an absolute path, so any other text stays out of it and is used further
    // down only as a name.
    const auto currentFile = juce::File::isAbsolutePath (current) ? juce::File (current) : juce::File();

    // Compared in lower case, so "/Factory/" matches the marker as well.
    if (currentFile.existsAsFile() && ! current.toLowerCase().contains (factoryFolderMarker))
        return currentFile;

    // Reached for a factory preset, a file that has gone, or plain text. For example,
    // ".../factory/Bell.qvp" is offered as "Bell.qvp" directly in the presets folder, and an empty
    // name opens the folder itself.
    const auto name = currentFile != juce::File() ? currentFile.getFileName() : current;
    const auto folder = settings.getPresetsFolder();
    return name.isEmpty() ? folder : folder.getChildFile (juce::File::createLegalFileName (name));
}

void PresetDialogs::savePreset()
{
    presetChooser = std::make_unique<juce::FileChooser> (saveTitle, getInitialSaveFile(), filePattern, false, false, &owner);

    const Guard guard { &owner, this };
    presetChooser->launchAsync (saveFlags, [guard] (const juce::FileChooser& chooser)
                                {
                                    if (guard.alive())
                                        guard.dialogs->writePresetFile (chooser.getResult()); });
}

juce::File PresetDialogs::withPresetExtension (const juce::File& chosen)
{
    if (chosen.hasFileExtension ("qvp"))
        return chosen;

    // Appends to the whole name instead of swapping the extension: "Bell.v2" becomes
    // "Bell.v2.qvp", where a swap would give "Bell.qvp" and could hit a different preset.
    return chosen.getSiblingFile (chosen.getFileName() + ".qvp");
}

void PresetDialogs::writePresetFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto file = withPresetExtension (chosen);

    // The chooser asked about the name as typed; a file the added extension lands on has not
    // been asked about yet.
    if (file != chosen && file.exists())
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle (replaceTitle)
                                 .withMessage ("A preset named \"" + file.getFileNameWithoutExtension() + "\" already exists. Replace it?")
                                 .withButton ("OK")
                                 .withButton ("Cancel")
                                 .withAssociatedComponent (&owner);

        const Guard guard { &owner, this };
        // The file is captured by value, so the answer applies to exactly the name in the
        // question. Cancel gives 0 and leaves the existing file as it is.
        juce::AlertWindow::showAsync (options, [guard, file] (int result)
                                      {
                                          if (guard.alive() && result != 0)
                                              guard.dialogs->writeNow (file); });
        return;
    }

    writeNow (file);
}

void PresetDialogs::writeNow (const juce::File& file)
{
    const auto error = processor.savePresetFile (file);

    if (error.isNotEmpty())
    {
        showError (saveErrorTitle, error);
        return;
    }

    // Reached only after a successful write. The rebuild comes first so that the new file has a
    // menu item to make current, and since this call never broadcasts, the preset just saved is
    // not loaded again.
    browser.setCurrentName (file.getFullPathName(), false, true);
    processor.setCurrentPresetFile (file.getFullPathName());
}

//==============================================================================
void PresetDialogs::deletePreset()
{
    const auto current = browser.getShownPresetFile();

    if (current.isEmpty() || ! juce::File::isAbsolutePath (current))
        return;

    const juce::File file (current);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle (deleteTitle)
                             .withMessage (deleteQuestion + file.getFileNameWithoutExtension() + "?")
                             .withButton ("OK")
                             .withButton ("Cancel")
                             .withAssociatedComponent (&owner);

    const Guard guard { &owner, this };
    juce::AlertWindow::showAsync (options, [guard, file] (int result)
                                  {
                                      if (guard.alive())
                                          guard.dialogs->deleteCurrentPresetFile (result, file); });
}

void PresetDialogs::deleteCurrentPresetFile (int result, const juce::File& file)
{
    if (result == 0)
        return;

    const auto trashed = wexel::moveToTrash (file);

    if (trashed.failed())
    {
        // The menu is left as it was, because the file is still in place.
        showError (deleteErrorTitle, "\"" + file.getFileNameWithoutExtension() + "\" could not be moved to the trash: " + trashed.getErrorMessage());
        return;
    }

    browser.buildMenu (true);
}

void PresetDialogs::showError (const juce::String& title, const juce::String& message)
{
    // Nothing follows the alert, so it takes no callback and needs no Guard.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (&owner),
                                  nullptr);
}
