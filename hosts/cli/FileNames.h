#pragma once

// File names as the system holds them, carried inside the framework's text. A POSIX name is any bytes,
// while juce::File holds Unicode text: each byte that is not part of valid UTF-8 travels as one code
// point of a private block (U+10FE00 + byte) and is turned back into that byte where a file is opened.
// A name that already holds such a code point has its bytes carried the same way, so every name
// round-trips exactly.

#include <juce_core/juce_core.h>

#include <string>

namespace aurvel::cli
{

// Bytes as the system gave them (an argument, a directory entry) into text that keeps them all.
juce::String nameFromNativeBytes (const std::string& bytes);

// True when the text carries bytes that are not UTF-8, so that it is no text a name could be made of.
bool carriesBytes (const juce::String& name);

// The exact bytes the text stands for, as the system is to be given them.
std::string nativeBytesFromName (const juce::String& name);

// A name for a terminal, a report or JSON: carried bytes as \xNN, control characters as \n, \t, \r or
// \xNN (\u00NN past 0x7f), so that nothing printed can move the cursor or change the terminal's state.
juce::String printableName (const juce::String& name);

// The full path, printable, and the same in double quotes, the way messages name a file.
juce::String shownPath (const juce::File& file);
std::string quotedPath (const juce::File& file);

} // namespace aurvel::cli
