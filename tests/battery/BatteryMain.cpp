// The battery's entry point: a display for the editors, a scratch home so that neither the
// user's own plug-in folders nor their settings are what gets tested, then the framework.
// The scratch home's LV2 folder holds only the build's bundle, which the LV2 host then finds
// in its first search.

#include "BatteryHost.h"
#include "HeadlessDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <string>
#include <unistd.h>

namespace
{

// A plug-in that crashes its host leaves at least the frames of the crash in the test's output.
[[maybe_unused]] void printCrash (int signal)
{
    void* frames[64];
    const int count = backtrace (frames, 64);
    const char heading[] = "\n*** the battery crashed; frames (module+offset):\n";
    write (STDERR_FILENO, heading, sizeof (heading) - 1);
    backtrace_symbols_fd (frames, count, STDERR_FILENO);
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer reports crashes better itself.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal (signal, printCrash);
#endif

    // A copy installed in the user's ~/.lv2 would shadow the build's bundle of the same URI.
    char scratch[] = "/tmp/aurvel-battery-home-XXXXXX";
    if (mkdtemp (scratch) != nullptr)
        setenv ("HOME", scratch, 1);
    const auto lv2Folder = juce::File (scratch).getChildFile (".lv2");
    lv2Folder.createDirectory();
    juce::File (aurvel::battery::builtLv2Bundle()).createSymbolicLink (lv2Folder.getChildFile ("Aurvel.lv2"), true);
    setenv ("LV2_PATH", lv2Folder.getFullPathName().toRawUTF8(), 1);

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
