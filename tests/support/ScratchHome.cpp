#include "support/ScratchHome.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Plain arrays: they are ready before any constructor runs and are never destroyed.
char homePath[PATH_MAX];
char startingHomePath[PATH_MAX];
pid_t owner = 0;

int removeEntry (const char* path, const struct stat*, int, FTW*) { return ::remove (path); }

void removeScratchHome()
{
    // A child forked by a test exits through here too, while its parent still works in the home.
    if (owner == ::getpid())
        ::nftw (homePath, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

[[noreturn]] void cannotRun (const char* what)
{
    std::fprintf (stderr, "no scratch home (%s: %s): not running on the user's own files\n", what, std::strerror (errno));
    std::_Exit (70);
}

/** A path in the home; the program stops when it does not fit. */
const char* inHome (const char* tail, char (&path)[PATH_MAX])
{
    const auto length = std::snprintf (path, sizeof (path), "%s/%s", homePath, tail);

    if (length < 0 || length >= (int) sizeof (path))
        cannotRun (tail);

    return path;
}

void makeFolder (const char* tail)
{
    char path[PATH_MAX];

    if (::mkdir (inHome (tail, path), 0755) != 0)
        cannotRun (tail);
}

void point (const char* variable, const char* tail)
{
    char path[PATH_MAX];

    if (::setenv (variable, inHome (tail, path), 1) != 0)
        cannotRun (variable);
}

// Priority 101 comes before every constructor of default priority in the program, JUCE's among them.
__attribute__ ((constructor (101))) void makeScratchHome()
{
    if (const char* home = std::getenv ("HOME"))
        std::snprintf (startingHomePath, sizeof (startingHomePath), "%s", home);

    const char* temporary = std::getenv ("TMPDIR");

    if (temporary == nullptr || *temporary != '/')
        temporary = "/tmp";

    if (std::snprintf (homePath, sizeof (homePath), "%s/quelvo-home-XXXXXX", temporary) >= (int) sizeof (homePath)
        || ::mkdtemp (homePath) == nullptr)
        cannotRun (temporary);

    owner = ::getpid();
    std::atexit (removeScratchHome);

    for (const auto* folder : { "Documents", ".config", ".cache", ".local", ".local/share", ".local/state", "tmp" })
        makeFolder (folder);

    if (::setenv ("HOME", homePath, 1) != 0)
        cannotRun ("HOME");

    point ("XDG_CONFIG_HOME", ".config");
    point ("XDG_CACHE_HOME", ".cache");
    // The desktop trash follows XDG_DATA_HOME.
    point ("XDG_DATA_HOME", ".local/share");
    point ("XDG_STATE_HOME", ".local/state");
    point ("XDG_DOCUMENTS_DIR", "Documents");
    point ("TMPDIR", "tmp");
}
} // namespace

namespace quelvo::test
{
const char* scratchHome() { return homePath; }
const char* startingHome() { return startingHomePath; }
} // namespace quelvo::test
