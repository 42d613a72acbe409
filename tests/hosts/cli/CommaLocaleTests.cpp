// The command line's numbers under a comma locale, as a program embedding its pieces might have set:
// settings, reports and JSON keep their points, and files written with commas by an earlier build read back.

#include "CliTestSupport.h"

#include <CliError.h>
#include <CommandLine.h>
#include <JsonOutput.h>
#include <ParameterSettings.h>
#include <Report.h>

#include <CommaLocale.h>
#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
// Parsing, formatting and JSON each get a value with a fraction, because whole numbers read and
// print the same under either decimal sign.
TEST (CommaLocaleNumbers, SettingsReportsAndJsonKeepTheirPoints)
{
    aurvel::test::CommaLocale comma;
    // Checked before anything else: without the locale, the expectations below would run under a
    // point locale and pass without proving anything.
    ASSERT_TRUE (comma.installed) << aurvel::test::CommaLocale::name << " is not installed: scripts/setup generates it";

    // A parser that followed the locale would stop at the point and give -2 here instead of -2.3.
    EXPECT_DOUBLE_EQ (parseAssignment ("ceiling=-2.3").value, -2.3);
    EXPECT_DOUBLE_EQ (parseAssignment ("low=+1.5").value, 1.5);
    EXPECT_DOUBLE_EQ (parseNumber ("12.5", "--at"), 12.5);
    // A comma is refused on the command line even though the locale in force uses it; only the
    // stored files in the next test may carry one.
    EXPECT_THROW (parseNumber ("12,5", "--at"), CliError);
    EXPECT_EQ (formatNumber (-2.25), "-2.25");
    EXPECT_EQ (formatSigned (1.5, 1), "+1.5");

    const auto json =
        toJsonText (JsonObject()
                        .set ("lufs", jsonNumber (-14.25))
                        .set ("nested", JsonObject().set ("peak", -1.5).toVar())
                        .set ("list", juce::Array<juce::var>{0.001, 3, juce::String::fromUTF8 ("a\tb\xc3\xa9")})
                        .set ("none", jsonNumber (std::nan ("")))
                        .toVar());
    // The whole text is compared, so this also fixes key order (as set), two-space indentation and
    // the absence of a final newline.
    EXPECT_EQ (json, "{\n"
                     "  \"lufs\": -14.25,\n"
                     "  \"nested\": {\n"
                     "    \"peak\": -1.5\n"
                     "  },\n"
                     "  \"list\": [\n"
                     "    0.001,\n"
                     "    3,\n"
                     "    \"a\\tb\\u00e9\"\n"
                     "  ],\n"
                     "  \"none\": null\n"
                     "}");
    EXPECT_EQ ((double) juce::JSON::parse (json)["nested"]["peak"], -1.5);
}

// One state and one preset file as an earlier build wrote them under a comma locale.
TEST (CommaLocaleNumbers, FilesWrittenWithCommasByAnEarlierBuildReadTheirValues)
{
    ScratchFolder scratch;
    ScratchFolder home;
    const auto in = scratch.file ("in.wav");
    writeWav (in, makeTestSignal (2, 24000, 48000.0), 48000.0);

    // The first value is -2.3 as a float, about 5e-8 off, hence the 1e-6 tolerance below. Cut at
    // the comma it would read -2, and low would read -1; push gives 137 either way, so it can't
    // reveal a cut.
    const juce::String params = "<PARAM id=\"ceiling\" value=\"-2,299999952316284\"/>"
                                "<PARAM id=\"low\" value=\"-1,500000000000000\"/><PARAM id=\"push\" value=\"137,0\"/>";
    const auto stateXml =
        juce::parseXML ("<AURVEL preset=\"MY MIX\" program=\"0\" locks=\"0\">" + params + "</AURVEL>");
    ASSERT_NE (stateXml, nullptr);
    juce::MemoryBlock block;
    // A state is JUCE's binary wrapping of the XML, while the preset below is plain XML text.
    juce::AudioProcessor::copyXmlToBinary (*stateXml, block);
    const auto state = scratch.file ("comma.state");
    ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));

    // This lies under the folder passed to runCli as HOME, where the run looks up COMMA by file
    // name without extension.
    const auto folder = home.get().getChildFile ("Documents/Kestrow/Aurvel Presets");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("COMMA.aurvel").replaceWithText ("<AURVEL>" + params + "</AURVEL>"));

    for (const auto& source :
         {std::vector<std::string>{"--state", path (state)}, std::vector<std::string>{"--user-preset", "COMMA"}})
    {
        // Both passes write the same out.wav, so the second must also succeed over an existing
        // output.
        std::vector<std::string> args{"render", path (in), path (scratch.file ("out.wav")), "--json"};
        args.insert (args.end(), source.begin(), source.end());
        const auto result = runCli (args, home.get());
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto json = result.json();
        EXPECT_NEAR ((double) json["settings"]["ceiling"], -2.3, 1e-6) << source[0];
        EXPECT_NEAR ((double) json["settings"]["low"], -1.5, 1e-6) << source[0];
        EXPECT_EQ ((double) json["settings"]["push"], 137.0) << source[0];
        // A missing list and an empty one both count as no adjustments.
        const auto* adjustments = json["adjustments"].getArray();
        EXPECT_TRUE (adjustments == nullptr || adjustments->isEmpty()) << result.out;
        EXPECT_EQ (result.out.find ('\r'), std::string::npos) << "JSON lines end in LF alone";
    }
}

} // namespace
} // namespace aurvel::cli::test
