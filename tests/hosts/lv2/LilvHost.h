#pragma once

// A small LV2 host on lilv, as the tests use the built bundle: it loads the bundle from its folder,
// offers only the features the test asks for, connects the ports to buffers of its own and runs the
// plug-in in blocks; it saves and restores states and loads presets as lilv-based hosts do.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace aurvel::lv2test
{

class BundleWorld
{
public:
    // The build's bundle, and lilv's world with it loaded; shared by every test of the program.
    static BundleWorld& get();

    BundleWorld();
    ~BundleWorld();

    BundleWorld (const BundleWorld&) = delete;
    BundleWorld& operator= (const BundleWorld&) = delete;

    const LilvPlugin* plugin() const noexcept { return aurvel; }
    LilvWorld* world() const noexcept { return lilv; }
    LV2_URID_Map* map() noexcept { return &mapFeature; }
    LV2_URID_Unmap* unmap() noexcept { return &unmapFeature; }
    LV2_URID urid (const char* uri);
    const char* uri (LV2_URID id) const;
    // lilv's world is for one thread at a time: instances are made and ended under this lock.
    std::mutex& worldLock() noexcept { return lock; }

private:
    LilvWorld* lilv = nullptr;
    const LilvPlugin* aurvel = nullptr;
    mutable std::mutex mapLock;
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
    LV2_URID_Map mapFeature{};
    LV2_URID_Unmap unmapFeature{};
};

struct HostFeatures
{
    bool uridMap = true;
    int maxBlockLength = 0; // 0: no options feature
};

class HostedLv2
{
public:
    explicit HostedLv2 (double sampleRate, HostFeatures features = {});
    ~HostedLv2();

    HostedLv2 (const HostedLv2&) = delete;
    HostedLv2& operator= (const HostedLv2&) = delete;

    bool valid() const noexcept { return instance != nullptr; }

    // A control input by symbol, in the parameter's own units.
    void set (const std::string& symbol, float value);
    float get (const std::string& symbol) const;
    float output (const std::string& symbol) const { return get (symbol); }

    // Leaves the right channels unconnected, as a mono host configuration does.
    void connectMono();

    // Runs the whole input through in the given block lengths (repeated), returning the output.
    // Changes are set on the ports before the block of that index (counted from 0) runs.
    using PortChanges = std::map<size_t, std::map<std::string, float>>;
    std::vector<std::vector<float>> render (const std::vector<std::vector<float>>& input,
                                            const std::vector<int>& blocks, const PortChanges& changesBeforeBlock = {});
    void run (std::vector<float*>& inputs, std::vector<float*>& outputs, int numSamples);

    // States as lilv saves and restores them (port values included); presets by URI.
    std::string saveState();
    void restoreState (const std::string& turtle);
    void restoreStateFile (const std::string& path);
    void loadPreset (const std::string& uri);
    // A key of the state as the plug-in stores it, as text ("" when absent).
    std::string stateValue (const std::string& key);

private:
    void restore (LilvState* state);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    static const void* getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);

    BundleWorld& world;
    double sampleRate;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::map<std::string, uint32_t> portBySymbol;
    std::vector<uint32_t> audioInputs, audioOutputs;
    bool mono = false;
    std::vector<std::unique_ptr<LV2_Feature>> featureStore;
    std::vector<const LV2_Feature*> features;
    std::vector<int> optionValues;
    std::vector<unsigned char> optionsStore;
};

} // namespace aurvel::lv2test
