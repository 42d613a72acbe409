/*
 * Gives every editor test the same ground to stand on: a throwaway home folder, an editor with its
 * own processor, and helpers that turn what is drawn into checks. The home folder is registered
 * while the program loads and created when the test run starts, so files go there before any test
 * body runs. A test builds the fixture, optionally picks a theme, renders a snapshot, then probes
 * it by design-unit point and compares colours with a tolerance.
 */
#include "EditorTestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace aurvel::test
{

namespace
{
// Points HOME at a fresh folder before any test runs, so no test reads or writes the user's own files.
class PrivateHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Named after the process: test processes start together, and a random name can repeat between them.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("aurvel-editor-home-" + juce::String (::getpid()), {}, false);
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

// GoogleTest owns and deletes the environment; this pointer only reads it. The folder is empty
// until SetUp has run, so testHome() is of no use to static initialisers.
PrivateHome* const privateHome = static_cast<PrivateHome*> (::testing::AddGlobalTestEnvironment (new PrivateHome()));
} // namespace

juce::File testHome()
{
    return privateHome->folder;
}

EditorFixture::EditorFixture() : editor (std::make_unique<AurvelEditor> (processor)) {}

EditorFixture::~EditorFixture()
{
    // The editor was built on the processor and must go while that still exists.
    editor.reset();
}

juce::Image EditorFixture::render (int width)
{
    // The cast keeps the ratio from being cut to a whole number by integer division.
    editor->setSize (width, juce::roundToInt (width * (double) AurvelEditor::designHeight / AurvelEditor::designWidth));
    editor->timerCallback();
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

void EditorFixture::chooseTheme (int index)
{
    editor->selectTheme (index + 1);
}

juce::Colour pixelAt (const juce::Image& image, float designX, float designY, float scale)
{
    return image.getPixelAt ((int) std::floor (designX * scale), (int) std::floor (designY * scale));
}

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    // Alpha is not compared, so colours that differ only in opacity match.
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) &&
        near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (false) << ", expected "
                                         << expected.toDisplayString (false);
}

std::vector<Pick> makeTenPicks()
{
    const char* names[]{"BALANCED", "WARM",    "BRIGHT",   "PUNCHY", "SMOOTH",
                        "WIDE",     "BIG LOW", "VOCAL UP", "LOUD",   "OPEN"};
    std::vector<Pick> picks;
    for (int i = 0; i < 10; ++i)
    {
        Pick pick{presetWithDefaults (names[i],
                                      juce::String ("A test pick that sets push to ") + juce::String (60 + 10 * i) +
                                          "% and nudges the low band.",
                                      (float) (60 + 10 * i)),
                  -14.0};
        // Cycles through 0, 0.5, 1 and 1.5, so neighbouring picks differ in more than push, which
        // runs from 60 to 150.
        pick.values[pLow] = 0.5f * (float) (i % 4);
        picks.push_back (pick);
    }
    return picks;
}

} // namespace aurvel::test
