/*
 * Redraws a single stderr line in place and erases it at the end. The terminal test is made once,
 * at construction; when it fails, update draws nothing and finish has nothing to clear. The
 * destructor calls finish, so the line is also cleared when an exception unwinds past the bar.
 */
#include "ProgressBar.h"

#include "Platform.h"

#include <cstdio>

namespace aurvel::cli
{

ProgressBar::ProgressBar (juce::String barLabel) : label (std::move (barLabel)), enabled (stderrIsTerminal()) {}

ProgressBar::~ProgressBar()
{
    finish();
}

bool ProgressBar::stderrIsTerminal()
{
    return platform::isTerminal (2);
}

void ProgressBar::update (double fraction)
{
    if (!enabled)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // The first call and a call at 1.0 or more skip the wait. The unsigned difference stays right
    // when the millisecond counter wraps.
    if (drawn && now - lastDrawMs < 100 && fraction < 1.0)
        return;
    lastDrawMs = now;
    draw (juce::jlimit (0.0, 1.0, fraction));
}

void ProgressBar::draw (double fraction)
{
    constexpr int width = 32;
    // Cells are rounded but the percentage is cut: 0.996 fills all 32 cells and still reads 99%.
    const int filled = (int) (fraction * width + 0.5);
    juce::String bar;
    bar << "\r" << label << " [" << juce::String::repeatedString ("#", filled)
        << juce::String::repeatedString ("-", width - filled) << "] " << juce::String ((int) (fraction * 100.0)) << "%";
    std::fputs (bar.toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::finish()
{
    if (!drawn)
        return;
    std::fputs ("\r\033[2K", stderr);
    std::fflush (stderr);
    drawn = false;
}

} // namespace aurvel::cli
