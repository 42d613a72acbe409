// The plug-in entry: what a host creates has its window, while the processor on its own has none.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace aurvel::test
{
namespace
{
TEST (PluginEntry, WhatAHostCreatesOpensTheWindowOnItself)
{
    const std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    ASSERT_NE (dynamic_cast<AurvelProcessor*> (plugin.get()), nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    const std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<AurvelEditor*> (window.get()), nullptr);
    EXPECT_EQ (window->getAudioProcessor(), plugin.get());
    EXPECT_EQ (plugin->getActiveEditor(), window.get());
}

TEST (PluginEntry, TheProcessorAloneHasNoWindow)
{
    AurvelProcessor processor;
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditorIfNeeded(), nullptr);
}
} // namespace
} // namespace aurvel::test
