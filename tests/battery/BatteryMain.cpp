// The battery's entry point: a display for the editors, a scratch home so that neither the
// user's own plug-in folders nor their settings are what gets tested, then the framework.

#include "HeadlessDisplay.h"
#include "LoadedPlugin.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // A copy installed in the user's ~/.lv2 would shadow the build's bundle of the same URI.
    char scratch[] = "/tmp/aurvel-battery-home-XXXXXX";
    if (mkdtemp (scratch) != nullptr)
        setenv ("HOME", scratch, 1);
    setenv ("LV2_PATH", aurvel::battery::builtLv2Folder().c_str(), 1);

    int result = 0;
    {
        aurvel::battery::HeadlessDisplay display;
        aurvel::battery::prepareXlibForHosting();
        juce::ScopedJuceInitialiser_GUI framework;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
        aurvel::battery::releaseFormats();
    }

    juce::File (scratch).deleteRecursively();
    return result;
}
