#pragma once

// Helpers shared by the core tests: raw parameter access, state blocks and the range check.

#include <AurvelProcessor.h>

#include <gtest/gtest.h>

#include <array>

namespace aurvel::testing
{

float raw (AurvelProcessor& processor, int index);
void setRaw (AurvelProcessor& processor, int index, float value);

// Every raw value, in parameter index order.
std::array<float, numParameters> rawValues (AurvelProcessor& processor);

// Raw values equal to within a thousandth, as stepped values read back through floats are.
::testing::AssertionResult sameValues (const std::array<float, numParameters>& actual,
                                       const std::array<float, numParameters>& expected);

// Each parameter at a value away from its default and from every built-in row.
void setEveryParameterAwayFromDefaults (AurvelProcessor& processor);
extern const std::array<float, numParameters> awayFromDefaults;

// The framework's byte wrapping ("VC2!", length, text, zero) around any text, well-formed or not.
juce::MemoryBlock wrapAsStateBlock (const juce::String& xmlText);

juce::MemoryBlock saveState (AurvelProcessor& processor);
void loadState (AurvelProcessor& processor, const juce::MemoryBlock& block);

// The text of a state block written by getStateInformation.
juce::String stateText (const juce::MemoryBlock& block);

// A state document with one PARAM per (id, value) pair; a null value leaves the attribute out.
juce::String makeStateXml (const juce::String& rootAttributes,
                           std::initializer_list<std::pair<const char*, const char*>> params);

// What a load may change, for checking that a rejected input changed nothing.
struct ObservableState
{
    std::array<float, numParameters> values;
    juce::String presetName;
    int program;
    int locks;
    int stateLoadCount;

    bool operator== (const ObservableState& other) const;
};
ObservableState observe (AurvelProcessor& processor);

// Every parameter finite and inside its range, as the audio thread needs it.
::testing::AssertionResult allParametersFiniteAndInRange (AurvelProcessor& processor);

} // namespace aurvel::testing
