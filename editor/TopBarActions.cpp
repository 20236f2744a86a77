/*
 * Carries out three top-bar actions on controls and windows that the caller owns: filling the
 * links menu, randomising knobs and switches, and showing the news pop-up. Menu items come from
 * one helper, which gets its picture from another. Nothing is kept here between calls; lasting
 * effects land in the objects passed in.
 */
#include "editor/TopBarActions.h"
#include "editor/widgets/WexelLookAndFeel.h"
#include "foundation/DesktopServices.h"
#include "foundation/GlobalSettings.h"
#include "foundation/SettingsKeys.h"
#include "foundation/WebAddresses.h"
#include "news/NotificationWindow.h"
#include "news/PluginNotifications.h"

#include <BinaryData.h>

namespace TopBarActions
{
namespace
{
// Returns null when the resource is unknown or cannot be parsed, and the menu item then has no
// picture.
std::unique_ptr<juce::Drawable> icon (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    auto drawable = data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colour (wexel::WexelColours::darkText));

    return drawable;
}

void addPage (juce::PopupMenu& menu, const juce::String& text, const char* iconName, const char* address)
{
    juce::PopupMenu::Item item (text);
    item.setImage (icon (iconName));
    // The lambda keeps the bare pointer and runs only when the item is chosen, so address must
    // outlive the menu.
    item.setAction ([address]
                    { wexel::openWebPage (address); });
    menu.addItem (std::move (item));
}
} // namespace

void fillLinksMenu (juce::PopupMenu& menu)
{
    menu.clear();
    addPage (menu, WebAddresses::makerSiteText, "nemrithlogo_svg", WebAddresses::makerSite);
    menu.addSeparator();
    addPage (menu, "Join our Discord server", "social_discord_svg", WebAddresses::discord);
    addPage (menu, "Follow us on Instagram", "social_instagram_svg", WebAddresses::instagram);
    addPage (menu, "Follow us on Bluesky", "social_bluesky_svg", WebAddresses::bluesky);
    addPage (menu, "Follow us on Facebook", "social_facebook_svg", WebAddresses::facebook);
    addPage (menu, "Watch us on Youtube", "social_youtube_svg", WebAddresses::youtube);
}

void randomiseControls (const juce::Array<wexel::WexelKnob*>& knobs, const juce::Array<wexel::WexelButton*>& switches, juce::Random& random)
{
    for (auto* knob : knobs)
    {
        // Skipped before the draw, so a locked knob uses up no random number and the next unlocked
        // one takes it.
        if (knob->randomLocked)
            continue;

        // nextFloat stays below 1, so a draw of 0.678 becomes 67.8, then 67, then 0.67, and 1.0 is
        // never reached.
        const auto value = std::floor (random.nextFloat() * 100.0f) / 100.0f;

        // Synchronously: with an asynchronous change message the next refresh would read the
        // parameter's old value back into the knob before its listener had written the new one.
        knob->setValue (value, juce::sendNotificationSync);
        knob->updateValueLabel();
    }

    for (auto* button : switches)
    {
        if (button->locked)
            continue;

        button->setToggleState (random.nextBool(), juce::sendNotificationSync);
    }
}

void showNotifications (wexel::NotificationWindow& window, wexel::WexelTopNotificationAmount& badge, GlobalSettings& settings,
                        wexel::PluginNotifications& notifications)
{
    window.clearNotifications();
    settings.loadSharedSettings();

    if (! settings.getSharedBool (SettingsKeys::notifications, true))
    {
        window.addNotification (notificationsOff.title, notificationsOff.text, "#", notificationsOff.type);
        window.showNotifications();
        // Leaving here keeps the badge and the unseen flag as they were, since no notice has been
        // shown.
        return;
    }

    const auto records = notifications.getNotifications();

    for (const auto& record : records)
        window.addNotification (record.title, record.text, record.link, record.type);

    if (records.isEmpty())
        window.addNotification (noNews.title, noNews.text, "#", noNews.type);

    window.showNotifications();
    badge.setSize (11, 16);
    // number is a plain field, so the badge must be told to redraw afterwards.
    badge.number = 0;
    badge.repaint();
    notifications.clearUnseen();
}
} // namespace TopBarActions
