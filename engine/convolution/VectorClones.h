#pragma once

// The hottest convolution kernels are also built for AVX2 and the better one is picked when the
// module loads. Sanitizer builds keep the one generic form: their runtimes are not ready yet
// when the loader resolves the choice.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(QUELVO_NO_VECTOR_CLONES)
    #define QUELVO_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define QUELVO_VECTOR_CLONES
#endif
