// The bundle's one exported entry: the LV2 descriptor, whose calls go to an Lv2Instance.

#include "Lv2Instance.h"

#include <cstring>

namespace aurvel::lv2
{
namespace
{
Lv2Instance& instanceOf (LV2_Handle handle)
{
    // The handle is the pointer that instantiate made from an Lv2Instance*, so the cast back must
    // name exactly that type.
    return *static_cast<Lv2Instance*> (handle);
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    // Negated as a whole so that a NaN rate, which fails both comparisons, is refused too; 8000
    // and 768000 themselves pass.
    if (!(sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return nullptr;
    // No exception may cross into the host's C code, so a throwing constructor becomes null, LV2's
    // sign of a failed instantiation.
    try
    {
        return new Lv2Instance (sampleRate, features);
    }
    catch (...)
    {
        return nullptr;
    }
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, std::uint32_t,
                            const LV2_Feature* const*)
{
    return instanceOf (handle).saveState (store, state);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               std::uint32_t, const LV2_Feature* const*)
{
    return instanceOf (handle).restoreState (retrieve, state);
}

const void* extensionData (const char* uri)
{
    // Static because the host goes on using the returned pointer after this call.
    static const LV2_State_Interface stateInterface{saveState, restoreState};
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &stateInterface;
    return nullptr;
}

// Positional, so the entries must keep LV2_Descriptor's field order; the lambdas capture nothing
// and so convert to plain C function pointers.
const LV2_Descriptor descriptor{
    pluginUri,
    instantiate,
    [] (LV2_Handle handle, std::uint32_t port, void* data) { instanceOf (handle).connectPort (port, data); },
    [] (LV2_Handle handle) { instanceOf (handle).activate(); },
    [] (LV2_Handle handle, std::uint32_t numSamples) { instanceOf (handle).run (numSamples); },
    [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete static_cast<Lv2Instance*> (handle); },
    extensionData,
};
} // namespace
} // namespace aurvel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    // Hosts count the index up from 0 until they get null, so index 1 ends the list.
    return index == 0 ? &aurvel::lv2::descriptor : nullptr;
}
