/*
 * Builds JSON values through chained set calls and prints them to stdout.
 */
#include "JsonOutput.h"

#include <cmath>
#include <iostream>

namespace aurvel::cli
{

// With three decimals -14.23456 becomes -14.235. Infinity and NaN have no JSON form, so they
// become an empty var, printed as null.
juce::var jsonNumber (double value, int decimals)
{
    if (!std::isfinite (value))
        return {};
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded; // no "-0.0"
}

JsonObject::JsonObject() : object (new juce::DynamicObject()) {}

JsonObject& JsonObject::set (const juce::Identifier& key, const juce::var& value)
{
    object->setProperty (key, value);
    return *this;
}

void printJson (const juce::var& value)
{
    std::cout << juce::JSON::toString (value, false).toStdString() << std::endl;
}

} // namespace aurvel::cli
