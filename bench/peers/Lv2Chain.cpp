/*
 * Loads LV2 plug-ins through lilv, gives each the host features and port buffers it needs, and
 * runs them one after another on a stereo signal. Adding a plug-in instantiates it, connects its
 * control and atom ports once, and activates it; audio ports are connected again for each block.
 * Background work is done on the calling thread, so it falls inside the CPU time measured around
 * each run. Latency is read from control ports that the plug-ins write while running, so it is
 * asked for after audio has passed.
 */
#include "Lv2Chain.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

namespace peers
{
namespace
{

// This clock advances only while the calling thread runs, so time spent waiting, or on threads a
// plug-in starts itself, is not counted.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// One process-wide URID table, as a host keeps one for all its plug-ins.
struct UridTable
{
    std::mutex lock;
    // An id is the index here plus one: the first URI mapped gets 1, the second 2. Entries are not
    // removed or reordered, so an id keeps its meaning, and 0 stays free to mean no URID.
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        std::lock_guard<std::mutex> guard (lock);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID id)
    {
        std::lock_guard<std::mutex> guard (lock);
        // Id 0 and ids not yet handed out give null.
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }
};

UridTable& urids()
{
    static UridTable table;
    return table;
}

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    return urids().map (uri);
}
const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID id)
{
    return urids().unmap (id);
}

constexpr size_t atomBufferBytes = 8192;

} // namespace

// The plug-in holds raw pointers into controls and atomBuffers, so neither may be resized once the
// ports are connected. The chain keeps each Instance behind a unique_ptr, so its address, which is
// also the worker handle, survives growth of the list.
struct Lv2Chain::Instance
{
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    std::vector<float> controls;
    std::vector<int> audioIn, audioOut;
    std::vector<std::vector<unsigned char>> atomBuffers;
    std::vector<int> atomOutPorts;
    int latencyPort = -1;

    // Offline hosts may do the plug-in's background work at once, on the run thread.
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto* self = static_cast<Instance*> (handle);
        // The interface is fetched after instantiation, so work scheduled from inside the
        // plug-in's constructor is refused with an error.
        if (self->worker == nullptr || self->worker->work == nullptr)
            return LV2_WORKER_ERR_UNKNOWN;
        // The work finishes inside this call, and any response it sends goes through respond
        // before the plug-in's own scheduling call returns.
        return self->worker->work (lilv_instance_get_handle (self->instance), respond, self, size, data);
    }

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto* self = static_cast<Instance*> (handle);
        if (self->worker != nullptr && self->worker->work_response != nullptr)
            return self->worker->work_response (lilv_instance_get_handle (self->instance), size, data);
        return LV2_WORKER_SUCCESS;
    }
};

Lv2Chain::Lv2Chain (double rate, int block) : sampleRate (rate), maxBlock (block)
{
    world = lilv_world_new();
    lilv_world_load_all (world);
}

// Plug-ins are deactivated and freed while their Instance buffers still exist, and the world goes
// last because it owns the plug-in descriptions they were made from.
Lv2Chain::~Lv2Chain()
{
    for (auto& i : instances)
    {
        lilv_instance_deactivate (i->instance);
        lilv_instance_free (i->instance);
    }
    instances.clear();
    lilv_world_free (world);
}

