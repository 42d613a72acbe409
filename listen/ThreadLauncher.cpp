/*
 * Moves the callable into a new std::thread, which the caller must join or detach.
 */
#include "ThreadLauncher.h"

#include <utility>

namespace aurvel
{

std::thread launchStdThread (std::function<void()> body)
{
    return std::thread (std::move (body));
}

} // namespace aurvel
