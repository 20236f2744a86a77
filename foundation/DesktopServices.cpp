/*
 * Opens URIs through a replaceable launcher and moves files to the trash through GIO. Web pages
 * and folders are checked first, then both pass through launchUri, which picks the launcher held
 * in one function-local static. Trashing bypasses that launcher and calls GIO directly, so a
 * replacement set with setUriLauncher does not intercept it.
 */
#include "foundation/DesktopServices.h"

#include <gio/gio.h>

namespace wexel
{
namespace
{
bool launchWithGio (const juce::String& uri)
{
    GError* error = nullptr;
    const auto launched = g_app_info_launch_default_for_uri (uri.toRawUTF8(), nullptr, &error);

    if (error != nullptr)
    {
        DBG ("No handler opened " << uri << ": " << error->message);
        g_error_free (error);
    }

    return launched != FALSE;
}

UriLauncher& currentLauncher()
{
    static UriLauncher launcher;
    return launcher;
}
} // namespace

bool launchUri (const juce::String& uri)
{
    // An empty std::function tests false, so GIO handles the URI until a launcher is set, and
    // again after an empty one is stored.
    if (auto& launcher = currentLauncher())
        return launcher (uri);

    return launchWithGio (uri);
}

void setUriLauncher (UriLauncher launcher)
{
    currentLauncher() = std::move (launcher);
}

bool isWebPageAddress (const juce::String& address)
{
    if (address.isEmpty() || address.length() > 2048)
        return false;

    // Only the characters a URI may hold as they stand (GIO's parser lets spaces and quotes by).
    for (auto c : address)
        if (c <= 0x20 || c >= 0x7f || juce::String ("\"<>\\^`{|}").containsChar (c))
            return false;

    GError* error = nullptr;
    auto* uri = g_uri_parse (address.toRawUTF8(), G_URI_FLAGS_NONE, &error);

    if (uri == nullptr)
    {
        g_error_free (error);
        return false;
    }

    const juce::String scheme (g_uri_get_scheme (uri));
    const auto* host = g_uri_get_host (uri);
    const auto hasHost = host != nullptr && *host != 0;
    g_uri_unref (uri);

    return hasHost && (scheme == "http" || scheme == "https");
}

bool openWebPage (const juce::String& address)
{
    return isWebPageAddress (address) && launchUri (address);
}

juce::String fileUri (const juce::File& file)
{
    auto* gioFile = g_file_new_for_path (file.getFullPathName().toRawUTF8());
    auto* uri = g_file_get_uri (gioFile);
    const auto result = juce::String::fromUTF8 (uri);
    // The URI string is the caller's to free, hence the copy into result first.
    g_free (uri);
    g_object_unref (gioFile);
    return result;
}

bool openFolder (const juce::File& folder)
{
    return folder.isDirectory() && launchUri (fileUri (folder));
}

juce::Result moveToTrash (const juce::File& file)
{
    // exists() is also true for a directory, so folders can be trashed too.
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return juce::Result::fail ("There is no file at " + file.getFullPathName() + ".");

    auto* gioFile = g_file_new_for_path (file.getFullPathName().toRawUTF8());
    GError* error = nullptr;
    const auto trashed = g_file_trash (gioFile, nullptr, &error);
    g_object_unref (gioFile);

    if (trashed == FALSE)
    {
        const auto reason = error != nullptr ? juce::String::fromUTF8 (error->message) : juce::String ("unknown error");

        if (error != nullptr)
            g_error_free (error);

        return juce::Result::fail (reason);
    }

    return juce::Result::ok();
}
} // namespace wexel
