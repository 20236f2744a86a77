#pragma once

// Counts the heap calls of one thread. A program that links HeapCounter.cpp has its global
// allocation functions replaced by ones that count, on the calling thread only and only inside
// a CountedScope, every allocation and release; outside a scope they only forward. Modules that
// the program loads at run time allocate through the same functions. Starting a thread, which
// the audio thread may do, is counted apart from the heap it takes.

namespace quelvo::test
{
/** What a CountedScope saw. */
struct HeapUse
{
    long allocations = 0, releases = 0, threadStarts = 0;
};

/** True when malloc and friends are counted too. Under a sanitizer, which brings its own
    allocator, only operator new and delete are. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool countsCAllocations = false;
#else
inline constexpr bool countsCAllocations = true;
#endif

/** Counts the heap calls that this thread makes while the scope lives. */
class CountedScope
{
public:
    CountedScope() noexcept;
    ~CountedScope();

    /** Stops counting and returns what was seen. */
    HeapUse stop() noexcept;

    CountedScope (const CountedScope&) = delete;
    CountedScope& operator= (const CountedScope&) = delete;
};
} // namespace quelvo::test
