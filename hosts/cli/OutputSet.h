#pragma once

// Everything one command writes, handled alike: each name is checked before any work, each file is staged
// beside its target, and all of them are renamed into place together at the end, so a command that fails
// on any output leaves every earlier file as it was.

#include "StagedFile.h"

#include <memory>
#include <string>
#include <vector>

namespace aurvel::cli
{

// The file to write for an output named file: the name itself when it is absent or a regular file, the file
// a link names when it is a link to a regular file (the link stays). Refuses a folder, a missing folder, and
// anything that is not a regular file (a FIFO, a device, a socket, a link to one or to nothing, a Windows
// device name such as NUL or COM1.txt) and a folder that takes no new file, before any work. what names the
// option in the message.
juce::File checkOutputFile (const juce::File& file, const std::string& what);

// True for the names Windows keeps for devices in every folder (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$), with or without an extension.
bool isWindowsDeviceName (const juce::String& fileName);

class OutputSet
{
public:
    OutputSet() = default;
    OutputSet (const OutputSet&) = delete;
    OutputSet& operator= (const OutputSet&) = delete;

    // A staged file for an output already passed through checkOutputFile; it lives as long as the set.
    StagedFile& stage (const juce::File& target);

    // Puts every staged file on the disk, then renames them into place; when one rename fails, the ones
    // before it are undone and CliError is thrown. Stopping signals wait meanwhile.
    void commit();

private:
    std::vector<std::unique_ptr<StagedFile>> staged;
};

} // namespace aurvel::cli
