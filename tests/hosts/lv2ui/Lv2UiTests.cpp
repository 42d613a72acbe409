// The editor as the LV2 plug-in's UI, in a host of the tests' own that gives it the instance and a
// window: it appears at its size, its controls reach the host's ports, the host's port changes move
// its controls, and LISTEN started in it reaches the processor.

#include "Lv2UiHost.h"

#include <SyntheticMix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace aurvel::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int editorWidth = 1040, editorHeight = 700;
// The centre of the PUSH dial and of the LISTEN button, in the editor's design layout.
constexpr int pushX = 567, pushY = 211;
constexpr int listenX = 811, listenY = 40;
// HEAR's first two buttons: AURVEL and BEFORE.
constexpr int hearProcessedX = 712 + 47, hearBeforeX = 812 + 47, hearY = 272;
// The GLUE tab's button, and the last of its four mode pills (Tight).
constexpr int glueTabX = 668, glueTabY = 360;
constexpr int tightX = 444 + 572 * 7 / 8, tightY = 467;

class Lv2UiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        host = std::make_unique<Lv2UiHost> (AURVEL_LV2_BUNDLE_DIR, sampleRate);
        ASSERT_EQ (host->error(), "");
        push = host->portIndex ("push");
        ASSERT_NE (push, UINT32_MAX);
        host->idleFor (300);
        host->takeWrites();
        host->takeTouches();
    }

    std::vector<PortWrite> writesTo (uint32_t port, const std::vector<PortWrite>& writes)
    {
        std::vector<PortWrite> found;
        std::copy_if (writes.begin(), writes.end(), std::back_inserter (found),
                      [port] (const PortWrite& w) { return w.port == port; });
        return found;
    }

    std::unique_ptr<Lv2UiHost> host;
    uint32_t push = 0;
};

TEST_F (Lv2UiTest, TurtleNamesAnX11UiInThePluginsOwnBinaryThatNeedsOnlyWhatHostsOffer)
{
    EXPECT_TRUE (host->uiBinaryIsPluginBinary);
    const std::vector<std::string> offered{"http://lv2plug.in/ns/ext/instance-access",
                                           "http://lv2plug.in/ns/extensions/ui#parent",
                                           "http://lv2plug.in/ns/extensions/ui#idleInterface"};
    for (const auto& feature : host->uiRequiredFeatures)
        EXPECT_NE (std::find (offered.begin(), offered.end(), feature), offered.end()) << feature;
}

TEST_F (Lv2UiTest, EditorWindowAppearsInTheHostsWindowAtItsSize)
{
    const auto window = host->uiWindowState();
    EXPECT_EQ (window.width, editorWidth);
    EXPECT_EQ (window.height, editorHeight);
    EXPECT_TRUE (window.viewable);
    EXPECT_TRUE (window.childOfHostWindow);

    ASSERT_FALSE (host->resizeRequests().empty());
    EXPECT_EQ (host->resizeRequests().back(), std::make_pair (editorWidth, editorHeight));
    // Painted, not a blank window.
    EXPECT_GT (host->distinctColours(), 8);
}

TEST_F (Lv2UiTest, HostResizesTheEditorThroughTheUisResizeInterface)
{
    ASSERT_TRUE (host->resizeUi (1300, 875));
    host->idleFor (200);
    const auto window = host->uiWindowState();
    EXPECT_EQ (window.width, 1300);
    EXPECT_EQ (window.height, 875);
    // The dial, drawn larger, is where the larger layout puts it.
    host->portEvent (push, 150.0f);
    host->idleFor (100);
    host->drag (pushX * 1300 / editorWidth, pushY * 875 / editorHeight, 0, -40);
    const auto writes = writesTo (push, host->takeWrites());
    ASSERT_FALSE (writes.empty());
    EXPECT_GT (writes.back().value, 160.0f);
}

