#pragma once

// The human-readable report: aligned "label  value" lines and the number formats they use.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace aurvel::cli
{

// The floor below which levels print as this figure: silence has no finite decibel value.
constexpr double silenceDb = -120.0;

// Linear amplitude to dB, never below silenceDb.
double amplitudeToDb (double amplitude);

// A number with at most maxDecimals decimals and no trailing zeros: 250, -1.5, 0.25.
juce::String formatNumber (double value, int maxDecimals = 3);

// Fixed decimals with an explicit sign for positive values: "+3.0", "-14.2".
juce::String formatSigned (double value, int decimals = 1);

class Report
{
public:
    explicit Report (juce::String title);

    void add (const juce::String& label, const juce::String& value);
    void addNote (const juce::String& text);

    juce::String toString() const;
    void print() const;

private:
    juce::String title;
    std::vector<std::pair<juce::String, juce::String>> lines;
};

} // namespace aurvel::cli
