#pragma once

// Several songs in one command: each is rendered by a child aurvel-cli of its own, --jobs of them at once,
// so that one song's failure or crash cannot touch the others. One progress line per song on stderr, a
// summary table (or a JSON array) on stdout, and exit 1 when any song failed.

#include "CommandLine.h"

#include <string>
#include <vector>

namespace aurvel::cli
{

struct BatchRequest
{
    std::string command;             // "render" or "listen"
    std::vector<std::string> inputs; // as typed
    juce::File outDir;               // outputs are named after the inputs, as WAV
    int jobs = 1;
    std::vector<std::string> forwarded; // the options every child gets
    bool json = false;
    std::string outputOption; // empty: OUT is the second positional; else e.g. "--out"
};

// --out-dir DIR and --jobs N; the default is one job per core.
std::vector<OptionSpec> batchOptions();

// The options of commandLine, other than the batch's own, as the children are to get them; forwardedFlags
// take no value.
std::vector<std::string> forwardOptions (const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& notForwarded,
                                         const std::vector<std::string>& forwardedFlags = {});

int parseJobs (const CommandLine& commandLine);

int runBatch (const BatchRequest& request);

} // namespace aurvel::cli
