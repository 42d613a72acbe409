#pragma once

// A failure the user can fix: main prints its message as one line on stderr and exits non-zero.

#include <stdexcept>
#include <string>

namespace aurvel::cli
{

class CliError : public std::runtime_error
{
public:
    explicit CliError (const std::string& message, int exitCode = 1) : std::runtime_error (message), exitCode (exitCode)
    {
    }

    int getExitCode() const noexcept { return exitCode; }

private:
    int exitCode;
};

// Misuse of the command line itself exits with 2, so scripts can tell it from a bad file.
inline CliError usageError (const std::string& message)
{
    return CliError (message, 2);
}

} // namespace aurvel::cli
