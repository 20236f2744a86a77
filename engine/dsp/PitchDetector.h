#pragma once

#include "engine/convolution/AudioFFT.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Estimates the fundamental frequency of one block of audio by autocorrelation.

    The autocorrelation is computed through a real FFT of twice the block size, so it is
    the plain linear one, r[k] = sum x[n] x[n + k], without normalisation by energy: very
    quiet blocks report no pitch. Of the highest peak of each positive lobe, the shortest
    lag whose peak comes within 7 % of the strongest gives the period, which avoids
    reporting a multiple of it.

    prepare() sizes the transform and every array; detect() allocates nothing and runs on
    the audio thread.
*/
class PitchDetector
{
public:
    PitchDetector();

    /** Takes the host rate (truncated to whole Hz) and the block size. The detector is
        enabled only for a block size of 1 or a power of two; otherwise it stays as it was
        sized and detect() returns 0.
    */
    void prepare (double hostSampleRate, int blockSize);

    /** The frequency in Hz of the first min (numSamples, block size) samples, -1 when no
        pitch is found, 0 when the detector is not enabled.
    */
    float detect (const float* samples, int numSamples);

    bool isEnabled() const noexcept { return enabled; }

private:
    struct Candidate
    {
        float position, height;
    };

    void autocorrelate();
    void findPeaks();
    Candidate interpolatePeak (int k) const noexcept;

    bool enabled = false;
    size_t frameSize = 0;
    std::unique_ptr<wexel::details::AudioFFTImpl> fft;
    size_t fftSize = 0;
    std::vector<float> frame;
    std::vector<float> spectrumRe, spectrumIm;
    std::vector<float> autocorrelation;
    std::vector<int> peaks;
    std::vector<Candidate> candidates;
    float sampleRate = 44100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchDetector)
};
