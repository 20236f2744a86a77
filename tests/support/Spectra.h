#pragma once

// Spectra and band measurements for the tests that listen to sounds, computed with FFTW in
// double precision: independent of the plug-in's own transforms.
#include <juce_core/juce_core.h>

#include <fftw3.h>

#include <complex>
#include <vector>

namespace quelvo::test
{
using Spectrum = std::vector<std::complex<double>>;

/** The spectrum of x, cut or zero-padded to size samples (bins 0..size/2). */
inline Spectrum spectrumOf (const std::vector<double>& x, int size)
{
    std::vector<double> in ((size_t) size, 0.0);
    std::copy_n (x.begin(), std::min ((size_t) size, x.size()), in.begin());
    std::vector<fftw_complex> out ((size_t) size / 2 + 1);
    auto plan = fftw_plan_dft_r2c_1d (size, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);

    Spectrum s (out.size());
    for (size_t k = 0; k < out.size(); ++k)
        s[k] = { out[k][0], out[k][1] };
    return s;
}

/** The signal with every bin of its spectrum (an FFT of size samples, at least the signal's
    length) scaled by gain (frequency in Hz): a zero-phase filter. */
template <typename Gain>
std::vector<double> shaped (const std::vector<double>& x, int size, double sampleRate, Gain&& gain)
{
    const auto s = spectrumOf (x, size);
    std::vector<fftw_complex> in (s.size());
    for (size_t k = 0; k < s.size(); ++k)
    {
        const auto g = gain ((double) k * sampleRate / size);
        in[k][0] = s[k].real() * g;
        in[k][1] = s[k].imag() * g;
    }

    std::vector<double> out ((size_t) size);
    auto plan = fftw_plan_dft_c2r_1d (size, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);
    out.resize (x.size());
    for (auto& v : out)
        v /= size;
    return out;
}

/** The signal with every bin outside low..high Hz removed (a brick-wall band). */
inline std::vector<double> band (const std::vector<double>& x, double low, double high, double sampleRate)
{
    return shaped (x, (int) juce::nextPowerOfTwo ((int) x.size()), sampleRate, [low, high] (double f)
                   { return f >= low && f < high ? 1.0 : 0.0; });
}

inline double energy (const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    const auto* data = x.data();
    const auto end = std::min (to, x.size());
    double sum = 0.0;
    for (auto i = from; i < end; ++i)
        sum += data[i] * data[i];
    return sum;
}

/** Correlation at lag 0: +1 the same, 0 unrelated, -1 opposite. */
inline double correlation (const std::vector<double>& a, const std::vector<double>& b)
{
    double ab = 0.0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        ab += a[i] * b[i];
    return ab / std::sqrt (energy (a) * energy (b) + 1.0e-300);
}

inline double decibels (double powerRatio) { return 10.0 * std::log10 (std::max (powerRatio, 1.0e-30)); }

/** The 60 dB decay time of the octave band around centre, from the energy still to come falling
    from -5 dB to -25 dB (backward integration). */
inline double decayTime (const std::vector<double>& x, double centre, double sampleRate)
{
    const auto y = band (x, centre / std::sqrt (2.0), centre * std::sqrt (2.0), sampleRate);
    const auto all = energy (y);
    double remaining = all, t5 = -1.0, t25 = -1.0;
    for (size_t i = 0; i < y.size() && t25 < 0.0; ++i)
    {
        remaining -= y[i] * y[i];
        if (t5 < 0.0 && remaining < all * std::pow (10.0, -0.5))
            t5 = (double) i;
        if (remaining < all * std::pow (10.0, -2.5))
            t25 = (double) i;
    }
    return t25 > 0.0 ? (t25 - t5) * 3.0 / sampleRate : 0.0;
}

struct Brightness
{
    double centroid, above4k;
};

/** The mean frequency of the power spectrum and the share of the power above 4 kHz. */
inline Brightness brightnessOf (const std::vector<double>& x, double sampleRate)
{
    const auto size = (int) juce::nextPowerOfTwo ((int) x.size());
    const auto s = spectrumOf (x, size);
    double weighted = 0.0, total = 0.0, high = 0.0;
    for (size_t k = 1; k < s.size(); ++k)
    {
        const auto f = (double) k * sampleRate / size, p = std::norm (s[k]);
        weighted += f * p;
        total += p;
        high += f >= 4000.0 ? p : 0.0;
    }
    return { weighted / total, high / total };
}
} // namespace quelvo::test
