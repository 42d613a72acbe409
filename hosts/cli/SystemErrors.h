#pragma once

// The system's failures in the words a message gives them, for "NAME cannot be read: ...".

#include <string>

namespace aurvel::cli
{

// Opening or creating a file: the system's text, and for a full table of descriptors what to do about it.
std::string describeOpenFailure (int errorNumber);

// Writing: "broken pipe" when the reader has gone, "no space left on the device", else the system's text.
std::string describeWriteFailure (int errorNumber);

} // namespace aurvel::cli
