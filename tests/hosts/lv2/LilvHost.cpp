/*
 * Runs the built plug-in in-process through lilv, with one shared BundleWorld holding the loaded
 * bundle and the URID table, and one HostedLv2 for each plug-in instance. The constructor
 * instantiates, connects the control ports and activates; from then on control values pass through
 * the controls array, which the plug-in points into, while run() reconnects the audio buffers for
 * each block. State calls reuse the instance's feature list and the shared URID table, so a key
 * has the same number on both sides. The world lock covers making and ending instances, and the
 * URID table has a mutex of its own.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace aurvel::lv2test
{

BundleWorld& BundleWorld::get()
{
    // Built on the first call, even when several threads make it at once, and destroyed at program
    // exit.
    static BundleWorld world;
    return world;
}

BundleWorld::BundleWorld()
{
    uris.push_back (std::make_unique<std::string>()); // URID 0 means none
    // The lambdas capture nothing, so they convert to the C function pointers LV2 expects; the
    // object itself travels as the handle.
    mapFeature = {this,
                  [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<BundleWorld*> (h)->urid (uri); }};
    unmapFeature = {this,
                    [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<BundleWorld*> (h)->uri (id); }};

    lilv = lilv_world_new();
    // Only the build's bundle: a copy installed elsewhere must not stand in for it.
    const std::string bundle = "file://" + std::string (AURVEL_LV2_BUNDLE) + "/";
    LilvNode* bundleNode = lilv_new_uri (lilv, bundle.c_str());
    lilv_world_load_bundle (lilv, bundleNode);
    lilv_node_free (bundleNode);
    LilvNode* uri = lilv_new_uri (lilv, "urn:kestrow:aurvel");
    // The plug-in belongs to the world and is not freed here. Null means the bundle did not load,
    // and each HostedLv2 then stays without an instance.
    aurvel = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilv), uri);
    lilv_node_free (uri);
    if (aurvel != nullptr)
        lilv_world_load_resource (lilv, lilv_plugin_get_uri (aurvel));
}

BundleWorld::~BundleWorld()
{
    lilv_world_free (lilv);
}

// Numbers are handed out densely and double as indices into uris: with slot 0 taken by the
// constructor, the first URI gets 1 and the next 2. Asking again for a known URI returns its first
// number.
LV2_URID BundleWorld::urid (const char* uri)
{
    const std::lock_guard<std::mutex> guard (mapLock);
    const auto found = ids.find (uri);
    if (found != ids.end())
        return found->second;
    const auto id = (LV2_URID) uris.size();
    // Each string sits behind its own pointer, so a c_str() handed out by uri() stays valid when
    // the vector grows.
    uris.push_back (std::make_unique<std::string> (uri));
    ids.emplace (uri, id);
    return id;
}

const char* BundleWorld::uri (LV2_URID id) const
{
    const std::lock_guard<std::mutex> guard (mapLock);
    // Gives null for 0 and for numbers that urid() has not handed out.
    return id > 0 && id < uris.size() ? uris[id]->c_str() : nullptr;
}

//==============================================================================
HostedLv2::HostedLv2 (double rate, HostFeatures wanted) : world (BundleWorld::get()), sampleRate (rate)
{
    const auto* plugin = world.plugin();
    // Leaves instance null, which valid() reports.
    if (plugin == nullptr)
        return;
    // Held to the end of the constructor. The urid() calls below take a different mutex, so they
    // cannot deadlock with it.
    const std::lock_guard<std::mutex> guard (world.worldLock());

    if (wanted.uridMap)
    {
        featureStore.push_back (std::make_unique<LV2_Feature> (LV2_Feature{LV2_URID__map, world.map()}));
        featureStore.push_back (std::make_unique<LV2_Feature> (LV2_Feature{LV2_URID__unmap, world.unmap()}));
    }
    if (wanted.maxBlockLength > 0)
    {
        // A member, not a local, because the option holds a pointer to this value for as long as
        // the instance may read it.
        optionValues = {wanted.maxBlockLength};
        // Room for two entries: the block length and the terminator.
        optionsStore.resize (2 * sizeof (LV2_Options_Option));
        auto* options = reinterpret_cast<LV2_Options_Option*> (optionsStore.data());
        options[0] = {LV2_OPTIONS_INSTANCE,
                      0,
                      world.urid (LV2_BUF_SIZE__maxBlockLength),
                      sizeof (int32_t),
                      world.urid (LV2_ATOM__Int),
                      optionValues.data()};
        // The zero key and null value mark the end of the options array.
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        featureStore.push_back (std::make_unique<LV2_Feature> (LV2_Feature{LV2_OPTIONS__options, options}));
    }
    for (auto& feature : featureStore)
        features.push_back (feature.get());
    // LV2 ends the feature list with a null pointer. With uridMap off and no block length, the
    // list is this null alone.
    features.push_back (nullptr);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized once, before any port is connected: the plug-in keeps the address of its elements, and
    // a later resize would leave those pointers dangling.
    controls.assign (numPorts, 0.0f);
    std::vector<float> minimums (numPorts), maximums (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());
    LilvNode* audioClass = lilv_new_uri (world.world(), LV2_CORE__AudioPort);
    LilvNode* inputClass = lilv_new_uri (world.world(), LV2_CORE__InputPort);
    LilvNode* controlClass = lilv_new_uri (world.world(), LV2_CORE__ControlPort);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    for (uint32_t i = 0; i < numPorts && instance != nullptr; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        portBySymbol[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
        // Indices are kept in port order, so entry 0 is the first channel.
        if (lilv_port_is_a (plugin, port, audioClass))
            (lilv_port_is_a (plugin, port, inputClass) ? audioInputs : audioOutputs).push_back (i);
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // Control outputs get a slot as well as inputs. lilv reports a missing default as NaN,
            // which becomes 0 here.
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
    }
    lilv_node_free (audioClass);
    lilv_node_free (inputClass);
    lilv_node_free (controlClass);
    if (instance != nullptr)
        lilv_instance_activate (instance);
}

HostedLv2::~HostedLv2()
{
    const std::lock_guard<std::mutex> guard (world.worldLock());
    if (instance != nullptr)
    {
        // LV2 requires an activated instance to be deactivated before it is freed. The members it
        // points into are still alive, as they are destroyed after this body.
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// The value is stored as given, without clamping, so a test can hand the plug-in NaN or a number
// out of range. A symbol the plug-in lacks throws std::out_of_range.
void HostedLv2::set (const std::string& symbol, float value)
{
    // As a careful host writes a control that the plug-in's state save may read on another thread.
    __atomic_store (&controls.at (portBySymbol.at (symbol)), &value, __ATOMIC_RELAXED);
}

float HostedLv2::get (const std::string& symbol) const
{
    return controls.at (portBySymbol.at (symbol));
}

void HostedLv2::connectMono()
{
    mono = true;
}

void HostedLv2::run (std::vector<float*>& inputs, std::vector<float*>& outputs, int numSamples)
{
    // A port without a buffer is connected to null. In mono, port 0 gets inputs[0] and a second
    // port gets null even if a buffer was passed.
    for (size_t c = 0; c < audioInputs.size(); ++c)
        lilv_instance_connect_port (instance, audioInputs[c],
                                    c < inputs.size() && !(mono && c > 0) ? inputs[c] : nullptr);
    for (size_t c = 0; c < audioOutputs.size(); ++c)
        lilv_instance_connect_port (instance, audioOutputs[c],
                                    c < outputs.size() && !(mono && c > 0) ? outputs[c] : nullptr);
    lilv_instance_run (instance, (uint32_t) numSamples);
}

// Needs a non-empty list of blocks, with at least one positive length when there is input to
// render, since only the block lengths move the position on.
std::vector<std::vector<float>> HostedLv2::render (const std::vector<std::vector<float>>& input,
                                                   const std::vector<int>& blocks,
                                                   const PortChanges& changesBeforeBlock)
{
    const long length = input.empty() ? 0 : (long) input.front().size();
    const size_t channels = mono ? 1 : input.size();
    std::vector<std::vector<float>> output (channels, std::vector<float> ((size_t) length, 0.0f));
    // The host's own buffers, separate from the file's, as most hosts have.
    const int largest = *std::max_element (blocks.begin(), blocks.end());
    std::vector<std::vector<float>> in (channels, std::vector<float> ((size_t) largest)), out = in;
    std::vector<float*> inputs, outputs;
    for (size_t c = 0; c < channels; ++c)
    {
        inputs.push_back (in[c].data());
        outputs.push_back (out[c].data());
    }

    long at = 0;
    for (size_t b = 0; at < length; ++b)
    {
        // The last block is cut to what remains: 1000 frames in blocks of 300 run as 300, 300, 300
        // and 100. The index b counts on through repeats of the list, and a block of length 0
        // still runs and counts.
        const int n = (int) std::min<long> (blocks[b % blocks.size()], length - at);
        if (const auto change = changesBeforeBlock.find (b); change != changesBeforeBlock.end())
            for (const auto& [symbol, value] : change->second)
                set (symbol, value);
        for (size_t c = 0; c < channels; ++c)
            std::copy_n (input[c].data() + at, n, in[c].data());
        run (inputs, outputs, n);
        for (size_t c = 0; c < channels; ++c)
            std::copy_n (out[c].data(), n, output[c].data() + at);
        at += n;
    }
    return output;
}

//==============================================================================
void HostedLv2::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& host = *static_cast<HostedLv2*> (self);
    // A value of another type or size is skipped, leaving the port as it was.
    if (type == host.world.urid (LV2_ATOM__Float) && size == sizeof (float))
        host.set (symbol, *static_cast<const float*> (value));
}

const void* HostedLv2::getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& host = *static_cast<HostedLv2*> (self);
    const auto found = host.portBySymbol.find (symbol);
    if (found == host.portBySymbol.end())
        return nullptr;
    *size = sizeof (float);
    *type = host.world.urid (LV2_ATOM__Float);
    return &host.controls[found->second];
}

std::string HostedLv2::saveState()
{
    // The four nulls are the directories lilv would use for files belonging to the state.
    LilvState* state = lilv_state_new_from_instance (world.plugin(), instance, world.map(), nullptr, nullptr, nullptr,
                                                     nullptr, getPortValue, this, 0, features.data());
    if (state == nullptr)
        throw std::runtime_error ("lilv made no state");
    // The fixed URI keeps two saves of equal state from differing in their subject.
    char* text =
        lilv_state_to_string (world.world(), world.map(), world.unmap(), state, "urn:aurvel-test:state", nullptr);
    std::string turtle = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return turtle;
}

// Takes ownership of the state and frees it. Null, which lilv gives when it cannot read a state,
// becomes an exception here for all three callers.
void HostedLv2::restore (LilvState* state)
{
    if (state == nullptr)
        throw std::runtime_error ("lilv read no state");
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
}

void HostedLv2::restoreState (const std::string& turtle)
{
    restore (lilv_state_new_from_string (world.world(), world.map(), turtle.c_str()));
}

void HostedLv2::restoreStateFile (const std::string& path)
{
    restore (lilv_state_new_from_file (world.world(), world.map(), nullptr, path.c_str()));
}

void HostedLv2::loadPreset (const std::string& uri)
{
    LilvNode* node = lilv_new_uri (world.world(), uri.c_str());
    // The preset's own data must be in the world before a state can be read from it.
    lilv_world_load_resource (world.world(), node);
    LilvState* state = lilv_state_new_from_world (world.world(), world.map(), node);
    lilv_node_free (node);
    restore (state);
}

// Calls the plug-in's save function directly instead of going through lilv, and picks one key out
// of what it stores. The result is also empty when the plug-in has no state interface or the value
// is neither a string nor a 32-bit integer.
std::string HostedLv2::stateValue (const std::string& key)
{
    const auto* state =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return {};
    struct Found
    {
        HostedLv2* host;
        LV2_URID key;
        std::string text;
    } found{this, world.urid (key.c_str()), {}};
    const auto store = [] (LV2_State_Handle handle, uint32_t k, const void* value, size_t size, uint32_t type,
                           uint32_t) -> LV2_State_Status
    {
        auto& f = *static_cast<Found*> (handle);
        // Other keys are answered with success, so that the plug-in carries on to the wanted one.
        if (k != f.key)
            return LV2_STATE_SUCCESS;
        // The size of a string atom includes its terminating zero: WARM arrives with size 5 and
        // yields four characters. strnlen also stops at size if there is no zero.
        if (type == f.host->world.urid (LV2_ATOM__String))
            f.text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        else if (type == f.host->world.urid (LV2_ATOM__Int) && size == sizeof (int32_t))
            f.text = std::to_string (*static_cast<const int32_t*> (value));
        return LV2_STATE_SUCCESS;
    };
    state->save (lilv_instance_get_handle (instance), store, &found, 0, features.data());
    return found.text;
}

} // namespace aurvel::lv2test
