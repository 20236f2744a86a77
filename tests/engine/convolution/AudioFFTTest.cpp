/*
 * Checks the forward and inverse transforms against independent double-precision references, and
 * the storage rules of Buffer. Each transform test makes seeded noise or a simple signal, calls
 * setSize, then runs the transform through raw pointers, so the arrays must already fit that size:
 * n samples and n / 2 + 1 bins. Small sizes are compared with a directly summed DFT and larger
 * ones with FFTW, both through expectMatchesReference. Round trips then tie the two directions
 * together, including the inverse's 1 / N scaling.
 */
#include "engine/convolution/AudioFFT.h"
#include "engine/convolution/Buffer.h"
#include "support/TestSignals.h"

#include <fftw3.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
std::vector<float> randomSignal (size_t n, unsigned seed)
{
    return quelvo::test::noise (n, seed);
}

// The forward result is rounded to float, so a bin may be off by a few units in the last
// place of its own size or of the typical bin size (sqrt N for unit-range noise).
double binTolerance (double reference, size_t n)
{
    // The sqrt term keeps the tolerance useful for bins near zero. With n = 16384 it is 128, so a
    // zero bin may be off by about 6.1e-5.
    return 4.0 * FLT_EPSILON * (std::abs (reference) + std::sqrt ((double) n));
}

struct Spectrum
{
    // The fill of -7 makes a bin that the transform leaves unwritten stand out, which zeros would
    // hide in the imaginary parts. A real signal of 256 samples needs 129 bins, since the upper
    // half only mirrors the lower.
    explicit Spectrum (size_t n)
        : re (n / 2 + 1, -7.0f)
        , im (n / 2 + 1, -7.0f)
    {
    }
    std::vector<float> re, im;
};

// The transform must already be set to x.size(), because no length is passed along with the
// pointers.
Spectrum forwardOf (wexel::details::AudioFFTImpl& fft, const std::vector<float>& x)
{
    Spectrum s (x.size());
    fft.forward (x.data(), s.re.data(), s.im.data());
    return s;
}

// FFTW's unscaled real-to-complex transform has the same sign convention as the forward transform.
std::vector<std::complex<double>> fftwForward (const std::vector<float>& x)
{
    const auto n = x.size();
    std::vector<double> in (x.begin(), x.end());
    std::vector<fftw_complex> out (n / 2 + 1);
    // FFTW_ESTIMATE plans without touching the arrays, so the input may be filled beforehand. A
    // measuring plan would overwrite it.
    auto* plan = fftw_plan_dft_r2c_1d ((int) n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);

    std::vector<std::complex<double>> result;
    for (auto& bin : out)
        result.emplace_back (bin[0], bin[1]);
    return result;
}

void expectMatchesReference (const Spectrum& s, const std::vector<std::complex<double>>& reference, size_t n)
{
    // A failed ASSERT leaves only this helper, so a caller's loop still goes on to its next size.
    ASSERT_EQ (s.re.size(), reference.size());
    for (size_t k = 0; k < reference.size(); ++k)
    {
        ASSERT_NEAR (s.re[k], reference[k].real(), binTolerance (reference[k].real(), n)) << "bin " << k << " of " << n;
        ASSERT_NEAR (s.im[k], reference[k].imag(), binTolerance (reference[k].imag(), n)) << "bin " << k << " of " << n;
    }

    // The first and last bins of a real signal have no imaginary part, so exact zeros are demanded
    // here rather than small values.
    EXPECT_EQ (s.im.front(), 0.0f);
    EXPECT_EQ (s.im.back(), 0.0f);
}
} // namespace

TEST (OouraFFT, ForwardMatchesNaiveDftForSmallSizes)
{
    for (size_t n = 2; n <= 512; n *= 2)
    {
        const auto x = randomSignal (n, (unsigned) n);

        std::vector<std::complex<double>> dft;
        for (size_t k = 0; k <= n / 2; ++k)
        {
            std::complex<long double> sum = 0;
            for (size_t j = 0; j < n; ++j)
            {
                // Reducing k * j modulo n keeps the angle within one turn, where cos and sin lose
                // less precision. For n = 8, k = 3, j = 5 the product 15 becomes 7, which is the
                // same point on the circle.
                const auto angle = -2.0L * 3.14159265358979323846264338327950288L * (long double) ((k * j) % n) / (long double) n;
                sum += (long double) x[j] * std::complex<long double> (std::cos (angle), std::sin (angle));
            }
            dft.emplace_back ((double) sum.real(), (double) sum.imag());
        }

        auto fft = wexel::details::createFFT();
        fft->setSize (n);
        expectMatchesReference (forwardOf (*fft, x), dft, n);
    }
}

TEST (OouraFFT, ForwardMatchesFftwUpTo16384)
{
    for (size_t n = 2; n <= 16384; n *= 2)
    {
        const auto x = randomSignal (n, 1000u + (unsigned) n);
        auto fft = wexel::details::createFFT();
        fft->setSize (n);
        expectMatchesReference (forwardOf (*fft, x), fftwForward (x), n);
    }
}

