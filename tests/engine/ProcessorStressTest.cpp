// The processor's hand-overs between a host's automation and its audio thread, for a few
// seconds; meant to be run under ThreadSanitizer as well as in the ordinary build.
#include "support/ProcessorFixture.h"
#include "support/ProcessorProbe.h"

#include <atomic>
#include <thread>

namespace
{
using namespace quelvo::test;

TEST (ProcessorStress, AutomationFromAnotherThreadWhileProcessing)
{
    PreparedProcessor p;
    auto& processor = p.processor;

    // "Dynamic", "Pitch" and "Pillow" reach the worker threads and the engines' renders; the rest
    // reach the ramps and the units' settings on the audio thread.
    const char* ids[] = { "Dynamic", "Pitch", "Pillow", "Dynamic", "Pitch", "Pillow", "Drive", "Modulation", "Mono", "Stereo", "Resonate", "MonoEnable",
                          "StereoEnable", "ResonateEnable", "Chain1", "Chain2", "Howl", "SoftClip", "TripEnable", "TripSync", "TripSpeed",
                          "TripSpread", "Wet", "Dry", "Bypass" };
    std::vector<juce::RangedAudioParameter*> automated;

    for (auto* id : ids)
        automated.push_back (&parameter (processor, id));

    std::atomic<bool> done { false };
    std::atomic<int> changes { 0 };

    std::thread automation ([&]
                            {
                                juce::Random random (53);

                                while (! done.load())
                                {
                                    auto* target = automated[(size_t) random.nextInt ((int) automated.size())];
                                    target->setValueNotifyingHost (random.nextFloat());
                                    ++changes;

                                    // What the window does meanwhile: strikes, clicks, and reading
                                    // what the audio thread publishes.
                                    processor.requestStrike ({ random.nextInt (6), 1.0f, 0.0f, 0.01 });
                                    if (random.nextInt (8) == 0)
                                        processor.requestTripleClick();
                                    juce::ignoreUnused (processor.display.getPictureIndex(),
                                                        processor.display.getPathLevel (0),
                                                        processor.display.getImpulseSet(),
                                                        processor.display.getEngineState (0));

                                    std::this_thread::sleep_for (std::chrono::microseconds (300 + random.nextInt (3000)));
                                } });

    juce::Random random (59);
    const auto input = noise (block, 61);
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    bool finite = true;
    int blocks = 0;
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto n = 1 + random.nextInt (block);
        audio.makeCopyOf (input, true);
        juce::AudioBuffer<float> section (audio.getArrayOfWritePointers(), 2, 0, n);
        processor.processBlock (section, midi);
        ++blocks;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                finite = finite && std::isfinite (audio.getSample (ch, i));
    }

    done = true;
    automation.join();

    EXPECT_TRUE (finite);
    EXPECT_GT (changes.load(), 100);
    EXPECT_GT (blocks, 100);
}
} // namespace

// A host may prepare again while "QuelvoThread1" loads an impulse set for a switch of "Dynamic":
// the load works from its own copy of the rate and block size, never the processor's.
TEST (ProcessorStress, PrepareWhileTheSetSwitchLoads)
{
    using State = ProcessorProbe::SetSwitchState;
    PreparedProcessor p;
    auto& processor = p.processor;
    const ProcessorProbe inside (processor);
    bool finite = true;
    int overlaps = 0;

    const auto runUntil = [&] (auto&& done)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (! done() && juce::Time::getMillisecondCounter() < deadline)
        {
            auto audio = noise (block, 67);
            process (processor, audio);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    finite = finite && std::isfinite (audio.getSample (ch, i));
        }

        return done();
    };

    for (int round = 0; round < 6; ++round)
    {
        set (processor, "Dynamic", round % 2 == 0 ? 1.0f : 0.0f);

        if (runUntil ([&]
                      { return inside.setSwitchState == State::loading && inside.thread1.isThreadRunning(); }))
        {
            ++overlaps;
            const auto newRate = round % 2 == 0 ? 48000.0 : 44100.0;
            const auto newBlock = round % 2 == 0 ? 128 : 256;
            processor.setPlayConfigDetails (2, 2, newRate, newBlock);
            processor.prepareToPlay (newRate, newBlock);
        }

        EXPECT_TRUE (runUntil ([&]
                               { return inside.setSwitchState == State::idle && ! inside.thread1.isThreadRunning(); }))
            << round;
    }

    EXPECT_GT (overlaps, 0);
    EXPECT_TRUE (finite);
}
