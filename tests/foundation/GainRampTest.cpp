/*
 * Checks the gain ramps behind bypass fades: how they are prepared, the gain each frame receives,
 * and when a ramp counts as finished. Most tests set a ramp's fields directly, process a buffer
 * and compare samples or the ramp's remaining state. Processing advances the gain held in the
 * ramp, so a later call continues from where the last one stopped.
 */
#include "foundation/GainRamp.h"

TEST (GainRamp, PrepareLeavesAllFourFinished)
{
    BypassFades fades;
    fades.prepare (44100.0, 10.0);

    // 10 ms at 44100 Hz is 441 frames, so the gain moves by 1/441 per frame.
    EXPECT_FLOAT_EQ (fades.processedIn.step, 1.0f / 441.0f);
    EXPECT_FALSE (fades.processedIn.fadingOut);
    EXPECT_FALSE (fades.dryIn.fadingOut);
    EXPECT_TRUE (fades.processedOut.fadingOut);
    EXPECT_TRUE (fades.dryOut.fadingOut);

    for (auto* ramp : { &fades.processedIn, &fades.dryIn, &fades.processedOut, &fades.dryOut })
    {
        // Finished means resting at the end of the direction: gain 1 for the fade-ins, 0 for the
        // fade-outs.
        EXPECT_TRUE (ramp->isFinished());
        EXPECT_EQ (ramp->floor, 0.0f);
    }

    EXPECT_EQ (fades.processedIn.gain, 1.0f);
    EXPECT_EQ (fades.processedOut.gain, 0.0f);
}

TEST (GainRamp, FadeInScalesFrameKByKOver441ThenPasses)
{
    GainRamp ramp;
    ramp.step = 1.0f / 441.0f;
    ramp.fadingOut = false;
    // Called once the direction is set; a fade-in then starts from gain 0, so frame 0 is silent.
    ramp.restart();

    juce::AudioBuffer<float> buffer (2, 600);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 600);

    ramp.process (buffer, 600);

    float expectedGain = 0.0f; // the same single-precision steps as the ramp takes
    for (int k = 0; k < 600; ++k)
    {
        const auto expected = expectedGain < 1.0f ? expectedGain : 1.0f;
        // Adding the step repeatedly gathers rounding error, so the ideal k/441 needs a tolerance,
        // while the running sum below must match exactly.
        EXPECT_NEAR (buffer.getSample (0, k), (float) k / 441.0f < 1.0f ? (float) k / 441.0f : 1.0f, 1.0e-4f) << k;
        EXPECT_EQ (buffer.getSample (1, k), expected) << k;
        expectedGain += ramp.step;
    }

    EXPECT_TRUE (ramp.isFinished());
}

TEST (GainRamp, FadeOutNeverGoesBelowItsFloor)
{
    GainRamp ramp;
    ramp.step = 0.25f;
    ramp.floor = 0.4f;
    ramp.fadingOut = true;
    ramp.restart();

    juce::AudioBuffer<float> buffer (1, 5);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 5);
    ramp.process (buffer, 5);

    // The fourth frame would be 0.25, but the floor holds it at 0.4.
    const float expected[] = { 1.0f, 0.75f, 0.5f, 0.4f, 0.4f };
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), expected[i]) << i;

    EXPECT_TRUE (ramp.isFinished());
}

TEST (GainRamp, ZeroSamplesChangesNothingButMarksTheBufferNotClear)
{
    GainRamp ramp;
    ramp.gain = 0.3f;

    juce::AudioBuffer<float> buffer (2, 8);
    buffer.clear();
    ASSERT_TRUE (buffer.hasBeenCleared());

    ramp.process (buffer, 0);

    EXPECT_EQ (ramp.gain, 0.3f);
    // AudioBuffer skips some work while flagged as clear, so the flag must drop even when no frame
    // is processed.
    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_EQ (buffer.getMagnitude (0, 8), 0.0f);
}

// The frames a fade-out still takes are those after which processing it leaves it finished:
// one fewer leaves it short of its floor.
TEST (GainRamp, FramesToFloorAreTheFramesProcessingTakes)
{
    struct Case
    {
        float gain, floor, step;
    };

    // Covers a length that is not a whole number of frames (1102.5), a start partway down, a
    // raised floor, and a ramp already at its floor, which needs 0 frames.
    for (const auto c : { Case { 1.0f, 0.0f, 1.0f / 1102.5f }, Case { 0.37f, 0.0f, 0.01f }, Case { 1.0f, 0.25f, 0.003f }, Case { 0.0f, 0.0f, 0.01f } })
    {
        GainRamp ramp;
        ramp.fadingOut = true;
        ramp.gain = c.gain;
        ramp.floor = c.floor;
        ramp.step = c.step;

        const auto frames = ramp.framesToFloor (100000);
        EXPECT_EQ (ramp.framesToFloor (frames / 2), frames / 2); // the limit caps the count

        // A ramp already at its floor gives 0 frames; the buffer still gets one sample.
        juce::AudioBuffer<float> buffer (1, juce::jmax (1, frames));
        buffer.clear();

        // Copied before processing, so both runs start from the same gain.
        auto shortOfIt = ramp;
        // With 0 frames there is no shorter run to try, and frames - 1 would be negative.
        if (frames > 0)
        {
            shortOfIt.process (buffer, frames - 1);
            EXPECT_FALSE (shortOfIt.isFinished()) << c.gain;
        }

        ramp.process (buffer, frames);
        EXPECT_TRUE (ramp.isFinished()) << c.gain;
    }
}
