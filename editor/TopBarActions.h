#pragma once

#include "editor/widgets/WexelButton.h"
#include "editor/widgets/WexelKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalSettings;

namespace wexel
{
class NotificationWindow;
class PluginNotifications;
class WexelTopNotificationAmount;
} // namespace wexel

/** What the top bar's product strip, randomiser and "Notifications" button do. The window holds
    the controls and calls these from their click actions (message thread). */
namespace TopBarActions
{
/** The texts of the two entries the pop-up shows when there is no notice to show. */
struct Placeholder
{
    const char* title;
    const char* text;
    const char* type;
};

inline constexpr Placeholder notificationsOff { "Notifications are off", "Switch them on in the options menu to hear of new versions.", "silent" };
inline constexpr Placeholder noNews { "No news", "Quelvo is up to date.", "news" };

/** Empties the menu and fills it with the maker's site, a separator and the five social pages,
    each with its icon; every item opens a built-in https address through the page launcher. */
void fillLinksMenu (juce::PopupMenu& menu);

/** Gives every unlocked knob a random value in hundredths (0 to 0.99) and every unlocked switch
    a random state, in list order, one draw of random each. A knob's value reaches its listener
    at once, so the window writes the parameter before any refresh could read the old one
    back; a switch whose state does not change sends nothing. */
void randomiseControls (const juce::Array<wexel::WexelKnob*>& knobs, const juce::Array<wexel::WexelButton*>& switches, juce::Random& random);

/** Fills the pop-up with the fetcher's notices (a placeholder when there is none, or when the
    notifications setting is off), shows it, and unless the setting is off clears the badge and
    the fetcher's unseen flag. The setting is read afresh from the maker-wide file. */
void showNotifications (wexel::NotificationWindow& window, wexel::WexelTopNotificationAmount& badge, GlobalSettings& settings,
                        wexel::PluginNotifications& notifications);
} // namespace TopBarActions
