#pragma once

// One entry point per aurvel-cli command; each takes the arguments after the command's name
// and returns the process exit code, or throws CliError.

#include <string>
#include <vector>

namespace aurvel::cli
{

using Arguments = std::vector<std::string>;

int runRender (const Arguments& arguments);
int runMeasure (const Arguments& arguments);
int runPresets (const Arguments& arguments);
int runDemoMix (const Arguments& arguments);
int runListen (const Arguments& arguments);
int runSavePreset (const Arguments& arguments);

} // namespace aurvel::cli
