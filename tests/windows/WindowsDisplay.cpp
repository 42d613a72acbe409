// On Windows the editors go on the desktop the system (under wine, its X server) provides, so
// the battery's display set-up has nothing to do.

#include "HeadlessDisplay.h"

namespace aurvel::battery
{

HeadlessDisplay::HeadlessDisplay() = default;

HeadlessDisplay::~HeadlessDisplay() = default;

void prepareXlibForHosting() {}

bool haveDisplay()
{
    return true;
}

} // namespace aurvel::battery
