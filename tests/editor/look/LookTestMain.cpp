// Runs the look tests with the framework's message loop and with HOME pointing at a scratch folder, so
// that the theme settings file they write is never the user's own.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

int main (int argc, char** argv)
{
    char scratch[] = "/tmp/aurvel-look-home-XXXXXX";
    if (mkdtemp (scratch) == nullptr)
        return 1;
    setenv ("HOME", scratch, 1);
    setenv ("XDG_CONFIG_HOME", (std::string (scratch) + "/.config").c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (scratch, ignored);
    return result;
}