// The steps depend on each other: find the plug-in, instantiate it with the features, size the
// buffers, connect the ports, check the request, then activate. An entry joins the chain only at
// the very end, so a request that returns an error leaves the list of running plug-ins as it was.
std::string Lv2Chain::add (const PluginRequest& request)
{
    LilvNode* uri = lilv_new_uri (world, request.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
        return "plug-in not installed: " + request.uri;

    auto entry = std::make_unique<Instance>();
    entry->plugin = plugin;

    static LV2_URID_Map map{nullptr, mapUri};
    static LV2_URID_Unmap unmap{nullptr, unmapUri};
    // Blocks can be as short as one frame, since the last block of a signal holds whatever
    // remains. The maximum is also given as the nominal length.
    const int32_t minBlock = 1;
    const int32_t maxBlockLength = maxBlock;
    const float rateFloat = (float) sampleRate;
    const LV2_URID intType = urids().map (LV2_ATOM__Int);
    const LV2_URID floatType = urids().map (LV2_ATOM__Float);
    // The entry with key 0 and a null value ends the list; plug-ins read up to it, as no count is
    // passed.
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, urids().map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids().map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
         &maxBlockLength},
        {LV2_OPTIONS_INSTANCE, 0, urids().map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
         &maxBlockLength},
        {LV2_OPTIONS_INSTANCE, 0, urids().map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rateFloat},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    LV2_Worker_Schedule schedule{entry.get(), Instance::scheduleWork};

    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, (void*) options};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature workerFeature{LV2_WORKER__schedule, &schedule};
    const LV2_Feature* features[] = {&mapFeature,     &unmapFeature,  &optionsFeature,
                                     &boundedFeature, &workerFeature, nullptr};

    entry->instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (entry->instance == nullptr)
        return "could not instantiate " + request.uri;

    if (lilv_plugin_has_extension_data (plugin, lilv_new_uri (world, LV2_WORKER__interface)))
        entry->worker = static_cast<const LV2_Worker_Interface*> (
            lilv_instance_get_extension_data (entry->instance, LV2_WORKER__interface));

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* reportsLatency = lilv_new_uri (world, LV2_CORE__reportsLatency);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // Both vectors get their full size before the loop takes addresses into them. They are indexed
    // by port number, so entries for ports of other kinds just stay unused.
    entry->controls.assign (numPorts, 0.0f);
    entry->atomBuffers.resize (numPorts);

    const LV2_URID sequenceType = urids().map (LV2_ATOM__Sequence);
    const LV2_URID chunkType = urids().map (LV2_ATOM__Chunk);

    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? entry->audioIn : entry->audioOut).push_back ((int) p);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // lilv reports NaN for a port without a default, which becomes 0 here. A value in the
            // request then replaces the default, matched by port symbol.
            float value = std::isnan (defaults[p]) ? 0.0f : defaults[p];
            if (auto it = request.controls.find (symbol); it != request.controls.end())
                value = it->second;
            entry->controls[p] = value;
            if (!isInput && lilv_port_has_property (plugin, port, reportsLatency))
                entry->latencyPort = (int) p;
            lilv_instance_connect_port (entry->instance, p, &entry->controls[p]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto& buffer = entry->atomBuffers[p];
            buffer.assign (atomBufferBytes, 0);
            auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data());
            if (isInput)
            {
                // An input gets a valid sequence with no events: the size covers only the sequence
                // body's own header, and the zeroed buffer supplies its fields.
                atom->size = sizeof (LV2_Atom_Sequence_Body);
                atom->type = sequenceType;
            }
            else
            {
                // Before a run, an output atom's size tells the plug-in how much it may write:
                // 8192 bytes less the 8-byte atom header, so 8184.
                atom->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
                atom->type = chunkType;
                entry->atomOutPorts.push_back ((int) p);
            }
            lilv_instance_connect_port (entry->instance, p, buffer.data());
        }
        else
        {
            lilv_instance_connect_port (entry->instance, p, nullptr);
        }
    }

    // The port loop looks up only symbols the plug-in has, so a misspelt one would pass unnoticed
    // without this check.
    for (const auto& wanted : request.controls)
    {
        LilvNode* sym = lilv_new_string (world, wanted.first.c_str());
        const bool found = lilv_plugin_get_port_by_symbol (plugin, sym) != nullptr;
        lilv_node_free (sym);
        if (!found)
            return "no port '" + wanted.first + "' on " + request.uri;
    }

    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);
    lilv_node_free (reportsLatency);

    // The chain feeds and reads the first two audio ports in each direction, so run() may index 0
    // and 1 without checking.
    if (entry->audioIn.size() < 2 || entry->audioOut.size() < 2)
        return "not a stereo plug-in: " + request.uri;

    lilv_instance_activate (entry->instance);
    instances.push_back (std::move (entry));
    return {};
}

void Lv2Chain::run (float* left, float* right, int numFrames)
{
    const LV2_URID chunkType = urids().map (LV2_ATOM__Chunk);
    // Only the first call allocates, as maxBlock does not change afterwards.
    scratchLeft.resize ((size_t) maxBlock);
    scratchRight.resize ((size_t) maxBlock);

    for (auto& i : instances)
    {
        // Separate output buffers: some plug-ins cannot process in place.
        lilv_instance_connect_port (i->instance, (uint32_t) i->audioIn[0], left);
        lilv_instance_connect_port (i->instance, (uint32_t) i->audioIn[1], right);
        lilv_instance_connect_port (i->instance, (uint32_t) i->audioOut[0], scratchLeft.data());
        lilv_instance_connect_port (i->instance, (uint32_t) i->audioOut[1], scratchRight.data());
        for (int p : i->atomOutPorts)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (i->atomBuffers[(size_t) p].data());
            // The plug-in replaced size and type with those of its own output in the last run, so
            // the capacity has to be restored each time.
            atom->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
            atom->type = chunkType;
        }

        const double start = threadCpuSeconds();
        lilv_instance_run (i->instance, (uint32_t) numFrames);
        // end_run comes after run() and is timed with it, as it belongs to the plug-in's cost for
        // this block.
        if (i->worker != nullptr && i->worker->end_run != nullptr)
            i->worker->end_run (lilv_instance_get_handle (i->instance));
        runCpuSeconds += threadCpuSeconds() - start;

        // The result goes back into the caller's buffers, where the next plug-in in the chain
        // finds its input.
        std::copy (scratchLeft.begin(), scratchLeft.begin() + numFrames, left);
        std::copy (scratchRight.begin(), scratchRight.begin() + numFrames, right);
    }
}

// Plug-ins run in series, so their delays add up: ports reading 64 and 480 give 544 samples. A
// plug-in without a latency port adds nothing, and an empty chain gives 0.
int Lv2Chain::getLatencySamples() const
{
    int total = 0;
    for (const auto& i : instances)
        if (i->latencyPort >= 0)
            total += (int) std::lround (i->controls[(size_t) i->latencyPort]);
    return total;
}

} // namespace peers
