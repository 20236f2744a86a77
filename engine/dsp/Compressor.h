#pragma once

#include "foundation/LinearSmoother.h"

namespace chunkware_simple
{
/** A one-pole time constant: the coefficient that makes an envelope settle in timeMs. */
class EnvelopeDetector
{
public:
    explicit EnvelopeDetector (double ms = 1.0, double rate = 44100.0) noexcept;
    virtual ~EnvelopeDetector() = default;

    virtual void setTimeMs (double ms) noexcept;
    virtual double timeMs() const noexcept { return time; }
    virtual void setRateHz (double rate) noexcept;
    virtual double rateHz() const noexcept { return sampleRate; }

    double getCoefficient() const noexcept { return coefficient; }

    /** One step of an envelope towards input. */
    double run (double input, double state) const noexcept { return input + coefficient * (state - input); }

protected:
    virtual void updateCoefficient() noexcept;

    double sampleRate;
    double time;
    double coefficient = 0.0;
};

/** An attack and a release time constant that share one rate. */
class AttRelEnvelope
{
public:
    AttRelEnvelope (double attackTimeMs = 0.05, double releaseTimeMs = 500.0) noexcept;
    virtual ~AttRelEnvelope() = default;

    virtual void setAttackMs (double ms) noexcept { attack.setTimeMs (ms); }
    virtual double attackMs() const noexcept { return attack.timeMs(); }
    virtual void setReleaseMs (double ms) noexcept { release.setTimeMs (ms); }
    virtual double releaseMs() const noexcept { return release.timeMs(); }
    virtual void setRateHz (double rate) noexcept;
    virtual double rateHz() const noexcept { return attack.rateHz(); }

    /** One step: the attack constant while the input rises above the state, else the release. */
    double run (double input, double state) const noexcept
    {
        return input > state ? attack.run (input, state) : release.run (input, state);
    }

    const EnvelopeDetector& getAttack() const noexcept { return attack; }
    const EnvelopeDetector& getRelease() const noexcept { return release; }

protected:
    EnvelopeDetector attack, release;
};

/** A feed-forward compressor: the stereo peak in dB above the threshold is smoothed by the
    attack/release envelope, and the gain computer takes ratio of it through (a ratio of 0.5
    halves every dB above the threshold). The processor configures one; no stage runs audio
    through it. */
class SimpleComp : public AttRelEnvelope
{
public:
    SimpleComp() noexcept = default;
    ~SimpleComp() override = default;

    void setRateHz (double rate) noexcept override;
    virtual void setThresholdDb (double dB) noexcept { threshold = dB; }
    virtual void setRatioValue (double value) noexcept { ratio = value; }
    virtual double thresholdDb() const noexcept { return threshold; }
    virtual double ratioValue() const noexcept { return ratio; }
    virtual void resetEnvelope() noexcept { envelopeDb = 1.0e-25; }

    /** Compresses one stereo frame in place. */
    void process (double& left, double& right) noexcept;

    double getEnvelopeDb() const noexcept { return envelopeDb; }
    const LinearSmoother& getGainGlide() const noexcept { return gainGlide; }
    const EnvelopeDetector& getThirdDetector() const noexcept { return thirdDetector; }

private:
    // Kept for the layout of the family; this compressor's path does not read them.
    [[maybe_unused]] float factor = 1.0f;
    EnvelopeDetector thirdDetector { 1.0, 44100.0 };
    [[maybe_unused]] double state = 0.0;
    double threshold = 0.0;
    double ratio = 1.0;
    LinearSmoother gainGlide { 1.0f, 441 };
    [[maybe_unused]] float spareA = 20.0f, spareB = 10.0f;
    double envelopeDb = 1.0e-25;
};
} // namespace chunkware_simple
