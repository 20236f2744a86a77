// The counting allocation functions; see HeapCounter.h.
#include "support/HeapCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
// Constant-initialised and defined in the executable, so reading them never allocates.
thread_local bool countingHere = false;
thread_local long allocationsHere = 0;
thread_local long releasesHere = 0;
thread_local long threadStartsHere = 0;

inline void noteAllocation() noexcept
{
    if (countingHere)
        ++allocationsHere;
}

// Releasing a null pointer frees nothing, so it is not counted.
inline void noteRelease (void* p) noexcept
{
    if (countingHere && p != nullptr)
        ++releasesHere;
}
} // namespace

// Without a sanitizer, which brings its own allocator, the C allocation functions are replaced
// as well: JUCE's buffers take their memory from malloc, not from operator new.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define QUELVO_COUNT_C_ALLOCATIONS 0
#else
    #define QUELVO_COUNT_C_ALLOCATIONS 1
#endif

// The header tests the same sanitizer macros on its own. If the two conditions drift apart, the
// build stops here instead of tests trusting the wrong constant.
static_assert ((QUELVO_COUNT_C_ALLOCATIONS != 0) == quelvo::test::countsCAllocations);

#if QUELVO_COUNT_C_ALLOCATIONS
extern "C"
{
    // glibc's own entry points. Calling malloc by its usual name from the replacement would
    // recurse, and these need no symbol lookup, which could itself allocate.
    void* __libc_malloc (size_t) noexcept;
    void* __libc_calloc (size_t, size_t) noexcept;
    void* __libc_realloc (void*, size_t) noexcept;
    void* __libc_memalign (size_t, size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (size_t size) noexcept
    {
        // Noted before the request is made, so a failed attempt counts too.
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Counts as one allocation and no release, even when the block moves. A malloc, a realloc and
    // a free therefore give two allocations and one release, so the difference is not the number
    // of live blocks.
    void* realloc (void* p, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        noteRelease (p);
        __libc_free (p);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // Reports failure through the return value. A null result for zero bytes still counts as
        // success.
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    // A new thread's stack and thread-local storage come from the C heap; they are the thread
    // start's, not the caller's.
    int pthread_create (pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes, void* (*entry) (void*), void* __restrict argument) noexcept
    {
        using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
        // Counting pauses for the whole call, covering both the symbol lookup and what the real
        // function allocates. The new thread has its own flag, which starts out false.
        const auto wasCounting = countingHere;
        countingHere = false;
        // RTLD_NEXT finds the definition behind this one; the plain name would lead back here. The
        // lookup runs once per process.
        static const auto create = reinterpret_cast<Create> (dlsym (RTLD_NEXT, "pthread_create"));
        const auto result = create (thread, attributes, entry, argument);

        // Tests the saved flag, since the live one is off by now. The attempt counts whatever the
        // result.
        if (wasCounting)
            ++threadStartsHere;

        countingHere = wasCounting;
        return result;
    }
}

    // operator new takes its memory from the counting malloc above.
    #define QUELVO_NOTE_NEW()
    // Both macros are empty here because noting again would count each new and delete twice.
    #define QUELVO_NOTE_DELETE(p)
#else
    // Here malloc belongs to the sanitizer and does not count, so the operators must.
    // pthread_create is not replaced either, so threadStarts stays 0.
    #define QUELVO_NOTE_NEW() noteAllocation()
    #define QUELVO_NOTE_DELETE(p) noteRelease (p)
#endif

namespace
{
void* allocate (std::size_t size)
{
    QUELVO_NOTE_NEW();

    // malloc may return null for zero bytes, which would look like exhaustion, while operator new
    // must return a distinct pointer. Hence at least one byte.
    if (auto* p = std::malloc (size > 0 ? size : 1))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    QUELVO_NOTE_NEW();
    // posix_memalign rejects alignments below the size of a pointer, so with 8-byte pointers a
    // request for 4 becomes 8.
    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    void* p = nullptr;

    if (posix_memalign (&p, align, size > 0 ? size : 1) == 0 && p != nullptr)
        return p;

    throw std::bad_alloc();
}

// Serves plain and aligned blocks alike, because free also accepts memory from posix_memalign.
void release (void* p) noexcept
{
    QUELVO_NOTE_DELETE (p);
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Turns the exception from allocate() into the null pointer that callers of this form check for.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
// The size is not needed: free finds the block's extent itself.
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace quelvo::test
{
// The flag goes up last, after the counters are cleared. Scopes on one thread do not nest: an
// inner one resets the outer's counts, and its end stops the outer's counting.
CountedScope::CountedScope() noexcept
{
    allocationsHere = 0;
    releasesHere = 0;
    threadStartsHere = 0;
    countingHere = true;
}

// Clears the flag of the thread it runs on, so a scope must end on the thread that opened it.
CountedScope::~CountedScope() { countingHere = false; }

// Counting ends before the figures are read, so later work in the test, such as its assertions,
// stays out of them.
HeapUse CountedScope::stop() noexcept
{
    countingHere = false;
    return { allocationsHere, releasesHere, threadStartsHere };
}
} // namespace quelvo::test
