#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace wexel
{
namespace details
{
/** A real FFT of a power-of-two size whose spectrum comes as split real and imaginary arrays.

    The forward transform is unscaled, X[k] = sum x[n] e^(-2 pi i k n / N) for k = 0..N/2, and
    the inverse is scaled so that inverse (forward (x)) gives x back. Both spectrum arrays hold
    N/2 + 1 values; the imaginary parts of bins 0 and N/2 are written as 0 and never read.
    One object serves one thread at a time.
*/
class AudioFFTImpl
{
public:
    virtual ~AudioFFTImpl() = default;

    /** Prepares the transform for N points (a power of two, at least 2). */
    virtual void setSize (size_t n) = 0;

    /** Transforms N samples into N/2 + 1 complex bins. */
    virtual void forward (const float* data, float* re, float* im) = 0;

    /** Turns N/2 + 1 complex bins back into N samples. */
    virtual void inverse (float* data, const float* re, const float* im) = 0;
};

/** The real FFT computed in double precision with Ooura's radix-4 split of the complex
    transform and his real-data post-processing step.
*/
class OouraFFT : public AudioFFTImpl
{
public:
    OouraFFT() = default;

    void setSize (size_t n) override;
    void forward (const float* data, float* re, float* im) override;
    void inverse (float* data, const float* re, const float* im) override;

private:
    size_t size = 0;
    std::vector<int> indexTable; // bit-reversal work area
    std::vector<double> trigTable; // cosines and sines: complex stage, then real stage
    std::vector<double> work; // the data being transformed, in place
    std::vector<int> reversedOrder; // where each complex value of the input goes before the complex pass
    std::vector<double> passTwiddles; // the complex passes' twiddles as the vector kernels read them
    std::vector<double> realTwiddles; // the real-data step's rotations, likewise
    std::vector<double> inverseWork; // the inverse's input to the complex passes, before reordering

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OouraFFT)
};

/** Makes the library's transform, empty until its first setSize. */
std::unique_ptr<AudioFFTImpl> createFFT();
} // namespace details

/** Owns one transform made by the library's factory and forwards to it. */
class AudioFFT
{
public:
    AudioFFT();

    /** The number of complex bins that a transform of n points gives. */
    static constexpr size_t spectrumSize (size_t n) noexcept { return n / 2 + 1; }

    void setSize (size_t n) { impl->setSize (n); }
    void forward (const float* data, float* re, float* im) { impl->forward (data, re, im); }
    void inverse (float* data, const float* re, const float* im) { impl->inverse (data, re, im); }

private:
    std::unique_ptr<details::AudioFFTImpl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFFT)
};
} // namespace wexel