TEST (OouraFFT, InverseMatchesFftwNormalised)
{
    for (size_t n = 2; n <= 16384; n *= 2)
    {
        // A spectrum of a real signal, apart from the two imaginary parts that must be ignored.
        auto re = randomSignal (n / 2 + 1, 7u * (unsigned) n);
        auto im = randomSignal (n / 2 + 1, 9u * (unsigned) n);

        std::vector<fftw_complex> in (n / 2 + 1);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            in[k][0] = re[k];
            in[k][1] = (k == 0 || k == n / 2) ? 0.0 : im[k];
        }

        std::vector<double> out (n);
        // A complex-to-real plan may destroy its input, which is harmless because re and im hold
        // their own copies.
        auto* plan = fftw_plan_dft_c2r_1d ((int) n, in.data(), out.data(), FFTW_ESTIMATE);
        fftw_execute (plan);
        fftw_destroy_plan (plan);

        // These go in after the reference was computed with zeros in both places, so an inverse
        // that read either value would miss the expected samples.
        im[0] = 123.0f;
        im[n / 2] = -55.0f;

        auto fft = wexel::details::createFFT();
        fft->setSize (n);
        std::vector<float> y (n, -9.0f);
        fft->inverse (y.data(), re.data(), im.data());

        for (size_t i = 0; i < n; ++i)
        {
            const auto expected = out[i] / (double) n; // FFTW's inverse gives N times the signal
            // Adding 1.0 gives samples near zero an absolute allowance of about 4.8e-7.
            ASSERT_NEAR (y[i], expected, 4.0 * FLT_EPSILON * (std::abs (expected) + 1.0)) << "sample " << i << " of " << n;
        }
    }
}

TEST (OouraFFT, InverseOfForwardGivesTheSignalBack)
{
    for (size_t n : { 2u, 4u, 8u, 16u, 64u, 1024u, 8192u, 16384u })
    {
        const auto x = randomSignal (n, 42u + (unsigned) n);
        auto fft = wexel::details::createFFT();
        fft->setSize (n);

        auto s = forwardOf (*fft, x);
        std::vector<float> y (n);
        fft->inverse (y.data(), s.re.data(), s.im.data());

        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR (y[i], x[i], 1e-6) << "sample " << i << " of " << n;
    }
}

TEST (OouraFFT, ImpulseIsFlatAndConstantIsAllInBinZero)
{
    for (size_t n : { 2u, 4u, 8u, 32u, 4096u })
    {
        auto fft = wexel::details::createFFT();
        fft->setSize (n);

        std::vector<float> impulse (n, 0.0f);
        impulse[0] = 1.0f;
        const auto flat = forwardOf (*fft, impulse);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR (flat.re[k], 1.0f, 1e-6) << k;
            EXPECT_NEAR (flat.im[k], 0.0f, 1e-6) << k;
        }

        const auto dc = forwardOf (*fft, std::vector<float> (n, 1.0f));
        // A constant 1 sums to n in bin zero, so the tolerance grows with n: about 0.0041 for
        // 4096.
        EXPECT_NEAR (dc.re[0], (float) n, 1e-6 * (double) n);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR (dc.im[k], 0.0f, 1e-5) << k;
            if (k > 0)
            {
                EXPECT_NEAR (dc.re[k], 0.0f, 1e-5) << k;
            }
        }
    }
}

TEST (OouraFFT, ResizingKeepsOrRebuildsTheTables)
{
    // One object sized again and again, with the same size and with others, in both directions.
    auto fft = wexel::details::createFFT();
    // The repeats of 8192 and 16 cover an unchanged size, 16 to 2 shrinks and 2 to 4096 to 16384
    // grows. Tables left over from another size would show up against the fresh reference.
    for (size_t n : { 8192u, 8192u, 16u, 16u, 2u, 4096u, 16384u, 8192u })
    {
        fft->setSize (n);
        const auto x = randomSignal (n, 3u * (unsigned) n);
        expectMatchesReference (forwardOf (*fft, x), fftwForward (x), n);
    }
}

TEST (AudioFFT, FrontObjectForwardsToTheTransform)
{
    wexel::AudioFFT fft;
    fft.setSize (256);
    EXPECT_EQ (wexel::AudioFFT::spectrumSize (256), 129u);

    const auto x = randomSignal (256, 5u);
    // The front object is called directly, since forwardOf accepts only the inner transform type.
    Spectrum s (256);
    fft.forward (x.data(), s.re.data(), s.im.data());
    expectMatchesReference (s, fftwForward (x), 256);

    std::vector<float> y (256);
    fft.inverse (y.data(), s.re.data(), s.im.data());
    for (size_t i = 0; i < 256; ++i)
        EXPECT_NEAR (y[i], x[i], 1e-6);
}

TEST (Buffer, ResizeAlwaysZeroesAndSwapExchangesStorage)
{
    wexel::Buffer<float> a;
    EXPECT_EQ (a.getSize(), 0u);
    EXPECT_EQ (a.getData(), nullptr);

    a.resize (16);
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ (a[i], 0.0f);
        // Starting at 1 makes every element nonzero, so the next resize cannot pass on a value
        // that was already zero.
        a[i] = (float) i + 1.0f;
    }

    a.resize (16);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (a[i], 0.0f) << "a resize to the same size still clears";

    a[3] = 5.0f;
    wexel::Buffer<float> b (4);
    // Taken before the swap, this pointer shows that the storage itself changes hands instead of
    // being copied.
    const auto* aData = a.getData();
    a.swapWith (b);
    EXPECT_EQ (b.getData(), aData);
    EXPECT_EQ (b.getSize(), 16u);
    EXPECT_EQ (b[3], 5.0f);
    EXPECT_EQ (a.getSize(), 4u);

    b.resize (0);
    EXPECT_EQ (b.getSize(), 0u);
}
