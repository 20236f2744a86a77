#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the plug-in asks of the desktop: opening pages and folders, and the trash.

    Everything goes through GIO, which starts the desktop's handler without a shell, so no
    text from a file name, a setting or the network can become a command.
*/
namespace wexel
{
/** Hands a URI to the desktop's default handler; false when it was refused or failed. */
using UriLauncher = std::function<bool (const juce::String& uri)>;

/** Opens a URI through the current launcher: GIO's, unless a test has put its own in place. */
bool launchUri (const juce::String& uri);

/** Puts a launcher in place of GIO's (tests record instead of opening); an empty function puts
    GIO's back. */
void setUriLauncher (UriLauncher launcher);

/** True for an absolute http or https address with a host and nothing that a URI may not hold. */
bool isWebPageAddress (const juce::String& address);

/** Opens an http or https page in the default browser; any other address is refused. */
bool openWebPage (const juce::String& address);

/** The file:// URI of a path, escaped by GIO. */
juce::String fileUri (const juce::File& file);

/** Shows an existing folder in the desktop's file manager. */
bool openFolder (const juce::File& folder);

/** Moves a file to the desktop trash the freedesktop way (the trash of its volume, with an info
    record that lets the desktop restore it). Fails with GIO's reason; never reports a file
    that is still in place as gone. */
juce::Result moveToTrash (const juce::File& file);
} // namespace wexel
