#pragma once

// Points the user's documents at a fresh temporary home for each test, so that no test
// ever reads or writes the real preset folder.

#include <UserPresets.h>

#include <gtest/gtest.h>

namespace aurvel::testing
{

class UserPresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File folder() const { return getUserPresetFolder(); }

    // Writes a file into the preset folder, creating the folder first.
    juce::File writePresetFile (const juce::String& fileName, const juce::String& text) const;
    juce::File writePresetBytes (const juce::String& fileName, const std::string& bytes) const;

    // The names of everything in the preset folder, sorted.
    juce::StringArray folderContents() const;

    juce::File home;

private:
    juce::String originalHome;
    bool hadHome = false;
};

} // namespace aurvel::testing
