// The UI's entry in the plug-in's own shared object, so that a host always takes the processor and
// its editor from one bundle.

#include "Lv2EditorUi.h"
#include "Lv2Instance.h"
#include "Lv2Ports.h"
#include "Lv2UiTurtle.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace aurvel::lv2
{
namespace
{
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    if (features == nullptr)
        return nullptr;
    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

Lv2EditorUi& uiOf (LV2UI_Handle handle)
{
    return *static_cast<Lv2EditorUi*> (handle);
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* hostsPluginUri, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // Without the instance or its window there is nothing to show; the host then offers its generic
    // controls. The idle calls are required by the Turtle, not looked for here, so that a host that
    // makes them without naming the feature gets the window, as it did from the framework's build.
    auto* instance = static_cast<Lv2Instance*> (const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)));
    const void* parent = findFeature (features, LV2_UI__parent);
    if (hostsPluginUri == nullptr || std::strcmp (hostsPluginUri, pluginUri) != 0 || instance == nullptr ||
        parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr;

    Lv2UiHost host;
    host.write = write;
    host.controller = controller;
    host.resize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));

    try
    {
        auto ui = std::make_unique<Lv2EditorUi> (*instance, const_cast<void*> (parent), host);
        if (!ui->hasEditor())
            return nullptr;
        *widget = ui->getWidget();
        return ui.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void cleanup (LV2UI_Handle handle)
{
    delete &uiOf (handle);
}

void portEvent (LV2UI_Handle handle, uint32_t portIndex, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    uiOf (handle).portEvent (portIndex, bufferSize, format, buffer);
}

int idle (LV2UI_Handle handle)
{
    uiOf (handle).idle();
    return 0;
}

int hostResized (LV2UI_Feature_Handle handle, int width, int height)
{
    return uiOf (handle).hostResized (width, height);
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface{idle};
    static const LV2UI_Resize resizeInterface{nullptr, hostResized};
    if (uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (uri != nullptr && std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    return nullptr;
}
} // namespace
} // namespace aurvel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    namespace ui = aurvel::lv2;
    static const LV2UI_Descriptor descriptor{ui::uiUri, ui::instantiate, ui::cleanup, ui::portEvent, ui::extensionData};
    return index == 0 ? &descriptor : nullptr;
}
