#pragma once

// How LISTEN starts its threads, replaceable so that a refused thread can be rehearsed.

#include <functional>
#include <thread>

namespace aurvel
{

// Starts body on a new thread; throws std::system_error when the system refuses one.
using ThreadLauncher = std::function<std::thread (std::function<void()> body)>;

std::thread launchStdThread (std::function<void()> body);

} // namespace aurvel
