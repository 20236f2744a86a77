#pragma once

/** The maker's web addresses. They are fixed when the plug-in is built and are all https:
    nothing downloaded, read from a file or typed by the user ever supplies a link. */
namespace WebAddresses
{
constexpr bool isHttps (const char* address)
{
    const char* prefix = "https://";

    for (; *prefix != 0; ++prefix, ++address)
        if (*address != *prefix)
            return false;

    return *address != 0 && *address != '/';
}

inline constexpr const char* makerSite = "https://www.nemrith.com";
inline constexpr const char* makerSiteText = "www.nemrith.com";
inline constexpr const char* accountPage = "https://www.nemrith.com/account/?source=pni";

/** The news service: the fetcher appends the file name it asks for. */
inline constexpr const char* newsEndpoint = "https://www.nemrith.com/pn/";

inline constexpr const char* discord = "https://discord.gg/nemrith";
inline constexpr const char* instagram = "https://www.instagram.com/nemrith/";
inline constexpr const char* bluesky = "https://bsky.app/profile/nemrith.com";
inline constexpr const char* facebook = "https://www.facebook.com/nemrith";
inline constexpr const char* youtube = "https://www.youtube.com/@nemrith";

static_assert (isHttps (makerSite) && isHttps (accountPage) && isHttps (newsEndpoint));
static_assert (isHttps (discord) && isHttps (instagram) && isHttps (bluesky) && isHttps (facebook) && isHttps (youtube));
} // namespace WebAddresses
