// Bounces rendered offline do not depend on how fast the machine runs the effect's background
// work; played live, the audio thread still waits for none of it.
#include "engine/QuelvoAudioProcessor.h"

#include "support/OfflineBounce.h"
#include "support/ThreadSlower.h"

#include <iomanip>
#include <sstream>

using quelvo::test::Bounce;

namespace
{
constexpr double rate = 44100.0;

// The threads that load the sets, hand out the render parameters and render the responses.
const std::vector<std::string> backgroundThreads { "ConvolverEngineParameters", "QuelvoThread1", "QuelvoThread2" };

Bounce bounce (bool offline, int blockSize)
{
    QuelvoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    return quelvo::test::bounceWithChanges (processor, rate, blockSize, offline);
}

std::string describe (const Bounce& b, const std::vector<double>& gaps)
{
    std::ostringstream text;
    for (size_t e = 0; e < gaps.size(); ++e)
        text << b.events[e].what << ": " << std::fixed << std::setprecision (3) << gaps[e] << " s; ";
    return text.str();
}
} // namespace

TEST (OfflineBounce, TheWetGapsLastNoLongerThanTheFadesAndTwoBouncesAreIdentical)
{
    const quelvo::test::ThreadSlower slower (backgroundThreads, 200);

    for (const auto blockSize : { 512, 1024 })
    {
        const auto first = bounce (true, blockSize);
        const auto second = bounce (true, blockSize);
        const auto gaps = quelvo::test::gapsAfterEvents (first, rate);

        for (size_t e = 0; e < gaps.size(); ++e)
            EXPECT_LE (gaps[e], first.events[e].allowedGapSeconds) << "block " << blockSize << ", " << describe (first, gaps);

        EXPECT_TRUE (quelvo::test::identicalFrom (first, second)) << "block " << blockSize;
    }

    EXPECT_GT (slower.pausedThreads(), 0);
}

TEST (OfflineBounce, PlayedLiveTheAudioThreadWaitsForNoRender)
{
    // Unpaced and live, a re-render held up for 200 ms leaves the paths silent for far longer
    // than its fades: the audio thread went on without it.
    const quelvo::test::ThreadSlower slower (backgroundThreads, 200);
    const auto live = bounce (false, 512);
    const auto gaps = quelvo::test::gapsAfterEvents (live, rate);

    EXPECT_GT (gaps[1], 0.1) << describe (live, gaps);
    EXPECT_GT (slower.pausedThreads(), 0);
}