TEST_F (Lv2UiTest, HostsPortChangeMovesTheControlWithoutBeingWrittenBack)
{
    host->portEvent (push, 150.0f);
    host->idleFor (100);
    EXPECT_TRUE (host->takeWrites().empty());

    // A drag of a tenth of the dial's travel starts from where the host put it.
    host->drag (pushX, pushY, 0, -40);
    const auto writes = writesTo (push, host->takeWrites());
    ASSERT_FALSE (writes.empty());
    EXPECT_GT (writes.back().value, 160.0f);
    EXPECT_LE (writes.back().value, 180.0f);
    EXPECT_EQ (writes.back().value, std::round (writes.back().value)) << "push moves in whole percent";
}

TEST_F (Lv2UiTest, HostsValueOutsideTheRangeIsClampedAndOneThatIsNoNumberIgnored)
{
    struct Case
    {
        float sent;
        float draggedFrom;
    };
    for (const Case& c : {Case{std::nanf (""), 100.0f}, Case{INFINITY, 100.0f}, Case{1.0e9f, 200.0f}})
    {
        SCOPED_TRACE (c.sent);
        host->doubleClick (pushX, pushY);
        host->portEvent (push, 100.0f);
        host->idleFor (50);
        host->takeWrites();
        host->portEvent (push, c.sent);
        host->idleFor (100);
        // A drag down by a tenth of the dial's travel lands 20 % below where the dial stood.
        host->drag (pushX, pushY, 0, 40);
        const auto writes = writesTo (push, host->takeWrites());
        ASSERT_FALSE (writes.empty());
        EXPECT_NEAR (writes.back().value, c.draggedFrom - 20.0f, 4.0f);
    }
}

TEST_F (Lv2UiTest, ControlWritesTheRawValueToItsPortInsideTheHostsTouch)
{
    host->portEvent (push, 150.0f);
    host->idleFor (100);
    host->doubleClick (pushX, pushY);

    const auto writes = host->takeWrites();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].port, push);
    EXPECT_EQ (writes[0].value, 100.0f) << "the default, in percent";

    const auto touches = host->takeTouches();
    ASSERT_GE (touches.size(), 2u);
    EXPECT_EQ (touches.front().port, push);
    EXPECT_TRUE (touches.front().grabbed);
    EXPECT_EQ (touches.back().port, push);
    EXPECT_FALSE (touches.back().grabbed);
}

int threadsOfThisProcess()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;
    return count;
}

TEST_F (Lv2UiTest, ClosedAndOpenedAgainShowsWhatTheHostChangedMeanwhile)
{
    // While the UI is open its host's thread runs the framework's messages, in place of the bundle's
    // own message thread, which runs them again once it has closed.
    const int threadsWithUi = threadsOfThisProcess();
    host->closeUi();
    host->idleFor (100);
    EXPECT_EQ (threadsOfThisProcess(), threadsWithUi + 1);

    // With no UI open, the bundle's own message thread brings the host's port change into the processor.
    host->setControl (push, 150.0f);
    const std::vector<float> silence (4096, 0.0f);
    host->run (silence, silence, 512);
    host->idleFor (300);
    ASSERT_TRUE (host->openUiAgain());
    host->idleFor (300);
    EXPECT_EQ (host->uiWindowState().width, editorWidth);
    EXPECT_TRUE (host->takeWrites().empty()) << "the host's own value was written back to it";

    host->drag (pushX, pushY, 0, -40);
    const auto writes = writesTo (push, host->takeWrites());
    ASSERT_FALSE (writes.empty());
    EXPECT_GT (writes.back().value, 160.0f);
}

TEST_F (Lv2UiTest, SecondUiOfOneInstanceIsDeclinedAndTheFirstKeepsWorking)
{
    EXPECT_FALSE (host->openUiAgain());
    host->doubleClick (pushX, pushY);
    host->portEvent (push, 150.0f);
    host->idleFor (100);
    host->doubleClick (pushX, pushY);
    const auto writes = writesTo (push, host->takeWrites());
    ASSERT_FALSE (writes.empty());
    EXPECT_EQ (writes.back().value, 100.0f);
}

