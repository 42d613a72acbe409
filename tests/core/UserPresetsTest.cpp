// User preset files: the folder, the name rule, the file's layout, listing, saving and loading.

#include "CoreTestSupport.h"
#include "UserPresetFolder.h"

#include <CommaLocale.h>
#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

using UserPresets = UserPresetFolderTest;

juce::String presetXml (std::initializer_list<std::pair<const char*, const char*>> params,
                        const juce::String& root = "AURVEL")
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + ">\r\n";
    for (const auto& [id, value] : params)
    {
        xml << "  <PARAM id=\"" << id << "\"";
        if (value != nullptr)
            xml << " value=\"" << value << "\"";
        xml << "/>\r\n";
    }
    return xml + "</" + root + ">\r\n";
}

struct HostChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
    int changes = 0;
};

TEST_F (UserPresets, TheFolderLiesInTheDocumentsAndIsNotCreatedByAskingForIt)
{
    EXPECT_EQ (folder(), home.getChildFile ("Documents").getChildFile ("Kestrow").getChildFile ("Aurvel Presets"));
    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (listUserPresets().isEmpty());
}

TEST (UserPresetNames, TypedTextBecomesATrimmedCapitalLegalName)
{
    const juce::String a128 = juce::String::repeatedString ("A", 128);
    const juce::String b200 = juce::String::repeatedString ("B", 200);
    const juce::String c120 = juce::String::repeatedString ("C", 120);
    struct NameCase
    {
        const char* what;
        juce::String typed;
        juce::String name;
    };
    const NameCase cases[] = {
        {"spaces around, small letters", "  my mix \t", "MY MIX"},
        {"inner spaces stay", "my  big mix", "MY  BIG MIX"},
        {"slashes, colons and question marks go", "a/b\\c:d?e", "ABCDE"},
        {"every character the file system refuses", "\"#@,;:<>*^|?\\/x", "X"},
        {"only spaces", "    ", ""},
        {"only refused characters", "?/:", ""},
        {"full stops are legal", "v1.2 final.", "V1.2 FINAL."},
        {"128 characters stay whole", a128, a128},
        {"longer names are cut to 128", b200, b200.substring (0, 128)},
        {"a tail from a full stop in the last 12 survives the cut", c120 + "dddddddddd.abc", c120 + "DDDD.ABC"},
        {"a full stop exactly 12 from the end still counts", c120 + "X.abcdefghijk",
         c120.substring (0, 116) + ".ABCDEFGHIJK"},
        {"a full stop 13 from the end does not", c120 + "X.abcdefghijkl", c120 + "X.ABCDEF"},
    };

    for (const auto& c : cases)
    {
        const auto name = makeUserPresetName (c.typed);
        EXPECT_EQ (name, c.name) << c.what;
        EXPECT_LE (name.length(), 128) << c.what;
    }
}

TEST_F (UserPresets, SavingWritesTheTreeInTheDefaultLayoutWithCrLf)
{
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);
    HostChangeCounter host;
    processor.addListener (&host);

    ASSERT_TRUE (saveUserPreset (processor, "  my mix "));
    processor.removeListener (&host);

    const auto file = folder().getChildFile ("MY MIX.aurvel");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<AURVEL>\r\n  <PARAM id=\""))
        << text;
    EXPECT_TRUE (text.endsWith ("</AURVEL>\r\n")) << text;
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    juce::StringArray lines;
    lines.addLines (text);
    int paramLines = 0;
    for (const auto& line : lines)
        if (line.startsWith ("  <PARAM id=\"") && line.endsWith ("\"/>"))
            ++paramLines;
    EXPECT_EQ (paramLines, numParameters);
    EXPECT_TRUE (text.contains ("<PARAM id=\"push\" value=\"137.0\"/>")) << "whole numbers keep one decimal";
    EXPECT_TRUE (text.contains ("<PARAM id=\"target\" value=\"2.0\"/>")) << "the target is written too";

    EXPECT_EQ (processor.getCurrentPresetName(), "MY MIX");
    EXPECT_FALSE (processor.isModifiedSincePreset());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (host.changes, 0) << "the host is not told";
    EXPECT_EQ (listUserPresets(), juce::StringArray ("MY MIX"));
    EXPECT_EQ (folderContents(), juce::StringArray ("MY MIX.aurvel")) << "nothing is left beside it";
}

