// Offline bounces through the built modules, with the host's offline flag set as each format
// carries it (VST3 process mode, VST2 process level, CLAP render mode), while the effect's
// background threads run slowly.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "Hosting.h"
#include "support/OfflineBounce.h"
#include "support/ThreadSlower.h"

namespace
{
using namespace quelvo::host;
using quelvo::test::Bounce;

constexpr double rate = 44100.0;
constexpr int blockSize = 512;

class OfflineBounceTest : public testing::TestWithParam<ModuleFormat>
{
};

std::string formatName (const testing::TestParamInfo<ModuleFormat>& info) { return formatLabel (info.param); }

// Each call loads its own instance, so the second bounce takes no plug-in object over from the
// first. A failed load is recorded and gives an empty Bounce, which the caller's check for events
// stops on.
Bounce bounceThrough (ModuleFormat format)
{
    auto loaded = loadPlugin (moduleFor (format), format, rate, blockSize);
    if (loaded.instance == nullptr)
    {
        ADD_FAILURE() << loaded.error;
        return {};
    }

    return quelvo::test::bounceWithChanges (*loaded.instance, rate, blockSize);
}

TEST_P (OfflineBounceTest, TheWetGapsLastNoLongerThanTheFadesAndTwoBouncesAreIdentical)
{
    // Lives to the end of the test, so both bounces run under the same slowing and its count can
    // be read after them.
    const quelvo::test::ThreadSlower slower ({ "ConvolverEngineParameters", "QuelvoThread1", "QuelvoThread2" }, 200);
    const auto first = bounceThrough (GetParam());
    const auto second = bounceThrough (GetParam());
    // With no events the gap loop would check nothing and pass.
    ASSERT_FALSE (first.events.empty());

    const auto gaps = quelvo::test::gapsAfterEvents (first, rate);
    std::ostringstream figures;
    // Gap e belongs to event e. The text is finished before the checks, so one failing gap prints
    // all of them.
    for (size_t e = 0; e < gaps.size(); ++e)
        figures << first.events[e].what << ": " << std::fixed << std::setprecision (3) << gaps[e] << " s; ";

    for (size_t e = 0; e < gaps.size(); ++e)
        EXPECT_LE (gaps[e], first.events[e].allowedGapSeconds) << figures.str();

    EXPECT_TRUE (quelvo::test::identicalFrom (first, second));
    // Had no thread been paused, the results above would say nothing about slow background
    // threads.
    EXPECT_GT (slower.pausedThreads(), 0);
    std::cout << formatLabel (GetParam()) << " wet gaps: " << figures.str() << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Modules, OfflineBounceTest, testing::Values (ModuleFormat::vst3, ModuleFormat::vst2, ModuleFormat::clap), formatName);
} // namespace
