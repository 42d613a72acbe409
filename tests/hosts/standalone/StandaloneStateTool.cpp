// aurvel-standalone-state: writes a known plug-in state into the standalone program's settings file
// before it starts, and checks afterwards that the state the program saved on quitting is the same,
// so the standalone check can tell that settings, preset name and locks survived a restart.

#include <AurvelProcessor.h>
#include <Theme.h>

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using aurvel::AurvelProcessor;

void setParameter (AurvelProcessor& processor, const char* id, float rawValue)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

// The state the check seeds: away from every default, a preset name that is no built-in one, two locks.
void makeExpected (AurvelProcessor& processor)
{
    setParameter (processor, "push", 150.0f);
    setParameter (processor, "low", 2.5f);
    setParameter (processor, "glue", 3.0f);
    setParameter (processor, "wlowmid", 120.0f);
    setParameter (processor, "drive", 30.0f);
    setParameter (processor, "target", 1.0f);
    processor.setCurrentPresetName ("MY SONG");
    processor.toggleTabLock (aurvel::tabEq);
    processor.toggleTabLock (aurvel::tabWidth);
}

std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options; // the standalone program's own: XML, saved when deleted
    options.applicationName = "Aurvel";
    options.filenameSuffix = ".settings";
    return std::make_unique<juce::PropertiesFile> (file, options);
}

int seed (const juce::File& file)
{
    AurvelProcessor processor;
    makeExpected (processor);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    {
        auto settings = openStandaloneSettings (file);
        settings->setValue ("filterState", state.toBase64Encoding());
        if (!settings->saveIfNeeded())
            return 1;
    }
    aurvel::storeThemeIndex (1); // ICE, so a screenshot can tell the editor's background from the window's
    std::cout << "seeded " << file.getFullPathName() << "\n";
    return 0;
}

int check (const juce::File& file)
{
    auto settings = openStandaloneSettings (file);
    if (!settings->containsKey ("windowX"))
    {
        std::cout << "the program did not write its settings back\n";
        return 1;
    }
    juce::MemoryBlock state;
    if (!state.fromBase64Encoding (settings->getValue ("filterState")) || state.getSize() == 0)
    {
        std::cout << "no saved plug-in state\n";
        return 1;
    }

    AurvelProcessor restored, expected;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    makeExpected (expected);

    int faults = 0;
    for (const char* id : aurvel::parameterIds)
    {
        const float got = restored.getParameterTree().getRawParameterValue (id)->load();
        const float want = expected.getParameterTree().getRawParameterValue (id)->load();
        if (std::abs (got - want) > 1.0e-4f)
        {
            std::cout << id << " is " << got << ", expected " << want << "\n";
            ++faults;
        }
    }
    if (restored.getCurrentPresetName() != expected.getCurrentPresetName())
    {
        std::cout << "preset name is '" << restored.getCurrentPresetName() << "'\n";
        ++faults;
    }
    if (restored.getTabLocks() != expected.getTabLocks())
    {
        std::cout << "locks are " << restored.getTabLocks() << ", expected " << expected.getTabLocks() << "\n";
        ++faults;
    }
    if (faults == 0)
        std::cout << "state kept: settings, preset MY SONG, EQ and WIDTH locked\n";
    return faults == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || (juce::String (argv[1]) != "seed" && juce::String (argv[1]) != "check"))
    {
        std::cerr << "usage: aurvel-standalone-state seed|check SETTINGS_FILE\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    return juce::String (argv[1]) == "seed" ? seed (file) : check (file);
}
