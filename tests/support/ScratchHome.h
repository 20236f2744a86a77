#pragma once

// Linked into every test and benchmark program: before any other static constructor of the
// program runs, a fresh folder in the temporary folder becomes the program's home (HOME, the XDG
// folders and TMPDIR point into it), and it is removed when the program exits. So no test or
// benchmark reads or writes the user's own settings, presets, caches or temporary files, and a
// program that leaves something behind leaves it only there.
namespace quelvo::test
{
/** The scratch home of this program. */
const char* scratchHome();

/** HOME as the program was started with (empty when it was unset): only for the default paths
    of a tool's options, never for anything a test reads or writes. */
const char* startingHome();
} // namespace quelvo::test