TEST_F (UserPresets, AfterAStateLoadTheFileRootCarriesThatStatesAttributes)
{
    AurvelProcessor processor;
    loadState (processor, wrapAsStateBlock (makeStateXml (" preset=\"LOUD\" program=\"3\" locks=\"4\"", {})));
    processor.toggleTabLock (tabEq);
    processor.setCurrentPresetName ("LATER");

    ASSERT_TRUE (saveUserPreset (processor, "with root"));
    const auto text = folder().getChildFile ("WITH ROOT.aurvel").loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n<AURVEL preset=\"LOUD\" program=\"3\" locks=\"4\">\r\n")) << text;
}

TEST_F (UserPresets, AfterAPartialStateLoadAPresetStillHoldsEveryValue)
{
    AurvelProcessor processor;
    loadState (processor, wrapAsStateBlock (makeStateXml ("", {{"push", "140"}, {"mix", nullptr}})));
    ASSERT_TRUE (saveUserPreset (processor, "partial"));

    AurvelProcessor other;
    setEveryParameterAwayFromDefaults (other);
    loadUserPreset (other, "PARTIAL");
    auto expected = rawValues (processor);
    expected[pTarget] = awayFromDefaults[pTarget];
    EXPECT_TRUE (sameValues (rawValues (other), expected)) << "defaults in the preset apply like any value";
}

TEST_F (UserPresets, NamesThatComeOutEmptySaveNothing)
{
    AurvelProcessor processor;
    for (const auto* typed : {"", "    ", "\t\r\n", "??//::"})
    {
        EXPECT_FALSE (saveUserPreset (processor, typed)) << "\"" << typed << "\"";
        EXPECT_EQ (processor.getCurrentPresetName(), "DEFAULT");
    }
    EXPECT_FALSE (folder().exists()) << "not even the folder is made";
}

TEST_F (UserPresets, ResavingOrChangingOnlyTheCaseKeepsOneFileWithTheLaterSettings)
{
    AurvelProcessor processor;
    ASSERT_TRUE (saveUserPreset (processor, "mix"));
    setRaw (processor, pPush, 150.0f);
    ASSERT_TRUE (saveUserPreset (processor, "MIX"));
    setRaw (processor, pPush, 160.0f);
    ASSERT_TRUE (saveUserPreset (processor, "Mix"));

    EXPECT_EQ (folderContents(), juce::StringArray ("MIX.aurvel"));
    EXPECT_TRUE (folder().getChildFile ("MIX.aurvel").loadFileAsString().contains ("id=\"push\" value=\"160.0\""));
}

TEST_F (UserPresets, AFolderThatCannotBeMadeSavesNothing)
{
    ASSERT_TRUE (folder().getParentDirectory().createDirectory());
    ASSERT_TRUE (folder().replaceWithText ("a file where the folder belongs"));

    AurvelProcessor processor;
    processor.setCurrentPresetName ("BEFORE");
    setRaw (processor, pPush, 150.0f);
    EXPECT_FALSE (saveUserPreset (processor, "mine"));
    EXPECT_EQ (processor.getCurrentPresetName(), "BEFORE");
    EXPECT_TRUE (processor.isModifiedSincePreset());
}

TEST_F (UserPresets, ASavedPresetLoadsBackIntoAnotherInstance)
{
    AurvelProcessor source;
    setEveryParameterAwayFromDefaults (source);
    ASSERT_TRUE (saveUserPreset (source, "round trip"));

    AurvelProcessor processor;
    processor.setCurrentProgram (5);
    loadUserPreset (processor, "ROUND TRIP");

    auto expected = awayFromDefaults;
    expected[pTarget] = 0.0f; // never applied from a preset
    EXPECT_TRUE (sameValues (rawValues (processor), expected));
    EXPECT_EQ (processor.getCurrentPresetName(), "ROUND TRIP");
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_FALSE (processor.isModifiedSincePreset());
}

TEST_F (UserPresets, UnderACommaLocaleAPresetIsWrittenWithPointsAndReadBackExactly)
{
    test::CommaLocale comma;
    ASSERT_TRUE (comma.installed) << test::CommaLocale::name << " is not installed: scripts/setup generates it";

    AurvelProcessor source;
    setEveryParameterAwayFromDefaults (source);
    ASSERT_TRUE (saveUserPreset (source, "comma"));
    const auto text = folder().getChildFile ("COMMA.aurvel").loadFileAsString();
    EXPECT_TRUE (text.contains ("value=\"-2.400000095367432\"")) << text;
    EXPECT_FALSE (text.containsChar (',')) << text;

    AurvelProcessor processor;
    loadUserPreset (processor, "COMMA");
    auto expected = awayFromDefaults;
    expected[pTarget] = 0.0f; // never applied from a preset
    EXPECT_TRUE (sameValues (rawValues (processor), expected));
}

