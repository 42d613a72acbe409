/*
 * Turns errno values into message text, using fixed wording for a few known causes and the
 * system's own for the rest.
 */
#include "SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace aurvel::cli
{

std::string describeOpenFailure (int errorNumber)
{
    // EMFILE is this process's limit, ENFILE the whole system's.
    if (errorNumber == EMFILE || errorNumber == ENFILE)
        return "too many open files (the limit on open files is too low for this command; raise it, e.g. with "
               "ulimit -n)";
    // Returning a std::string copies the text before a later strerror call can overwrite it.
    return std::strerror (errorNumber);
}

std::string describeWriteFailure (int errorNumber)
{
    if (errorNumber == EPIPE)
        return "broken pipe (the program reading it has ended)";
    if (errorNumber == ENOSPC)
        return "no space left on the device";
    if (errorNumber == EBADF)
        return "it is closed";
    if (errorNumber == EFBIG)
        return "the file is larger than the system allows here";
    return std::strerror (errorNumber);
}

} // namespace aurvel::cli
