// The help's parameter list and targets, written from the parameter table: the text users have
// always read, every line inside its width.

#include "CliTestSupport.h"

#include <ParameterHelp.h>
#include <core/Parameters.h>

#include <gtest/gtest.h>

namespace aurvel::cli::test
{
namespace
{
TEST (ParameterHelp, TheSetListIsTheTextTheHelpHasAlwaysShown)
{
    EXPECT_EQ (describeParameterRanges (80),
               "  push 0..200, low lowmid mid presence air -6..6 (dB), punch -100..100,\n"
               "  glue Off|Light|Dynamic|Tight, wlow 0..100, wlowmid whimid whigh 0..150,\n"
               "  ceiling -3..0 (dB), drive 0..100, limit True Peak|Peak, mix 0..100,\n"
               "  target Streaming -14|Loud -11|Rap -8\n");
}

TEST (ParameterHelp, EveryLineFitsItsWidthAndEveryParameterIsNamed)
{
    for (const int width : {40, 60, 80, 120})
    {
        SCOPED_TRACE (width);
        const auto text = describeParameterRanges (width);
        const auto lines = juce::StringArray::fromLines (text.trimEnd());
        for (const auto& line : lines)
        {
            EXPECT_TRUE (line.startsWith ("  ")) << line;
            // A single group longer than the width cannot be broken and stands alone.
            if (line.length() > width)
                EXPECT_FALSE (line.trim().trimCharactersAtEnd (",").contains (", ")) << line;
        }

        const auto words = juce::StringArray::fromTokens (text.removeCharacters (","), " \n", "");
        for (const auto* id : parameterIds)
            EXPECT_TRUE (words.contains (id)) << id;
    }
}

TEST (ParameterHelp, TheTargetsAreListedFromTheLoudnessTable)
{
    EXPECT_EQ (listLoudnessTargets ("|", "|"), "-14|-11|-8");
    EXPECT_EQ (listLoudnessTargets (", ", " or "), "-14, -11 or -8");
}

TEST (ParameterHelp, TheTabsAreListedFromTheTabTable)
{
    EXPECT_EQ (listTabIds (",", ","), "eq,punch,glue,width,limit");
    EXPECT_EQ (listTabIds (", ", " and "), "eq, punch, glue, width and limit");
}

} // namespace
} // namespace aurvel::cli::test