TEST_F (UserPresets, ValuesWrittenWithACommaByAnEarlierBuildReadWhereTheyCanOnlyMeanOneNumber)
{
    struct CommaCase
    {
        const char* value;
        float ceiling;
    };
    const CommaCase cases[] = {
        {"-2,299999952316284", -2.3f},
        {"-1,5", -1.5f},
        {" -1,5 ", -1.5f},
        {"-1,5e0", -1.5f},
        {"-1.5", -1.5f},
        {"-1,5,0", -1.0f},   // two commas: read by its leading digits, as any other text
        {"-1.000,5", -1.0f}, // a point as well
        {"-1,", -1.0f},
        {",5", 0.0f},
    };
    for (const auto& c : cases)
    {
        writePresetFile ("COMMA.aurvel", presetXml ({{"ceiling", c.value}}));
        AurvelProcessor processor;
        loadUserPreset (processor, "COMMA");
        EXPECT_NEAR (raw (processor, pCeiling), c.ceiling, 1e-5f) << c.value;
    }
}

TEST_F (UserPresets, AFileWithOnlyPushLeavesEverythingElseAsItWas)
{
    writePresetFile ("PUSH ONLY.aurvel", presetXml ({{"push", "150.0"}}));
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);

    loadUserPreset (processor, "PUSH ONLY");

    auto expected = awayFromDefaults;
    expected[pPush] = 150.0f;
    EXPECT_TRUE (sameValues (rawValues (processor), expected));
    EXPECT_EQ (processor.getCurrentPresetName(), "PUSH ONLY");
}

TEST_F (UserPresets, LocksHoldBackTheirTabsAndTheTargetNeverLoads)
{
    AurvelProcessor source;
    setEveryParameterAwayFromDefaults (source);
    ASSERT_TRUE (saveUserPreset (source, "everything"));

    AurvelProcessor processor;
    processor.toggleTabLock (tabLimit);
    loadUserPreset (processor, "EVERYTHING");

    for (const int index : {pCeiling, pDrive, pLimit, pMix})
        EXPECT_EQ (raw (processor, index), parameterTable()[(size_t) index].defaultValue)
            << parameterIds[(size_t) index];
    EXPECT_EQ (raw (processor, pTarget), 0.0f);
    EXPECT_FLOAT_EQ (raw (processor, pPush), awayFromDefaults[pPush]);
    EXPECT_FLOAT_EQ (raw (processor, pWidthHigh), awayFromDefaults[pWidthHigh]);
}

TEST_F (UserPresets, LegacyWidthFillsTheThreeUpperBands)
{
    struct WidthCase
    {
        const char* what;
        juce::String xml;
        float bands; // wlowmid, whimid and whigh alike
    };
    const WidthCase cases[] = {
        {"width 120", presetXml ({{"width", "120.0"}}), 120},
        {"width without a value", presetXml ({{"width", nullptr}}), 100},
        {"width of text", presetXml ({{"width", "wide"}}), 0},
        {"width beyond the range", presetXml ({{"width", "500"}}), 150},
        {"negative width", presetXml ({{"width", "-5"}}), 42},
        {"width that is not a number", presetXml ({{"width", "nan"}}), 42},
        {"width next to wlowmid", presetXml ({{"width", "120"}, {"wlowmid", "42"}}), 42},
        {"wlowmid first, then width", presetXml ({{"wlowmid", "42"}, {"width", "120"}}), 42},
    };

    for (const auto& c : cases)
    {
        writePresetFile ("LEGACY.aurvel", c.xml);
        AurvelProcessor processor;
        for (const auto index : {pWidthLowMid, pWidthHighMid, pWidthHigh})
            setRaw (processor, index, 42.0f);
        setRaw (processor, pWidthLow, 30.0f);

        loadUserPreset (processor, "LEGACY");
        EXPECT_EQ (raw (processor, pWidthLowMid), c.bands) << c.what;
        if (!c.xml.contains ("wlowmid"))
        {
            EXPECT_EQ (raw (processor, pWidthHighMid), c.bands) << c.what;
            EXPECT_EQ (raw (processor, pWidthHigh), c.bands) << c.what;
        }
        EXPECT_EQ (raw (processor, pWidthLow), 30.0f) << c.what << ": wlow takes nothing from width";
    }
}

