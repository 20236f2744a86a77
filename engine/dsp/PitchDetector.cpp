/*
 * Finds the pitch of a block by transforming it, squaring the spectrum and transforming back, then
 * searching the resulting autocorrelation for peaks. The steps hand data on through member arrays,
 * so detect() has to run them in this order, after prepare() has sized them.
 */
#include "engine/dsp/PitchDetector.h"

#include <algorithm>
#include <cstring>
#include <limits>

PitchDetector::PitchDetector()
    : fft (wexel::details::createFFT())
{
}

void PitchDetector::prepare (double hostSampleRate, int blockSize)
{
    sampleRate = (float) (long long) hostSampleRate;

    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 480 & 479 is
    // 448.
    const bool usable = blockSize >= 1 && (blockSize & (blockSize - 1)) == 0;
    enabled = usable;

    if (! usable)
        return;

    frameSize = (size_t) blockSize;
    fftSize = 2 * frameSize;
    fft->setSize (fftSize);
    frame.assign (fftSize, 0.0f);
    spectrumRe.assign (frameSize + 1, 0.0f);
    spectrumIm.assign (frameSize + 1, 0.0f);
    autocorrelation.assign (fftSize, 0.0f);

    // Each positive lobe gives at most one peak, and a lobe spans at least two lags.
    peaks.clear();
    peaks.reserve (fftSize / 2 + 1);
    candidates.clear();
    candidates.reserve (fftSize / 2 + 1);
}

float PitchDetector::detect (const float* samples, int numSamples)
{
    if (! enabled)
        return 0.0f;

    const auto used = (size_t) std::clamp (numSamples, 0, (int) frameSize);
    if (used > 0)
        std::memcpy (frame.data(), samples, used * sizeof (float));
    // The zeroed upper half keeps products from wrapping round the transform, and clearing from
    // the used length also removes samples of an earlier, longer block.
    std::fill (frame.begin() + (long) used, frame.end(), 0.0f);

    autocorrelate();
    findPeaks();

    const auto& r = autocorrelation;
    float highest = std::numeric_limits<float>::lowest();
    candidates.clear();

    for (const auto k : peaks)
    {
        const float v = r[(size_t) k];
        highest = std::max (highest, v);

        // Absolute, since r is not normalised: quiet blocks have no pitch.
        if (v > 0.5f)
        {
            const auto candidate = interpolatePeak (k);
            candidates.push_back (candidate);
            // An interpolated top can lie above its sample, so it raises the maximum too.
            highest = std::max (highest, candidate.height);
        }
    }

    if (candidates.empty())
        return -1.0f;

    // Candidates are in order of rising lag. Heights 0.95 at lag 100 and 1.0 at lag 200 give a
    // threshold of 0.93, so lag 100 wins: 441 Hz at 44.1 kHz.
    const auto threshold = (float) ((double) highest * 0.93);
    for (const auto& candidate : candidates)
    {
        if (candidate.height >= threshold)
        {
            const float f = sampleRate / candidate.position;
            return f > 20.0f ? f : -1.0f;
        }
    }

    return -1.0f;
}

void PitchDetector::autocorrelate()
{
    fft->forward (frame.data(), spectrumRe.data(), spectrumIm.data());

    for (size_t k = 0; k <= frameSize; ++k)
    {
        // The inverse transform of the power spectrum is the autocorrelation; dropping the phase
        // is what makes it independent of where the waveform starts.
        spectrumRe[k] = spectrumRe[k] * spectrumRe[k] + spectrumIm[k] * spectrumIm[k];
        spectrumIm[k] = 0.0f;
    }

    fft->inverse (autocorrelation.data(), spectrumRe.data(), spectrumIm.data());
}

void PitchDetector::findPeaks()
{
    const auto& r = autocorrelation;
    const int last = (int) fftSize - 1;
    peaks.clear();

    // Skip the central positive lobe (at most a third of the lags), then what is not positive.
    int i = 0;
    while (i < last / 3 && r[(size_t) i] > 0.0f)
        ++i;
    while (i < last && r[(size_t) i] <= 0.0f)
        ++i;

    // The peak test reads the entry before j, so j begins at 1 or later.
    int j = i > 0 ? i : 1;
    int candidate = 0;

    while (j < last)
    {
        const float v = r[(size_t) j];
        // A plateau such as 1, 2, 2, 1 yields its first top, and of equal tops in one lobe the
        // earlier stays.
        if (v > r[(size_t) j - 1] && v >= r[(size_t) j + 1] && (candidate == 0 || v > r[(size_t) candidate]))
            candidate = j;

        ++j;

        if (j < last && r[(size_t) j] <= 0.0f)
        {
            if (candidate != 0)
            {
                peaks.push_back (candidate);
                candidate = 0;
            }

            while (j < last && r[(size_t) j] <= 0.0f)
                ++j;
        }
    }

    // A lobe still positive at the end of the array has not been closed by the loop.
    if (candidate != 0)
        peaks.push_back (candidate);
}

// Fits a parabola through the peak and its neighbours. Values 1, 2, 1.5 give d = -1.5, a shift of
// 0.167 and a height of 2.021. Three points on a line give d = 0 and have no vertex.
PitchDetector::Candidate PitchDetector::interpolatePeak (int k) const noexcept
{
    const auto& r = autocorrelation;
    const float l = r[(size_t) k - 1];
    const float c = r[(size_t) k];
    const float h = r[(size_t) k + 1];
    const float d = h + l - 2.0f * c;

    if (d == 0.0f)
        return { (float) k, c };

    return { (float) k + (l - h) / (2.0f * d), c - (l - h) * (l - h) / (8.0f * d) };
}
