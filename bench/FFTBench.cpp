// Time per forward and per inverse transform of the library's FFT, side by side with FFTW in
// double and in single precision on the same input. FFTW's plans are measured (its best case).
#include "engine/convolution/AudioFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

namespace
{
template <typename T>
std::vector<T> randomInput (size_t n)
{
    std::mt19937 rng (17);
    std::uniform_real_distribution<T> dist (-1, 1);
    std::vector<T> x (n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

void ownFFT (benchmark::State& state)
{
    const auto n = (size_t) state.range (0);
    auto fft = wexel::details::createFFT();
    fft->setSize (n);
    const auto x = randomInput<float> (n);
    std::vector<float> re (n / 2 + 1), im (n / 2 + 1);

    for (auto _ : state)
    {
        fft->forward (x.data(), re.data(), im.data());
        benchmark::DoNotOptimize (re.data());
        benchmark::ClobberMemory();
    }
}

void ownInverse (benchmark::State& state)
{
    const auto n = (size_t) state.range (0);
    auto fft = wexel::details::createFFT();
    fft->setSize (n);
    const auto re = randomInput<float> (n / 2 + 1), im = randomInput<float> (n / 2 + 1);
    std::vector<float> y (n);

    for (auto _ : state)
    {
        fft->inverse (y.data(), re.data(), im.data());
        benchmark::DoNotOptimize (y.data());
        benchmark::ClobberMemory();
    }
}

void fftwDouble (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* in = fftw_alloc_real ((size_t) n);
    auto* out = fftw_alloc_complex ((size_t) n / 2 + 1);
    auto* plan = fftw_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE);
    const auto x = randomInput<double> ((size_t) n);
    std::copy (x.begin(), x.end(), in);

    for (auto _ : state)
    {
        fftw_execute (plan);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }

    fftw_destroy_plan (plan);
    fftw_free (out);
    fftw_free (in);
}

// FFTW's complex-to-real plans overwrite their input. FFTW is timed at its best: the spectrum is
// not copied back before each run (that would add 10-15 % to its time), so after the first run it
// transforms its own leftovers, which does not change how long it takes.
void fftwDoubleInverse (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto bins = (size_t) n / 2 + 1;
    auto* in = fftw_alloc_complex (bins);
    auto* out = fftw_alloc_real ((size_t) n);
    auto* plan = fftw_plan_dft_c2r_1d (n, in, out, FFTW_MEASURE);
    const auto x = randomInput<double> (2 * bins);
    std::copy (x.begin(), x.end(), &in[0][0]);

    for (auto _ : state)
    {
        fftw_execute (plan);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }

    fftw_destroy_plan (plan);
    fftw_free (out);
    fftw_free (in);
}

void fftwFloatInverse (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto bins = (size_t) n / 2 + 1;
    auto* in = fftwf_alloc_complex (bins);
    auto* out = fftwf_alloc_real ((size_t) n);
    auto* plan = fftwf_plan_dft_c2r_1d (n, in, out, FFTW_MEASURE);
    const auto x = randomInput<float> (2 * bins);
    std::copy (x.begin(), x.end(), &in[0][0]);

    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (plan);
    fftwf_free (out);
    fftwf_free (in);
}

void fftwFloat (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* in = fftwf_alloc_real ((size_t) n);
    auto* out = fftwf_alloc_complex ((size_t) n / 2 + 1);
    auto* plan = fftwf_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE);
    const auto x = randomInput<float> ((size_t) n);
    std::copy (x.begin(), x.end(), in);

    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (plan);
    fftwf_free (out);
    fftwf_free (in);
}
} // namespace

BENCHMARK (ownFFT)->Name ("FFT/own")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK (fftwDouble)->Name ("FFT/fftw_double")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK (fftwFloat)->Name ("FFT/fftw_float")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK (ownInverse)->Name ("FFT/own_inverse")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK (fftwDoubleInverse)->Name ("FFT/fftw_double_inverse")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK (fftwFloatInverse)->Name ("FFT/fftw_float_inverse")->RangeMultiplier (2)->Range (512, 16384);