TEST_F (UserPresets, ValuesAreMatchedByExactIdentifierUnderAnyCaseOfTags)
{
    struct MatchCase
    {
        const char* what;
        juce::String xml;
        float push;
    };
    const MatchCase cases[] = {
        {"the usual form", presetXml ({{"push", "150"}}), 150},
        {"a lower-case root", presetXml ({{"push", "150"}}, "aurvel"), 150},
        {"lower-case PARAM tags", "<AURVEL><param id=\"push\" value=\"150\"/></AURVEL>", 150},
        {"an identifier in capitals", presetXml ({{"PUSH", "150"}}), 77},
        {"an identifier with a space", presetXml ({{"push ", "150"}}), 77},
        {"another tag with the identifier", "<AURVEL><VALUE id=\"push\" value=\"150\"/></AURVEL>", 77},
        {"a value missing", presetXml ({{"push", nullptr}}), 77},
        {"a value of text", presetXml ({{"push", "loud"}}), 0},
        {"the last of two", presetXml ({{"push", "120"}, {"push", "130"}}), 130},
        {"outside the range", presetXml ({{"push", "999"}}), 200},
        {"between steps", presetXml ({{"push", "99.6"}}), 100},
    };

    for (const auto& c : cases)
    {
        writePresetFile ("MATCH.aurvel", c.xml);
        AurvelProcessor processor;
        setRaw (processor, pPush, 77.0f);
        loadUserPreset (processor, "MATCH");
        EXPECT_EQ (raw (processor, pPush), c.push) << c.what;
        EXPECT_EQ (processor.getCurrentPresetName(), "MATCH") << c.what;
    }
}

TEST_F (UserPresets, FilesThatCannotBeReadChangeNothing)
{
    struct UnreadableCase
    {
        const char* what;
        juce::String fileName; // empty: no file at all
        std::string bytes;
        juce::String asked;
    };
    const UnreadableCase cases[] = {
        {"a missing file", {}, {}, "GONE"},
        {"an empty file", "EMPTY.aurvel", "", "EMPTY"},
        {"text that is not XML", "TEXT.aurvel", "push = 150\r\n", "TEXT"},
        {"another root", "OTHER.aurvel", presetXml ({{"push", "150"}}, "PRESET").toStdString(), "OTHER"},
        {"a document cut short", "CUT.aurvel", presetXml ({{"push", "150"}}).dropLastCharacters (12).toStdString(),
         "CUT"},
        {"a name that leads out of the folder", "", "", "../OUTSIDE"},
        {"a folder with the preset's name", "", "", "FOLDER"},
    };
    writePresetFile ("../OUTSIDE.aurvel", presetXml ({{"push", "150"}}));
    ASSERT_TRUE (folder().getChildFile ("FOLDER.aurvel").createDirectory());

    for (const auto& c : cases)
    {
        if (c.fileName.isNotEmpty())
            writePresetBytes (c.fileName, c.bytes);
        AurvelProcessor processor;
        processor.setCurrentProgram (4);
        setRaw (processor, pPush, 77.0f);
        const auto before = observe (processor);

        loadUserPreset (processor, c.asked);
        EXPECT_TRUE (observe (processor) == before) << c.what;
    }
}

TEST_F (UserPresets, TheListHoldsOnlyPresetFilesOfTheFolderSortedIgnoringCase)
{
    for (const auto* name :
         {"beta.aurvel", "ALPHA.aurvel", "Gamma.aurvel", "alpha2.aurvel", "notes.txt", "backup.aurvel.bak", ".aurvel"})
        writePresetFile (name, presetXml ({}));
    ASSERT_TRUE (folder().getChildFile ("sub").createDirectory());
    ASSERT_TRUE (folder().getChildFile ("sub").getChildFile ("DEEP.aurvel").replaceWithText (presetXml ({})));
    ASSERT_TRUE (folder().getChildFile ("DIR.aurvel").createDirectory());

    juce::StringArray expected;
    expected.addArray (juce::StringArray{"ALPHA", "alpha2", "beta", "Gamma"});
    EXPECT_EQ (listUserPresets().joinIntoString ("|"), expected.joinIntoString ("|"));
}

} // namespace
} // namespace aurvel
