#pragma once

// What every fuzz input must leave behind, checked the hard way: a failed check aborts the run
// so that libFuzzer keeps the input.

#include <AurvelProcessor.h>

namespace aurvel::fuzzing
{

// Sets up the framework once per fuzzing process, as a host's message thread would.
void initialiseFramework();

// One instance for every input, first put back to a fresh instance's state, so that each run
// stands on its own without the cost of building a processor per input.
AurvelProcessor& freshProcessor();

// Every parameter finite and inside its range, as the audio thread needs it; aborts otherwise.
void requireParametersSane (AurvelProcessor& processor, const char* after);

// Saving and loading the result again keeps every value exactly; aborts otherwise.
void requireStateRoundTrip (AurvelProcessor& processor);

} // namespace aurvel::fuzzing
