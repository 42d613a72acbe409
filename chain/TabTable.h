#pragma once

// The editor's five tabs, declared once in tab order: the bit each one's lock takes in TabLocks, the
// word the command line takes for it and the text its button shows. The editor's tab row, the lock
// reports and the command line's lock option all derive from this table.

#include <array>
#include <cstddef>

namespace aurvel
{

// Editor tabs, as the bits of TabLocks.
enum Tab
{
    noTab = -1,
    tabEq = 0,
    tabPunch,
    tabGlue,
    tabWidth,
    tabLimit,
    numTabs
};

struct TabDefinition
{
    Tab tab;
    const char* id;   // what --lock takes
    const char* name; // the tab button's text
};

inline constexpr std::array<TabDefinition, numTabs> tabDefinitions{{
    {tabEq, "eq", "EQ"},
    {tabPunch, "punch", "PUNCH"},
    {tabGlue, "glue", "GLUE"},
    {tabWidth, "width", "WIDTH"},
    {tabLimit, "limit", "LIMIT"},
}};

// Each row sits at its own tab's index, so a tab's row can be looked up by the tab.
constexpr bool tabRowsInTabOrder() noexcept
{
    for (std::size_t i = 0; i < tabDefinitions.size(); ++i)
        if (tabDefinitions[i].tab != (Tab) i)
            return false;
    return true;
}
static_assert (tabRowsInTabOrder(), "tabDefinitions must list the tabs in the order of Tab");

} // namespace aurvel
