#pragma once

// Where the parameters' controls sit on the design canvas, worked out from the parameter table: each
// parameter gets its control on the page of the tab its row names, a knob for a number and pills for
// a choice. The knobs of a page share its knob row equally from the left, in table order, and its
// pills take the page's pill places in table order. A knob that no tab keeps (PUSH) sits above the
// tab row, on every page; pills that no tab keeps (LISTEN's target) go with the limiter's controls.

#include <ParameterTable.h>
#include <TabTable.h>

#include <array>
#include <cstddef>

namespace aurvel
{

// A rectangle of the 1040 x 700 design canvas.
struct DesignArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The tabs' pages, then the one shown whichever tab is open.
inline constexpr int everyPage = numTabs;
inline constexpr int numPages = numTabs + 1;

struct PagePlaces
{
    DesignArea knobRow; // empty on a page without knobs
    std::array<DesignArea, 2> pills;
    int numPillPlaces;
};

// clang-format off
inline constexpr std::array<PagePlaces, numPages> pagePlaces{{
    //  knob row               pill places                                    count
    {{444, 382, 572, 180}, {},                                                0}, // EQ
    {{630, 382, 200, 180}, {},                                                0}, // PUNCH
    {{},                   {{{444, 432, 572, 70}}},                           1}, // GLUE
    {{444, 382, 572, 180}, {},                                                0}, // WIDTH
    {{444, 382, 360, 150}, {{{826, 422, 190, 70}, {444, 538, 572, 66}}},      2}, // LIMIT
    {{444, 92, 246, 240},  {},                                                0}, // above the tabs
}};
// clang-format on

constexpr int pageOfParameter (const ParameterDefinition& definition) noexcept
{
    if (definition.tab != noTab)
        return definition.tab;
    return definition.isChoice ? (int) tabLimit : everyPage;
}

struct PageCount
{
    int knobs = 0, pills = 0;
};

template <std::size_t numRows>
constexpr PageCount controlsOnPage (const std::array<ParameterDefinition, numRows>& rows, int page) noexcept
{
    PageCount count;
    for (const auto& definition : rows)
        if (pageOfParameter (definition) == page)
            ++(definition.isChoice ? count.pills : count.knobs);
    return count;
}

// The design area of each row's control, in row order (empty for a row its page has no place for).
template <std::size_t numRows>
constexpr std::array<DesignArea, numRows> controlAreas (const std::array<ParameterDefinition, numRows>& rows) noexcept
{
    std::array<DesignArea, numRows> areas{};
    for (int page = 0; page < numPages; ++page)
    {
        const auto& places = pagePlaces[(std::size_t) page];
        const auto count = controlsOnPage (rows, page);
        const int knobWidth = count.knobs > 0 ? places.knobRow.width / count.knobs : 0;
        int knob = 0, pill = 0;
        for (std::size_t i = 0; i < numRows; ++i)
        {
            if (pageOfParameter (rows[i]) != page)
                continue;
            if (!rows[i].isChoice)
                areas[i] = {places.knobRow.x + knobWidth * knob++, places.knobRow.y, knobWidth, places.knobRow.height};
            else if (pill < places.numPillPlaces)
                areas[i] = places.pills[(std::size_t) pill++];
        }
    }
    return areas;
}

template <std::size_t numRows>
constexpr bool everyControlHasAPlace (const std::array<ParameterDefinition, numRows>& rows) noexcept
{
    for (int page = 0; page < numPages; ++page)
    {
        const auto& places = pagePlaces[(std::size_t) page];
        const auto count = controlsOnPage (rows, page);
        if (count.knobs > places.knobRow.width || (count.knobs > 0 && places.knobRow.height <= 0))
            return false;
        if (count.pills > places.numPillPlaces || places.numPillPlaces > (int) places.pills.size())
            return false;
    }
    return true;
}
static_assert (everyControlHasAPlace (parameterDefinitions),
               "a page of pagePlaces needs a knob row for its knobs and a pill place for each of its choices");

} // namespace aurvel
