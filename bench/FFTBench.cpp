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

/** FFTW's real-data interface in one precision, so that one benchmark serves both. */
struct FftwDouble
{
    using Real = double;
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static Real* allocReal (size_t n) { return fftw_alloc_real (n); }
    static Complex* allocComplex (size_t n) { return fftw_alloc_complex (n); }
    static Plan forward (int n, Real* in, Complex* out) { return fftw_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE); }
    static Plan inverse (int n, Complex* in, Real* out) { return fftw_plan_dft_c2r_1d (n, in, out, FFTW_MEASURE); }
    static void execute (Plan plan) { fftw_execute (plan); }
    static void destroy (Plan plan) { fftw_destroy_plan (plan); }
    static void release (void* memory) { fftw_free (memory); }
};

struct FftwFloat
{
    using Real = float;
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static Real* allocReal (size_t n) { return fftwf_alloc_real (n); }
    static Complex* allocComplex (size_t n) { return fftwf_alloc_complex (n); }
    static Plan forward (int n, Real* in, Complex* out) { return fftwf_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE); }
    static Plan inverse (int n, Complex* in, Real* out) { return fftwf_plan_dft_c2r_1d (n, in, out, FFTW_MEASURE); }
    static void execute (Plan plan) { fftwf_execute (plan); }
    static void destroy (Plan plan) { fftwf_destroy_plan (plan); }
    static void release (void* memory) { fftwf_free (memory); }
};

// The input is written after planning, since measuring a plan overwrites its arrays. FFTW's
// complex-to-real plans also overwrite their input: FFTW is timed at its best, so the spectrum
// is not copied back before each inverse run (that would add 10-15 % to its time), and after
// the first run it transforms its own leftovers, which does not change how long it takes.
template <typename Fftw, bool inverse>
void fftwTransform (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    const auto bins = (size_t) n / 2 + 1;
    auto* real = Fftw::allocReal ((size_t) n);
    auto* complex = Fftw::allocComplex (bins);
    auto plan = inverse ? Fftw::inverse (n, complex, real) : Fftw::forward (n, real, complex);

    const auto x = randomInput<typename Fftw::Real> (inverse ? 2 * bins : (size_t) n);
    std::copy (x.begin(), x.end(), inverse ? &complex[0][0] : real);

    for (auto _ : state)
    {
        Fftw::execute (plan);
        benchmark::DoNotOptimize (inverse ? (void*) real : (void*) complex);
        benchmark::ClobberMemory();
    }

    Fftw::destroy (plan);
    Fftw::release (complex);
    Fftw::release (real);
}

} // namespace

BENCHMARK (ownFFT)->Name ("FFT/own")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK_TEMPLATE (fftwTransform, FftwDouble, false)->Name ("FFT/fftw_double")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK_TEMPLATE (fftwTransform, FftwFloat, false)->Name ("FFT/fftw_float")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK (ownInverse)->Name ("FFT/own_inverse")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK_TEMPLATE (fftwTransform, FftwDouble, true)->Name ("FFT/fftw_double_inverse")->RangeMultiplier (2)->Range (512, 16384);
BENCHMARK_TEMPLATE (fftwTransform, FftwFloat, true)->Name ("FFT/fftw_float_inverse")->RangeMultiplier (2)->Range (512, 16384);
