// The editor opened and closed cold, warm, while audio runs on another thread, and after the
// host has released the plug-in's resources; once without a window and once on the desktop.

#include "BackgroundAudio.h"
#include "BatteryHost.h"
#include "BatterySignals.h"
#include "HeadlessDisplay.h"

#include <gtest/gtest.h>

namespace aurvel::battery
{
namespace
{

enum class Placement
{
    noWindow,
    onDesktop
};

struct EditorCase
{
    Format format;
    Placement placement;
};

std::string editorCaseName (const testing::TestParamInfo<EditorCase>& info)
{
    return std::string (formatName (info.param.format)) +
           (info.param.placement == Placement::noWindow ? "_NoWindow" : "_OnDesktop");
}

class Editor : public testing::TestWithParam<EditorCase>
{
protected:
    void SetUp() override
    {
        // An LV2 host embeds the plug-in's view in an X window even before it is shown.
        const bool needsDisplay = GetParam().placement == Placement::onDesktop || GetParam().format == Format::lv2;
        if (needsDisplay && !haveDisplay())
            GTEST_SKIP() << "no X display and no Xvfb to start one";
        if (GetParam().format == Format::lv2 && !builtLv2BundleHasUi())
            GTEST_SKIP() << "the LV2 bundle declares no UI";
    }

    // Opens the editor, lets its timers run for a while, and closes it again.
    void openAndClose (juce::AudioPluginInstance& instance, int showMs = 150)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (instance.getActiveEditor(), editor.get());
        if (GetParam().placement == Placement::onDesktop)
        {
            editor->setVisible (true);
            editor->addToDesktop (0);
        }
        pumpMessages (showMs);
        if (GetParam().placement == Placement::onDesktop)
        {
            EXPECT_GT (editor->getWidth(), 100) << "the plug-in's view never sized its window";
            EXPECT_GT (editor->getHeight(), 100);
            editor->removeFromDesktop();
        }
        // The framework's LV2 host embeds the view in a component that answers the plug-in window's
        // X events with calls posted to itself, unguarded, which a loaded machine can leave waiting
        // after any timed pump, so the editor goes only behind them.
        EXPECT_TRUE (deleteBehindPostedCalls (editor)) << "the message loop never reached the editor's delete";
        EXPECT_EQ (instance.getActiveEditor(), nullptr);
        pumpMessages (20);
    }
};

TEST_P (Editor, OpensAndClosesColdOnFreshInstances)
{
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto plugin = openPlugin (GetParam().format);
        ASSERT_TRUE (plugin);
        ASSERT_TRUE (plugin->hasEditor());
        openAndClose (*plugin, 50);
    }
}

TEST_P (Editor, OpensAndClosesWarmOnOnePreparedInstance)
{
    auto plugin = openPlugin (GetParam().format);
    ASSERT_TRUE (plugin);
    prepare (*plugin, 44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 4096);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        fillNoise (buffer, 0.8f, (std::uint32_t) round);
        processInBlocks (*plugin, buffer, 256);
        openAndClose (*plugin);
    }
}

TEST_P (Editor, OpensAndClosesWhileAudioRunsOnAnotherThread)
{
    auto plugin = openPlugin (GetParam().format);
    ASSERT_TRUE (plugin);
    prepare (*plugin, 48000.0, 128);
    BackgroundAudio audio (*plugin, 128);
    ASSERT_TRUE (audio.waitForBlocks (10));
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        openAndClose (*plugin);
        EXPECT_TRUE (audio.waitForBlocks (5)) << "the audio thread stalled while the editor was open or closing";
    }
    audio.stop();
    const auto scan = audio.outputSeen();
    EXPECT_TRUE (scan.clean()) << scan.describe();
}

TEST_P (Editor, OpensAndClosesAfterTheHostReleasedResources)
{
    auto plugin = openPlugin (GetParam().format);
    ASSERT_TRUE (plugin);
    prepare (*plugin, 96000.0, 512);
    juce::AudioBuffer<float> buffer (2, 8192);
    fillNoise (buffer, 0.8f, 3u);
    processInBlocks (*plugin, buffer, 512);
    plugin->releaseResources();
    openAndClose (*plugin);

    // And the instance still works once prepared again after that.
    prepare (*plugin, 48000.0, 512);
    fillNoise (buffer, 0.8f, 4u);
    processInBlocks (*plugin, buffer, 512);
    openAndClose (*plugin);
}

INSTANTIATE_TEST_SUITE_P (Formats, Editor,
                          testing::Values (EditorCase{Format::vst3, Placement::noWindow},
                                           EditorCase{Format::vst3, Placement::onDesktop},
                                           EditorCase{Format::lv2, Placement::noWindow},
                                           EditorCase{Format::lv2, Placement::onDesktop}),
                          editorCaseName);

} // namespace
} // namespace aurvel::battery
