#pragma once

// What the editor tests share: a private home folder per test process, an editor at a given window
// width, snapshots in window pixels and colour checks, besides the tests' shared pixel probes and
// parameter setters.

#include "EditorAccess.h"
#include "Pixels.h"
#include "RawParameters.h"

#include <AurvelProcessor.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace aurvel::test
{

// The home folder every file of the process goes to (user presets, theme settings).
juce::File testHome();

struct EditorFixture
{
    EditorFixture();
    ~EditorFixture();

    // Resizes the window to `width` (height by the fixed aspect ratio), runs one timer tick and
    // renders the whole window as the user would see it.
    juce::Image render (int width);

    // Sets the theme as the COLORS menu does.
    void chooseTheme (int index);

    AurvelProcessor processor;
    std::unique_ptr<AurvelEditor> editor;
};

// The pixel under a design-unit point of a snapshot taken at `scale`.
juce::Colour pixelAt (const juce::Image& image, float designX, float designY, float scale);

// Within `tolerance` per channel; antialiasing and blending round differently on each renderer.
::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2);

// Ten picks named after the styles, each with its own description and settings.
std::vector<Pick> makeTenPicks();

} // namespace aurvel::test
