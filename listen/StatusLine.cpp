#include "StatusLine.h"

#include <cmath>
#include <cstdio>

namespace aurvel
{
namespace
{
juce::String printed (const char* format, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}
} // namespace

juce::String formatPickReport (double heardLufs, int pickIndex, int numPicks, const Pick& pick)
{
    const float push = pick.values[pPush];
    // Halves go to the even neighbour under the default rounding mode.
    const auto roundedPush = (juce::int64) std::nearbyint (push);

    juce::String report;
    report << "HEARD " << printed ("%.1f", heardLufs) << " LUFS.  PICK " << (pickIndex + 1) << "/" << numPicks << " "
           << pick.name << ": PUSH " << juce::String (roundedPush) << "% LANDS IT AT "
           << printed ("%g", pick.landedLufs);
    if (push >= asLoudAsItGoesPush)
        report << " (AS LOUD AS IT GOES)";
    return report;
}

} // namespace aurvel
