#pragma once

#include <random>
#include <vector>

namespace quelvo::test
{
/** Uniform noise in [-amplitude, amplitude], the same for the same seed. */
inline std::vector<float> noise (size_t n, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x (n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

/** The first x.size() samples of x convolved with h, summed in double. */
inline std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) x[n - k] * (double) h[k];
    return y;
}
} // namespace quelvo::test
