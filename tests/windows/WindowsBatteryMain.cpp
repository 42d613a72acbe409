// The battery's entry point on Windows: the framework, then every test of the VST3. Windows builds
// have no LV2, so the LV2 cases are left out.

#include "BatteryHost.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::string filter = ::testing::GTEST_FLAG (filter);
    filter += filter.find ('-') == std::string::npos ? "-*LV2*" : ":*LV2*";
    ::testing::GTEST_FLAG (filter) = filter;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
        aurvel::battery::releaseFormats();
    }
    return result;
}
