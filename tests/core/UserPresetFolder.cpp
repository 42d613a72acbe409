#include "UserPresetFolder.h"

#include <cstdlib>

namespace aurvel::testing
{

void UserPresetFolderTest::SetUp()
{
    if (const char* current = std::getenv ("HOME"))
    {
        hadHome = true;
        originalHome = current;
    }

    // Tests run as parallel processes, so each home gets a name no other process can pick.
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("aurvel-home-" + juce::Uuid().toString());
    ASSERT_TRUE (home.createDirectory());
    // The documents folder is found through HOME on this platform; nothing else is redirected.
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ASSERT_TRUE (getUserPresetFolder().isAChildOf (home)) << getUserPresetFolder().getFullPathName();
}

void UserPresetFolderTest::TearDown()
{
    if (hadHome)
        ::setenv ("HOME", originalHome.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");
    home.deleteRecursively();
}

juce::File UserPresetFolderTest::writePresetFile (const juce::String& fileName, const juce::String& text) const
{
    return writePresetBytes (fileName, text.toStdString());
}

juce::File UserPresetFolderTest::writePresetBytes (const juce::String& fileName, const std::string& bytes) const
{
    EXPECT_TRUE (folder().createDirectory().wasOk());
    const auto file = folder().getChildFile (fileName);
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

juce::StringArray UserPresetFolderTest::folderContents() const
{
    juce::StringArray names;
    for (const auto& entry : folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    names.sort (false);
    return names;
}

} // namespace aurvel::testing
