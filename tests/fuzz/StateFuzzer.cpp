// Arbitrary bytes as a host's saved state: the load must not crash, hang or leave a parameter
// non-finite or out of range, and whatever it restored must save and load back unchanged.

#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    aurvel::fuzzing::initialiseFramework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& processor = aurvel::fuzzing::freshProcessor();
    processor.setStateInformation (data, (int) size);
    aurvel::fuzzing::requireParametersSane (processor, "loading a state");
    aurvel::fuzzing::requireStateRoundTrip (processor);
    return 0;
}
