#pragma once

// The hottest convolution kernels are also built for AVX2 and the better one is picked when the
// module loads. Sanitizer builds keep the one generic form: their runtimes are not ready yet
// when the loader resolves the choice.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(QUELVO_NO_VECTOR_CLONES)
    #define QUELVO_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define QUELVO_VECTOR_CLONES
#endif

// Kernels written once as an always-inlined body and instantiated twice: for AVX2 with fused
// multiply-add, and generic. The choice is made once, when the module's statics are set up,
// from what the processor reports; sanitizer builds always take the generic form, and so does a
// process under valgrind, whose decoder does not know every AVX2 form the compiler emits (a host
// run under it would stop at the first transform).
#if defined(__x86_64__) && defined(__GNUC__)
    #define QUELVO_AVX2_FMA __attribute__ ((target ("avx2,fma")))
    #define QUELVO_KERNEL_BODY __attribute__ ((always_inline)) inline

    #include <valgrind/valgrind.h>

namespace wexel::vector
{
inline bool hasAvx2Fma() noexcept
{
    #if defined(QUELVO_NO_VECTOR_CLONES)
    return false;
    #else
    if (RUNNING_ON_VALGRIND)
        return false;

    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    #endif
}
} // namespace wexel::vector
#else
    #define QUELVO_AVX2_FMA
    #define QUELVO_KERNEL_BODY inline

namespace wexel::vector
{
inline bool hasAvx2Fma() noexcept { return false; }
} // namespace wexel::vector
#endif

// The vector helpers are inlined into both builds of each kernel; what GCC says about passing
// them by value between functions built for different targets does not apply.
#if defined(__GNUC__) && ! defined(__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace wexel::vector
{
/** Eight floats, or four doubles, as one value; the generic build lowers each operation to what
    the target has. Loads and stores take any alignment. */
typedef float Float8 __attribute__ ((vector_size (32)));
typedef double Double4 __attribute__ ((vector_size (32)));

template <typename Vector, typename Sample>
QUELVO_KERNEL_BODY Vector loadVector (const Sample* p) noexcept
{
    Vector v;
    __builtin_memcpy (&v, p, sizeof (v));
    return v;
}

template <typename Vector, typename Sample>
QUELVO_KERNEL_BODY void storeVector (Sample* p, Vector v) noexcept
{
    __builtin_memcpy (p, &v, sizeof (v));
}

QUELVO_KERNEL_BODY Float8 load8 (const float* p) noexcept { return loadVector<Float8> (p); }
QUELVO_KERNEL_BODY void store8 (float* p, Float8 v) noexcept { storeVector (p, v); }
QUELVO_KERNEL_BODY Double4 load4 (const double* p) noexcept { return loadVector<Double4> (p); }
QUELVO_KERNEL_BODY void store4 (double* p, Double4 v) noexcept { storeVector (p, v); }
} // namespace wexel::vector
