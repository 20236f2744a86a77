/*
 * Fills a popup menu from the processor's state and the shared settings file, and carries out what
 * its items ask for. build captures this in the items, so a chosen item runs later against the
 * live processor. The private setters share a pattern: change the processor, save, and tell the
 * window where it has to follow. Flags shared between plug-ins go through writeSharedFlag instead
 * of the processor's own save.
 */
#include "editor/OptionsMenu.h"

#include "editor/WindowLayout.h"
#include "engine/QuelvoAudioProcessor.h"
#include "foundation/DesktopServices.h"
#include "foundation/SettingsKeys.h"

// The processor and the settings are held by reference and must outlive this object, which in turn
// must outlive any menu it has filled, since the items call back into it.
OptionsMenu::OptionsMenu (QuelvoAudioProcessor& processorToUse, GlobalSettings& windowSettings, Window windowToUse)
    : processor (processorToUse)
    , settings (windowSettings)
    , window (std::move (windowToUse))
{
}

// The ranges are wider than the offered sizes, so a scale of 1.5 ticks "125%" and 0.995 ticks
// "100%". Below 0.5 or above 2.0 nothing is ticked.
bool OptionsMenu::isGuiSizeTicked (int index, double scale)
{
    switch (index)
    {
        case 0:
            return scale >= 0.5 && scale < 0.99;
        case 1:
            return scale >= 0.99 && scale <= 1.01;
        case 2:
            return scale > 1.01 && scale <= 2.0;
        default:
            return false;
    }
}

void OptionsMenu::build (juce::PopupMenu& menu)
{
    menu.clear();

    juce::PopupMenu tail;
    const auto currentTail = processor.getTailBlockSize();

    for (const auto size : tailBlockSizes)
    {
        tail.addItem (size == 0 ? juce::String (automatic) : juce::String (size), true, size == currentTail, [this, size]
                      { setTailBlockSize (size); });

        // Size 0 is the automatic choice, and comes first in the list, so the separator sets it
        // apart from the fixed sizes.
        if (size == 0)
            tail.addSeparator();
    }

    menu.addSubMenu (tailBlockSizeMenu, tail, true);

    menu.addItem (caseSound, true, processor.windowState.caseSoundEnabled.load(), [this]
                  {
                      processor.windowState.caseSoundEnabled = ! processor.windowState.caseSoundEnabled.load();
                      processor.saveGlobalSettings(); });
    menu.addSeparator();

    juce::PopupMenu transfer;
    transfer.addItem (copyItem, [this]
                      { processor.copySettingsToClipboard(); });
    transfer.addItem (pasteItem, [this]
                      { processor.pasteSettingsFromClipboard(); });
    menu.addSubMenu (transferMenu, transfer, true);
    menu.addSeparator();

    // This load also serves the acceleration flag read further down, so it has to stay ahead of
    // both reads.
    settings.loadSharedSettings();
    const auto notificationsOn = settings.getSharedBool (SettingsKeys::notifications, true);

    // The item writes the inverse of what was read now, whatever the file holds by the click.
    menu.addItem (notificationsItem, true, notificationsOn, [this, notificationsOn]
                  { writeSharedFlag (SettingsKeys::notifications, ! notificationsOn); });

    // Unlike the notifications item, this one inverts the processor's flag as it stands at the
    // click, and its tick comes from the processor rather than the file.
    menu.addItem (leftHandedItem, true, processor.leftHandedMouse, [this]
                  {
                      processor.leftHandedMouse = ! processor.leftHandedMouse;
                      writeSharedFlag (SettingsKeys::leftHandedMouse, processor.leftHandedMouse);

                      if (window.setLeftHanded)
                          window.setLeftHanded (processor.leftHandedMouse); });
    menu.addSeparator();

    // Building the menu changes the processor here: the value on file, or false if there is none,
    // replaces its flag. The tick and the toggle both start from that.
    processor.accelerateGui = settings.getSharedBool (SettingsKeys::accelerateGui, false);
    menu.addItem (acceleratedItem, true, processor.accelerateGui, [this]
                  {
                      processor.accelerateGui = ! processor.accelerateGui;
                      writeSharedFlag (SettingsKeys::accelerateGui, processor.accelerateGui);

                      if (window.setAccelerated)
                          window.setAccelerated (processor.accelerateGui); });

    juce::PopupMenu brightness, contrast;

    for (const auto& row : adjustments)
    {
        // Ticks need an exact float match, which holds for a value an item has set: 0.1f ticks
        // "+10%", while 0.12f would tick nothing. Each item passes on the other setting as it is
        // at the click.
        const auto value = row.value;
        brightness.addItem (row.label, true, processor.brightness == value, [this, value]
                            { setBrightnessContrast (value, processor.contrast); });
        contrast.addItem (row.label, true, processor.contrast == value, [this, value]
                          { setBrightnessContrast (processor.brightness, value); });
    }

    juce::PopupMenu pictures;
    pictures.addSubMenu (brightnessMenu, brightness, true);
    pictures.addSubMenu (contrastMenu, contrast, true);
    pictures.addSeparator();
    pictures.addItem (resetItem, [this]
                      { setBrightnessContrast (0.0f, 0.0f); });
    menu.addSubMenu (picturesMenu, pictures, true);

    juce::PopupMenu sizes;

    // The index ties together guiSizes, guiSizeItems and the cases of isGuiSizeTicked. A size
    // added without its own case would never be ticked.
    for (int i = 0; i < (int) guiSizes.size(); ++i)
    {
        const auto scale = guiSizes[(size_t) i];
        sizes.addItem (guiSizeItems[(size_t) i], true, isGuiSizeTicked (i, processor.guiScale), [this, scale]
                       { setGuiSize (scale); });
    }

    menu.addSubMenu (guiSizeMenu, sizes, true);
    menu.addSeparator();

    menu.addItem (webPageItem, [this]
                  { wexel::openWebPage (window.webPage); });
    menu.addItem (aboutItem, [this]
                  {
                      if (window.showAbout)
                          window.showAbout(); });
}

