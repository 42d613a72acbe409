#pragma once

// A one-line progress bar on stderr, drawn only when stderr is a terminal.

#include <juce_core/juce_core.h>

namespace aurvel::cli
{

class ProgressBar
{
public:
    explicit ProgressBar (juce::String label);
    ~ProgressBar();

    // fraction 0..1; redraws at most ten times a second.
    void update (double fraction);

    // Clears the line so the report starts on a clean one.
    void finish();

    static bool stderrIsTerminal();

private:
    void draw (double fraction);

    juce::String label;
    bool enabled;
    bool drawn = false;
    juce::uint32 lastDrawMs = 0;
};

} // namespace aurvel::cli
