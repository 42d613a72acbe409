#include "StatusLine.h"

#include "NumberFormat.h"

#include <cmath>

namespace aurvel
{

juce::String alreadyLouderText (double aimedLufs)
{
    return "(ALREADY LOUDER THAN " + shortestGeneral (aimedLufs) + ")";
}

juce::String formatPickReport (double heardLufs, int pickIndex, int numPicks, const Pick& pick)
{
    const float push = pick.values[pPush];
    // Halves go to the even neighbour under the default rounding mode.
    const auto roundedPush = (juce::int64) std::nearbyint (push);

    juce::String report;
    report << "HEARD " << fixedDecimals (heardLufs, 1) << " LUFS.  PICK " << (pickIndex + 1) << "/" << numPicks << " "
           << pick.name << ": PUSH " << juce::String (roundedPush) << "% LANDS IT AT ";
    // A song already louder than the aim is told where it really lands, and that it is louder than the aim.
    if (pick.alreadyLouderLufs)
        report << fixedDecimals (*pick.alreadyLouderLufs, 1) << " " << alreadyLouderText (pick.landedLufs);
    else
        report << shortestGeneral (pick.landedLufs);
    if (push >= asLoudAsItGoesPush)
        report << " (AS LOUD AS IT GOES)";
    return report;
}

} // namespace aurvel