void OptionsMenu::setTailBlockSize (int size)
{
    // The size is stored first because the impulse load below isn't passed it.
    processor.setTailBlockSize (size);
    processor.loadImpulseSet (0, processor.sampleRate, processor.blockSize);
    processor.saveGlobalSettings();
}

void OptionsMenu::setBrightnessContrast (float brightness, float contrast)
{
    processor.brightness = brightness;
    processor.contrast = contrast;
    processor.saveGlobalSettings();

    if (window.applyBrightnessContrast)
        window.applyBrightnessContrast();
}

void OptionsMenu::setGuiSize (double scale)
{
    // Set before the resize, because setSize calls resized() synchronously and code run from there
    // may read the scale. Without an editor the scale is still saved.
    processor.guiScale = scale;

    if (auto* editor = window.editor)
        editor->setSize ((int) (scale * WindowLayout::width), (int) (scale * WindowLayout::height));

    processor.saveGlobalSettings();
}

void OptionsMenu::writeSharedFlag (const char* key, bool value)
{
    settings.loadSharedSettings();
    settings.setSharedInt (key, value ? 1 : 0);
    settings.saveSharedSettings();
}

void retintPictures (QuelvoAudioProcessor& processor, juce::Component& window, std::function<void()> whenDone)
{
    // The window may be deleted before the posted call runs, so the pointer is tested inside that
    // call, not when it is posted. Brightness and contrast are read now; a later change needs
    // another call. An empty whenDone is allowed.
    juce::Component::SafePointer<juce::Component> safeWindow (&window);

    processor.getSharedData().setBrightnessContrast (processor.brightness, processor.contrast, [safeWindow, whenDone]
                                                     { juce::MessageManager::callAsync ([safeWindow, whenDone]
                                                                                        {
                                                                                        if (safeWindow != nullptr && whenDone)
                                                                                            whenDone(); }); });
}
