/*
 * Builds JSON values and writes them as indented text. writeValue chooses the form by the type a
 * juce::var holds, and for arrays and objects it calls itself through writeBlock, one indent step
 * deeper at each level. Everything is appended to one string, which toJsonText returns and
 * printJson sends to stdout.
 */
#include "JsonOutput.h"

#include <NumberFormat.h>

#include <cmath>
#include <iostream>

namespace aurvel::cli
{

// Scales up, rounds and scales back: 0.0126 at 2 decimals becomes 1.26, then 1, then 0.01. NaN and
// the infinities have no form in JSON; they give a void value, which writeValue prints as null.
juce::var jsonNumber (double value, int decimals)
{
    if (!std::isfinite (value))
        return {};
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (value * scale) / scale;
    // A small negative such as -0.0004 at 3 decimals rounds to -0.0, which compares equal to 0.0
    // and is replaced by it.
    return rounded == 0.0 ? 0.0 : rounded; // no "-0.0"
}

// The object is reference-counted. A var from toVar shares it, so it outlives this builder, and a
// later set would show in that var as well.
JsonObject::JsonObject() : object (new juce::DynamicObject()) {}

// Returns the builder so that calls can be chained. Keys keep the order they were first set in,
// and setting a key again replaces its value.
JsonObject& JsonObject::set (const juce::Identifier& key, const juce::var& value)
{
    object->setProperty (key, value);
    return *this;
}

namespace
{
constexpr int indentStep = 2;

void writeString (juce::String& out, const juce::String& text)
{
    out << '"';
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                // DEL, 127, is kept out of the plain range because it is a control character.
                if (c >= 32 && c < 127)
                {
                    out << juce::String::charToString (c);
                }
                else
                {
                    // Everything else as UTF-16 escapes, so the output is plain ASCII on every console.
                    juce::CharPointer_UTF16::CharType units[2] = {};
                    juce::CharPointer_UTF16 utf16 (units);
                    utf16.write (c);
                    const int count = juce::CharPointer_UTF16::getBytesRequiredFor (c) > 2 ? 2 : 1;
                    for (int i = 0; i < count; ++i)
                        out << "\\u" << juce::String::toHexString ((int) units[i]).paddedLeft ('0', 4);
                }
        }
    }
    out << '"';
}

void writeValue (juce::String& out, const juce::var& value, int indent);

// Members one to a line, indented a step deeper than the brackets.
template <typename WriteItem>
void writeBlock (juce::String& out, char open, char close, int count, int indent, WriteItem writeItem)
{
    out << juce::String::charToString (open);
    // An empty array or object skips the line breaks and comes out as [] or {}.
    if (count > 0)
    {
        out << "\n";
        for (int i = 0; i < count; ++i)
        {
            out << juce::String::repeatedString (" ", indent + indentStep);
            writeItem (i);
            // JSON allows no comma after the last item, so that one gets the line break alone.
            out << (i + 1 < count ? ",\n" : "\n");
        }
        // The caller has already placed the opening bracket on its line, so just the closing one
        // needs the outer indent.
        out << juce::String::repeatedString (" ", indent);
    }
    out << juce::String::charToString (close);
}

void writeValue (juce::String& out, const juce::var& value, int indent)
{
    // The type held decides the form, not what the value could be converted to: a string "1" stays
    // quoted and a bool is not written as a number. Both integer widths go through int64, so they
    // print without a decimal point. Whatever matches no branch, a void value among them, becomes
    // null.
    if (value.isString())
        writeString (out, value.toString());
    else if (value.isBool())
        out << ((bool) value ? "true" : "false");
    else if (value.isInt() || value.isInt64())
        out << juce::String ((juce::int64) value);
    else if (value.isDouble())
        out << (std::isfinite ((double) value) ? storedNumber ((double) value) : juce::String ("null"));
    else if (const auto* array = value.getArray())
        writeBlock (out, '[', ']', array->size(), indent,
                    [&] (int i) { writeValue (out, array->getReference (i), indent + indentStep); });
    else if (auto* object = value.getDynamicObject())
    {
        // Properties are written in the order they were set, so the output of a command keeps a
        // steady layout.
        const auto& properties = object->getProperties();
        writeBlock (out, '{', '}', properties.size(), indent,
                    [&] (int i)
                    {
                        writeString (out, properties.getName (i).toString());
                        out << ": ";
                        writeValue (out, properties.getValueAt (i), indent + indentStep);
                    });
    }
    else
        out << "null";
}
} // namespace

// Starts at indent 0 and adds no final line break; printJson supplies that.
juce::String toJsonText (const juce::var& value)
{
    juce::String out;
    writeValue (out, value, 0);
    return out;
}

void printJson (const juce::var& value)
{
    // Written by hand rather than by the framework, whose writer ends lines with CR LF and prints
    // numbers with the process's decimal separator.
    std::cout << toJsonText (value).toStdString() << "\n" << std::flush;
}

} // namespace aurvel::cli
