// Arbitrary bytes as a user preset file, loaded through the preset folder: the load must not
// crash, hang or leave a parameter non-finite or out of range. The input also goes through the
// name rule, whose result must be a legal name of at most 128 characters.

#include "FuzzChecks.h"

#include <UntrustedXml.h>
#include <UserPresets.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::File presetFile;

// A home folder of its own for the whole run, removed when the process ends.
struct PrivateHome
{
    PrivateHome() { folder.createDirectory(); }
    ~PrivateHome() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("aurvel-fuzz-home-" + juce::Uuid().toString());
};

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The documents folder follows HOME, so the runs never touch a real user's presets.
    static const PrivateHome home;
    ::setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    aurvel::fuzzing::initialiseFramework();

    const auto folder = aurvel::getUserPresetFolder();
    if (!folder.isAChildOf (home.folder) || folder.createDirectory().failed())
        fail ("no private preset folder");
    presetFile = aurvel::getUserPresetFolder().getChildFile ("FUZZ.aurvel");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (!presetFile.replaceWithData (data, size))
        fail ("cannot write the preset file");

    auto& processor = aurvel::fuzzing::freshProcessor();
    aurvel::loadUserPreset (processor, "FUZZ");
    aurvel::fuzzing::requireParametersSane (processor, "loading a preset file");
    aurvel::fuzzing::requireStateRoundTrip (processor);

    // Typed text is always a well-formed string, so only inputs that decode to one are names.
    const auto typed =
        aurvel::decodeUtf8Strictly (reinterpret_cast<const char*> (data), juce::jmin (size, (std::size_t) 512));
    if (!typed.has_value())
        return 0;
    const auto name = aurvel::makeUserPresetName (*typed);
    if (name.length() > 128 || name.containsAnyOf ("\"#@,;:<>*^|?\\/"))
        fail ("the name rule let an illegal name through");
    return 0;
}
