#pragma once

// A minimal offline LV2 host: a chain of plug-ins run block by block, with the time
// spent inside their run() calls measured on the calling thread's CPU clock.

#include <lilv/lilv.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace peers
{

struct PluginRequest
{
    std::string uri;
    std::map<std::string, float> controls; // port symbol -> value
};

class Lv2Chain
{
public:
    Lv2Chain (double sampleRate, int maxBlock);
    ~Lv2Chain();

    // Returns an empty string on success, otherwise what went wrong.
    std::string add (const PluginRequest& request);

    // Stereo in place; numFrames <= maxBlock.
    void run (float* left, float* right, int numFrames);

    int getLatencySamples() const;
    double getRunCpuSeconds() const { return runCpuSeconds; }

private:
    struct Instance;

    double sampleRate;
    int maxBlock;
    LilvWorld* world = nullptr;
    std::vector<std::unique_ptr<Instance>> instances;
    double runCpuSeconds = 0.0;
    std::vector<float> scratchLeft, scratchRight;
};

} // namespace peers
