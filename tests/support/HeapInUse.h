#pragma once

// What the heap holds, for the tests and benchmarks that look for memory left behind.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count (GCC ships no header for its interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quelvo::test
{
/** The bytes the allocator has handed out and not had back, over all its arenas (each thread
    may have its own) and mappings, from its own report: the system's memory it holds and its
    mapped chunks, less what lies free in it. */
inline double heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator takes the place of the C library's, whose report would stay empty.
    return (double) __sanitizer_get_current_allocated_bytes();
#else
    char* text = nullptr;
    size_t length = 0;
    auto* stream = open_memstream (&text, &length);
    if (stream == nullptr)
        return 0.0;

    malloc_info (0, stream);
    std::fclose (stream);
    const std::string xml (text, length);
    std::free (text);

    // The totals over every arena come last.
    const auto total = [&xml] (const std::string& tag)
    {
        const auto at = xml.rfind (tag);
        if (at == std::string::npos)
            return 0.0;
        const auto size = xml.find ("size=\"", at);
        return size == std::string::npos ? 0.0 : std::stod (xml.substr (size + 6));
    };

    return total ("<system type=\"current\"") + total ("<total type=\"mmap\"")
           - total ("<total type=\"fast\"") - total ("<total type=\"rest\"");
#endif
}
} // namespace quelvo::test