TEST_F (Lv2UiTest, ControlsGoBothWaysWhileAudioRunsOnAnotherThread)
{
    host->startAudioThread (256);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        host->portEvent (push, 150.0f);
        host->idleFor (100);
        host->drag (pushX, pushY, 0, -40);
        host->idleFor (100);
        const auto writes = writesTo (push, host->takeWrites());
        ASSERT_FALSE (writes.empty());
        EXPECT_GT (writes.back().value, 160.0f);
        host->doubleClick (pushX, pushY);
        EXPECT_EQ (host->control (push), 100.0f);
        host->takeWrites();
    }
    host->closeUi();
    host->idleFor (100);
    ASSERT_TRUE (host->openUiAgain());
    host->idleFor (200);
    host->stopAudioThread();
}

TEST_F (Lv2UiTest, MeterShowsTheAudioTheHostRuns)
{
    // The meter's panel in the editor's layout.
    constexpr int x = 24, y = 92, width = 400, height = 560;
    host->idleFor (200);
    const auto silent = host->pixels (x, y, width, height);
    host->startAudioThread (256);
    host->idleFor (800);
    const auto playing = host->pixels (x, y, width, height);
    host->stopAudioThread();
    ASSERT_EQ (silent.size(), playing.size());
    size_t changed = 0;
    for (size_t i = 0; i < silent.size(); ++i)
        changed += silent[i] != playing[i] ? 1 : 0;
    EXPECT_GT (changed, silent.size() / 100) << "the meter did not move";
}

TEST_F (Lv2UiTest, HearBeforeInTheEditorPlaysTheDelayedInput)
{
    const auto mix = synthesiseMix (sampleRate, 1.0);
    host->run (mix.left, mix.right, 512);
    host->takeLeftOutput();
    const auto latency = (size_t) host->control (host->portIndex ("latency"));
    ASSERT_GT (latency, 0u);
    const auto heardAgainstInput = [&]
    {
        host->run (mix.left, mix.right, 512);
        const auto out = host->takeLeftOutput();
        EXPECT_EQ (out.size(), mix.left.size());
        // The second half, after the switch's crossfade.
        float largest = 0.0f;
        for (size_t i = out.size() / 2; i < out.size(); ++i)
            largest = std::max (largest, std::abs (out[i] - mix.left[i - latency]));
        return largest;
    };

    host->click (hearBeforeX, hearY);
    heardAgainstInput();
    EXPECT_EQ (heardAgainstInput(), 0.0f);
    host->click (hearProcessedX, hearY);
    heardAgainstInput();
    EXPECT_GT (heardAgainstInput(), 0.01f);
}

TEST_F (Lv2UiTest, ChoiceWritesItsIndexNotItsPositionOnTheRange)
{
    const uint32_t glue = host->portIndex ("glue");
    host->click (glueTabX, glueTabY);
    host->click (tightX, tightY);
    const auto writes = writesTo (glue, host->takeWrites());
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].value, 3.0f);
}

TEST_F (Lv2UiTest, ListenStartedInTheEditorReachesTheProcessorAndItsPicksReachThePorts)
{
    const auto mix = synthesiseMix (sampleRate, 8.0);
    host->run (mix.left, mix.right, 512);
    host->takeWrites();

    host->click (listenX, listenY);
    host->run (mix.left, mix.right, 512);
    std::vector<PortWrite> writes;
    for (int wait = 0; wait < 100 && writes.empty(); ++wait)
    {
        host->idleFor (100);
        writes = host->takeWrites();
    }
    // The first pick was applied in the processor and handed to the host, PUSH among its settings.
    ASSERT_FALSE (writes.empty()) << "no pick came in";
    host->idleFor (300);
    EXPECT_NE (host->control (push), 100.0f);
}

} // namespace
} // namespace aurvel::test
