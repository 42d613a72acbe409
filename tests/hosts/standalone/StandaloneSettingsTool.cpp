// aurvel-standalone-settings: prepares the standalone program's settings file for a run and reads back
// what the program saved when it quit, for the reset and JACK checks in scripts/checks/.
//
//   use-jack FILE        audio through the JACK server's "system" ports, input not muted, ICE theme
//   check-defaults FILE  the saved plug-in state is a fresh processor's: DEFAULT, push 100, no locks
//   check-jack FILE      the saved audio setup still names JACK and the input is still not muted

#include <AurvelProcessor.h>
#include <Theme.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
using aurvel::AurvelProcessor;

std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options; // the standalone program's own: XML, saved when deleted
    options.applicationName = "Aurvel";
    options.filenameSuffix = ".settings";
    return std::make_unique<juce::PropertiesFile> (file, options);
}

int useJack (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    auto settings = openStandaloneSettings (file);

    // The framework's device manager reads exactly these attributes; leaving out the channel masks
    // lets it open every channel of the device, as it does for a first start.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 512);
    settings->setValue ("audioSetup", &setup);
    settings->setValue ("shouldMuteInput", false);
    if (!settings->saveIfNeeded())
        return 1;

    aurvel::storeThemeIndex (1); // ICE, so a screenshot can tell the editor's background from the window's
    std::cout << "audio through JACK, input not muted: " << file.getFullPathName() << "\n";
    return 0;
}

bool wasWrittenBack (juce::PropertiesFile& settings)
{
    if (settings.containsKey ("windowX"))
        return true;
    std::cout << "the program did not write its settings back\n";
    return false;
}

int checkDefaults (const juce::File& file)
{
    auto settings = openStandaloneSettings (file);
    if (!wasWrittenBack (*settings))
        return 1;
    juce::MemoryBlock state;
    if (!state.fromBase64Encoding (settings->getValue ("filterState")) || state.getSize() == 0)
    {
        std::cout << "no saved plug-in state\n";
        return 1;
    }

    AurvelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    int faults = 0;
    for (const auto& definition : aurvel::parameterTable())
    {
        const float got = restored.getParameterTree().getRawParameterValue (definition.id)->load();
        if (std::abs (got - definition.defaultValue) > 1.0e-4f)
        {
            std::cout << definition.id << " is " << got << ", its default is " << definition.defaultValue << "\n";
            ++faults;
        }
    }
    const float push = restored.getParameterTree().getRawParameterValue ("push")->load();
    if (std::abs (push - 100.0f) > 1.0e-4f)
    {
        std::cout << "push is " << push << ", expected 100\n";
        ++faults;
    }
    if (restored.getCurrentPresetName() != "DEFAULT")
    {
        std::cout << "preset name is '" << restored.getCurrentPresetName() << "', expected DEFAULT\n";
        ++faults;
    }
    if (restored.getTabLocks() != 0)
    {
        std::cout << "locks are " << restored.getTabLocks() << ", expected none\n";
        ++faults;
    }
    if (restored.getCurrentProgram() != 0)
    {
        std::cout << "program is " << restored.getCurrentProgram() << ", expected 0\n";
        ++faults;
    }
    if (faults == 0)
        std::cout << "saved state is the default: DEFAULT, push 100, every parameter at its default, no locks\n";
    return faults == 0 ? 0 : 1;
}

int checkJack (const juce::File& file)
{
    auto settings = openStandaloneSettings (file);
    if (!wasWrittenBack (*settings))
        return 1;
    auto setup = settings->getXmlValue ("audioSetup");
    if (setup == nullptr || setup->getStringAttribute ("deviceType") != "JACK")
    {
        std::cout << "saved audio setup is not JACK: "
                  << (setup ? setup->toString (juce::XmlElement::TextFormat().singleLine()) : "none") << "\n";
        return 1;
    }
    if (settings->getBoolValue ("shouldMuteInput", true))
    {
        std::cout << "the input was saved as muted\n";
        return 1;
    }
    std::cout << "saved audio setup: JACK, output " << setup->getStringAttribute ("audioOutputDeviceName") << ", input "
              << setup->getStringAttribute ("audioInputDeviceName") << ", input not muted\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String command (argc == 3 ? argv[1] : "");
    if (command != "use-jack" && command != "check-defaults" && command != "check-jack")
    {
        std::cerr << "usage: aurvel-standalone-settings use-jack|check-defaults|check-jack SETTINGS_FILE\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (command == "use-jack")
        return useJack (file);
    return command == "check-defaults" ? checkDefaults (file) : checkJack (file);
}
