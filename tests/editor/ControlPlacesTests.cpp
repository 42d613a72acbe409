// Where a parameter table's rows put their controls: today's table, and the table with one row more,
// which must find its place without the editor being touched.

#include <ControlPlaces.h>

#include <gtest/gtest.h>

#include <string>

namespace aurvel
{
namespace
{
using Rows = std::array<ParameterDefinition, numParameters + 1>;

// Today's rows followed by one more.
constexpr Rows withRow (const ParameterDefinition& added)
{
    // Value-initialised because, before C++20, a constexpr function may not declare a local
    // without initialising it.
    Rows rows{};
    for (std::size_t i = 0; i < parameterDefinitions.size(); ++i)
        rows[i] = parameterDefinitions[i];
    // The added row goes last, at index numParameters, so today's rows keep their indices and the
    // tests can compare old and new areas index by index.
    rows[numParameters] = added;
    return rows;
}

constexpr ParameterDefinition knobOn (int tab)
{
    return {"added", "Added", false, 0.0f, 1.0f, 0.1f, 0.0f, "dB", {}, 1.0f, tab, "ADDED", {}, false};
}

// Unlike knobOn, this row is a choice, so it needs a free pill place instead of a share of the
// knob row.
constexpr ParameterDefinition choiceOn (int tab)
{
    return {"added", "Added", true, 0.0f, 1.0f, 1.0f, 0.0f, "", parameterChoices::limit, 1.0f, tab, "ADDED", {}, false};
}

bool sameArea (DesignArea a, DesignArea b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string shown (DesignArea a)
{
    return std::to_string (a.x) + " " + std::to_string (a.y) + " " + std::to_string (a.width) + " " +
           std::to_string (a.height);
}

TEST (ControlPlaces, AKnobMoreSharesItsPagesRowAndLeavesTheOtherPagesAlone)
{
    struct Case
    {
        int tab;
        DesignArea added;
        int knobWidth; // of each knob on that page
    };
    // The expected place follows from the knobs already in the row: on the EQ page five knobs of
    // 95 come first, so the added one starts at 444 + 475 = 919 and ends at 1014.
    const Case cases[]{
        {tabEq, {444 + 5 * 95, 382, 95, 180}, 95},
        {tabPunch, {730, 382, 100, 180}, 100},
        {tabWidth, {444 + 4 * 114, 382, 114, 180}, 114},
        {tabLimit, {444 + 3 * 90, 382, 90, 150}, 90},
    };
    const auto today = controlAreas (parameterDefinitions);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (tabDefinitions[(std::size_t) c.tab].name);
        const auto rows = withRow (knobOn (c.tab));
        // Asserted before any area is read, so the comparisons below concern only a table whose
        // rows all have places.
        ASSERT_TRUE (everyControlHasAPlace (rows));
        const auto areas = controlAreas (rows);
        EXPECT_TRUE (sameArea (areas[numParameters], c.added)) << shown (areas[numParameters]);

        int x = pagePlaces[(std::size_t) c.tab].knobRow.x;
        // Runs over today's rows only, as the added one is checked above. x starts at the row's
        // left edge and advances only past this page's knobs. Choices on the same page take the
        // other branch: they must not move either.
        for (std::size_t i = 0; i < today.size(); ++i)
        {
            SCOPED_TRACE (parameterDefinitions[i].id);
            if (parameterDefinitions[i].tab == c.tab && !parameterDefinitions[i].isChoice)
            {
                EXPECT_EQ (areas[i].x, x) << "the row's knobs keep table order";
                EXPECT_EQ (areas[i].width, c.knobWidth);
                x += c.knobWidth;
            }
            else
            {
                EXPECT_TRUE (sameArea (areas[i], today[i])) << shown (areas[i]);
            }
        }
    }
}

TEST (ControlPlaces, ARowWithoutAPlaceOnItsPageIsRefused)
{
    EXPECT_TRUE (everyControlHasAPlace (parameterDefinitions));
    EXPECT_FALSE (everyControlHasAPlace (withRow (knobOn (tabGlue)))) << "GLUE has no knob row";
    // noTab is in the list too, so a choice that belongs to no page is refused like one on a full
    // page.
    for (int tab : {(int) tabEq, (int) tabPunch, (int) tabGlue, (int) tabWidth, (int) tabLimit, (int) noTab})
        EXPECT_FALSE (everyControlHasAPlace (withRow (choiceOn (tab)))) << "every pill place is taken, tab " << tab;
}

} // namespace
} // namespace aurvel
