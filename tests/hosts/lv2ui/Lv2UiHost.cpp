/*
 * Loads an LV2 bundle through lilv, runs its plug-in and drives its X11 UI in the same process.
 * The constructor connects and activates the plug-in, then opens the UI in a window of the host's;
 * a step that fails leaves its reason in failure. Control values pass through the hostControls
 * atomics: the host and the UI store them there, and runBlock copies them to the floats the
 * plug-in is connected to and copies its control outputs back. Pointer methods send XTest events
 * and then call idleFor, which gives the UI its idle calls. The UI answers through static
 * callbacks that record what it did.
 */
#include "Lv2UiHost.h"

#include <lv2/instance-access/instance-access.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

namespace aurvel::test
{
namespace
{
constexpr const char* pluginUri = "urn:kestrow:aurvel";

// Xlib's default handler ends the process on a protocol error. With this one, a query on a window
// that is gone just returns its failure value, which the callers check. The handler applies to the
// whole process, so also to connections the UI opens.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

// Building a std::string from a null pointer is undefined, so a missing node or text becomes an
// empty string.
std::string nodeString (const LilvNode* node)
{
    return node != nullptr && lilv_node_as_string (node) != nullptr ? lilv_node_as_string (node) : "";
}
} // namespace

Lv2UiHost::Lv2UiHost (const std::string& bundleDirectory, double sampleRate)
{
    x11 = XOpenDisplay (nullptr);
    if (x11 == nullptr)
    {
        failure = "no X display";
        return;
    }
    XSetErrorHandler (ignoreXErrors);
    openPlugin (bundleDirectory, sampleRate);
}

Lv2UiHost::~Lv2UiHost()
{
    // The audio thread calls into the instance, so it has to end before anything is freed.
    stopAudioThread();
    // closeUi needs the display and the descriptor, which may be null if the constructor stopped
    // early. The UI goes before the instance because it was given the instance's handle, and
    // before its parent window.
    if (ui != nullptr || secondUi != nullptr)
        closeUi();
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    // Only now, as the UI's cleanup code lives in this library.
    if (uiLibrary != nullptr)
        dlclose (uiLibrary);
    if (world != nullptr)
        lilv_world_free (world);
    if (x11 != nullptr)
    {
        if (parent != 0)
            XDestroyWindow (x11, parent);
        XCloseDisplay (x11);
    }
}

void Lv2UiHost::openPlugin (const std::string& bundleDirectory, double sampleRate)
{
    world = lilv_world_new();
    const std::string bundleUri = "file://" + bundleDirectory + (bundleDirectory.back() == '/' ? "" : "/");
    LilvNode* bundle = lilv_new_uri (world, bundleUri.c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    LilvNode* uri = lilv_new_uri (world, pluginUri);
    // The plug-in belongs to the world and is not freed on its own.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
    {
        failure = "the bundle has no " + std::string (pluginUri);
        return;
    }

    // The feature struct is a local, but its data points to a member, so a map the plug-in keeps
    // stays valid while the host lives.
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
    {
        failure = "the plug-in did not instantiate";
        return;
    }

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    // The plug-in is given pointers to these elements below, so the vector must not change size
    // afterwards.
    controls.assign (numPorts, 0.0f);
    hostControls = std::make_unique<std::atomic<float>[]> (numPorts);
    isControlOutput.assign (numPorts, false);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
    int inputs = 0, outputs = 0;
    // 8192 samples is the longest block the host can run; runBlock does not check its length.
    for (int c = 0; c < 2; ++c)
    {
        audioIn[c].assign (8192, 0.0f);
        audioOut[c].assign (8192, 0.0f);
    }
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            int& count = isInput ? inputs : outputs;
            // The first audio port of a direction gets buffer 0, the second and any later one
            // buffer 1.
            lilv_instance_connect_port (instance, i, buffers[std::min (count++, 1)].data());
        }
        else
        {
            // A port that is not audio is taken to be a control port of one float.
            isControlOutput[i] = !isInput;
            // lilv reports a port without a default as NaN.
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            hostControls[i].store (controls[i]);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
    }
    lilv_node_free (audioClass);
    lilv_node_free (inputClass);
    lilv_instance_activate (instance);

    // The caller's to free, after the UI it names is open.
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    LilvNode* x11Class = lilv_new_uri (world, LV2_UI__X11UI);
    const LilvUI* x11Ui = nullptr;
    LILV_FOREACH (uis, it, uis)
    {
        const LilvUI* candidate = lilv_uis_get (uis, it);
        // The loop does not stop at a match, so the last X11 UI listed is the one opened.
        if (lilv_ui_is_a (candidate, x11Class))
            x11Ui = candidate;
    }
    lilv_node_free (x11Class);
    if (x11Ui == nullptr)
        failure = "the plug-in names no X11 UI";
    else
        openUi (x11Ui);
    lilv_uis_free (uis);
}

void Lv2UiHost::openUi (const LilvUI* x11Ui)
{
    uiBinaryIsPluginBinary =
        nodeString (lilv_ui_get_binary_uri (x11Ui)) == nodeString (lilv_plugin_get_library_uri (plugin));
    LilvNode* required = lilv_new_uri (world, LV2_CORE__requiredFeature);
    LilvNodes* features = lilv_world_find_nodes (world, lilv_ui_get_uri (x11Ui), required, nullptr);
    LILV_FOREACH (nodes, it, features)
    uiRequiredFeatures.push_back (nodeString (lilv_nodes_get (features, it)));
    lilv_nodes_free (features);
    lilv_node_free (required);

    char* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (x11Ui)), nullptr);
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test. A library
    // that does not load leaves descriptorOf null, which skips the search and ends in the failure
    // below.
    uiLibrary = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
    lilv_free (binaryPath);
    auto* descriptorOf = uiLibrary != nullptr
                             ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (uiLibrary, "lv2ui_descriptor"))
                             : nullptr;
    const std::string uiUri = nodeString (lilv_ui_get_uri (x11Ui));
    // The descriptor function returns null past its last index, which ends the search.
    for (uint32_t i = 0; descriptorOf != nullptr && descriptorOf (i) != nullptr; ++i)
        if (uiUri == descriptorOf (i)->URI)
            uiDescriptor = descriptorOf (i);
    if (uiDescriptor == nullptr)
    {
        failure = "the UI binary has no descriptor for " + uiUri;
        return;
    }

    parent = XCreateSimpleWindow (x11, DefaultRootWindow (x11), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow (x11, parent);
    // Xlib buffers requests, so without the sync a UI on a connection of its own could name a
    // parent the server has not created yet.
    XSync (x11, False);

    char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (x11Ui)), nullptr);
    uiBundlePath = bundlePath;
    lilv_free (bundlePath);
    if (!openUiAgain())
        failure = "the UI did not instantiate";
    else if (uiIdle == nullptr)
        failure = "the UI has no idle interface";
}

bool Lv2UiHost::openUiAgain()
{
    // These structs live only for the instantiate call. The parent's data is the window's id
    // itself, cast to a pointer, while map, touch and resize point to members that outlast the UI.
    const LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance)};
    const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*> (parent)};
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap};
    const LV2_Feature touchFeatureEntry{LV2_UI__touch, &touchFeature};
    const LV2_Feature resizeFeatureEntry{LV2_UI__resize, &resizeFeature};
    const LV2_Feature* uiFeatures[] = {&instanceFeature,   &parentFeature,      &idleFeature, &mapFeature,
                                       &touchFeatureEntry, &resizeFeatureEntry, nullptr};
    LV2UI_Widget uiWidget = nullptr;
    LV2UI_Handle opened =
        uiDescriptor->instantiate (uiDescriptor, pluginUri, uiBundlePath.c_str(), write, this, &uiWidget, uiFeatures);
    // Nothing is stored when the UI declines, so one already open stays in use.
    if (opened == nullptr)
        return false;
    // The widget stays the first UI's window, so pointer events and window queries keep going to
    // that one while a second is open.
    if (ui == nullptr)
    {
        ui = opened;
        widget = (Window) reinterpret_cast<uintptr_t> (uiWidget);
    }
    else
    {
        secondUi = opened;
    }
    if (uiDescriptor->extension_data != nullptr)
        uiIdle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
    return true;
}

void Lv2UiHost::closeUi()
{
    // The exchange clears the member before cleanup runs, so no handle to a closed UI is left and
    // idleFor stops calling it.
    if (secondUi != nullptr)
        uiDescriptor->cleanup (std::exchange (secondUi, nullptr));
    if (ui != nullptr)
        uiDescriptor->cleanup (std::exchange (ui, nullptr));
    widget = 0;
    XSync (x11, False);
}

// Returns UINT32_MAX for an unknown symbol; check for it before using the index, as control and
// setControl do not.
uint32_t Lv2UiHost::portIndex (const char* symbol) const
{
    LilvNode* node = lilv_new_string (world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);
    return port != nullptr ? lilv_port_get_index (plugin, port) : UINT32_MAX;
}

void Lv2UiHost::portEvent (uint32_t port, float value)
{
    // As a host does: the port takes the value, the plug-in runs with it, and the UI hears of it.
    hostControls[port].store (value);
    // A running audio thread takes the value in its next block, and running here too would put the
    // instance on two threads at once. Without one, 64 silent samples, about 1.3 ms at 48 kHz,
    // carry the value in.
    if (!audioRuns.load())
    {
        std::fill_n (audioIn[0].begin(), 64, 0.0f);
        std::fill_n (audioIn[1].begin(), 64, 0.0f);
        runBlock (64);
    }
    // Protocol 0 means a plain float. A UI has to be open here.
    uiDescriptor->port_event (ui, port, sizeof (float), 0, &value);
}

bool Lv2UiHost::resizeUi (int width, int height)
{
    // Both extension_data and the resize interface are optional for a UI.
    const auto* uiResize = uiDescriptor->extension_data != nullptr
                               ? static_cast<const LV2UI_Resize*> (uiDescriptor->extension_data (LV2_UI__resize))
                               : nullptr;
    if (uiResize == nullptr || uiResize->ui_resize == nullptr)
        return false;
    uiResize->ui_resize (ui, width, height);
    return true;
}

void Lv2UiHost::idleFor (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    // The body runs before the time is checked, so idleFor (0) still makes one pass, which run
    // relies on. With the 5 ms sleep, 30 ms gives about six passes.
    do
    {
        if (uiIdle != nullptr && ui != nullptr)
            uiIdle->idle (ui);
        XSync (x11, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < end);
}

std::vector<PortWrite> Lv2UiHost::takeWrites()
{
    return std::exchange (writes, {});
}

std::vector<PortTouch> Lv2UiHost::takeTouches()
{
    return std::exchange (touches, {});
}

void Lv2UiHost::runBlock (int numSamples)
{
    // Inputs are taken once per block, so a value the UI writes during the run waits for the next
    // one. They are not copied back, which would overwrite such a value with the older one.
    for (size_t i = 0; i < controls.size(); ++i)
        if (!isControlOutput[i])
            controls[i] = hostControls[i].load();
    lilv_instance_run (instance, (uint32_t) numSamples);
    for (size_t i = 0; i < controls.size(); ++i)
        if (isControlOutput[i])
            hostControls[i].store (controls[i]);
}

// Runs on the caller's thread, so the audio thread must be stopped, and blockSize must lie between
// 1 and 8192. The shorter channel sets the length.
void Lv2UiHost::run (const std::vector<float>& left, const std::vector<float>& right, int blockSize)
{
    const int length = (int) std::min (left.size(), right.size());
    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488.
        const int n = std::min (blockSize, length - start);
        std::copy_n (left.begin() + start, n, audioIn[0].begin());
        std::copy_n (right.begin() + start, n, audioIn[1].begin());
        runBlock (n);
        for (int c = 0; c < 2; ++c)
            output[c].insert (output[c].end(), audioOut[c].begin(), audioOut[c].begin() + n);
        if (block % 8 == 0)
            idleFor (0);
    }
}

void Lv2UiHost::startAudioThread (int blockSize)
{
    // Set before the thread starts, or its loop could end at once. A thread already running has to
    // be stopped first, since assigning over a joinable std::thread terminates the process.
    audioRuns = true;
    audioThread = std::thread (
        [this, blockSize]
        {
            for (uint32_t noise = 1; audioRuns.load();)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        // A linear congruential generator that relies on unsigned wrap-around, so
                        // each start feeds the same noise.
                        noise = noise * 1664525u + 1013904223u;
                        // The top 24 bits fit a float exactly and scale to -0.5 up to just below
                        // 0.5. The first step gives 1015568748, shifted 3967065, so about -0.264.
                        audioIn[c][(size_t) i] = (float) (noise >> 8) / 16777216.0f - 0.5f;
                    }
                runBlock (blockSize);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
}

void Lv2UiHost::stopAudioThread()
{
    audioRuns = false;
    // The check lets this be called with no thread running, as the destructor does after a test
    // has stopped it. The join waits for the current block to end.
    if (audioThread.joinable())
        audioThread.join();
}

void Lv2UiHost::moveTo (int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root window coordinates, so the position in the widget is
    // translated first.
    XTranslateCoordinates (x11, widget, DefaultRootWindow (x11), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (x11, -1, rootX, rootY, CurrentTime);
    XSync (x11, False);
    idleFor (30);
}

void Lv2UiHost::button (int number, bool down)
{
    // The event lands wherever the pointer is, so moveTo has to come first.
    XTestFakeButtonEvent (x11, (unsigned) number, down ? True : False, CurrentTime);
    XSync (x11, False);
    idleFor (30);
}

void Lv2UiHost::click (int x, int y)
{
    moveTo (x, y);
    button (1, true);
    button (1, false);
    idleFor (100);
}

void Lv2UiHost::doubleClick (int x, int y)
{
    moveTo (x, y);
    // Each press and release waits 30 ms, so the second press follows the first by roughly 60 ms,
    // short enough to count as a double click.
    for (int i = 0; i < 2; ++i)
    {
        button (1, true);
        button (1, false);
    }
    idleFor (100);
}

void Lv2UiHost::drag (int x, int y, int dx, int dy)
{
    moveTo (x, y);
    button (1, true);
    constexpr int steps = 8;
    // Multiplying before dividing makes the last step land exactly on the target: a dy of -44 ends
    // at -44, where adding -44 / 8 eight times would end at -40. Steps start at 1 because the
    // press was already at the origin.
    for (int i = 1; i <= steps; ++i)
        moveTo (x + dx * i / steps, y + dy * i / steps);
    button (1, false);
    idleFor (100);
}

Lv2UiHost::WindowState Lv2UiHost::uiWindowState()
{
    WindowState state;
    XWindowAttributes attributes{};
    // A window that is gone gives the default state: zero size, not viewable, no child.
    if (XGetWindowAttributes (x11, widget, &attributes) == 0)
        return state;
    state.width = attributes.width;
    state.height = attributes.height;
    state.viewable = attributes.map_state == IsViewable;
    Window root = 0, windowParent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree (x11, widget, &root, &windowParent, &children, &count) != 0)
        state.childOfHostWindow = windowParent == parent;
    // Xlib allocates the list of children and leaves it to the caller to free.
    if (children != nullptr)
        XFree (children);
    return state;
}

int Lv2UiHost::distinctColours()
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (x11, widget, &attributes) == 0)
        return 0;
    XImage* image =
        XGetImage (x11, widget, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> colours;
    // Every fourth pixel each way is enough to tell a painted window from a blank one: 1040 by 700
    // gives 260 * 175 = 45500 samples.
    for (int y = 0; y < attributes.height; y += 4)
        for (int x = 0; x < attributes.width; x += 4)
            colours.insert (XGetPixel (image, x, y));
    XDestroyImage (image);
    return (int) colours.size();
}

std::vector<unsigned long> Lv2UiHost::pixels (int x, int y, int width, int height)
{
    std::vector<unsigned long> found;
    // The area must lie within a viewable window, or XGetImage fails and the result is empty.
    XImage* image = XGetImage (x11, widget, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return found;
    // Row by row, so pixel (column, row) is at row * width + column.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            found.push_back (XGetPixel (image, column, row));
    XDestroyImage (image);
    return found;
}

LV2_URID Lv2UiHost::map (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<Lv2UiHost*> (handle)->uris;
    const auto found = std::find (uris.begin(), uris.end(), uri);
    // A URID is the URI's index plus one, because LV2 reserves 0 for no URID. The first URI gets
    // 1, and asking again gives 1 again; entries are not removed, so ids stay valid.
    if (found != uris.end())
        return (LV2_URID) (found - uris.begin() + 1);
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

void Lv2UiHost::write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    auto& host = *static_cast<Lv2UiHost*> (controller);
    if (protocol != 0 || size != sizeof (float) || port >= host.controls.size() || buffer == nullptr)
    {
        // A malformed write is recorded as NaN, which equals no expected value, so a test can
        // notice it; the port itself is left alone.
        host.writes.push_back ({port, std::nanf ("")});
        return;
    }
    float value = 0.0f;
    // Copied bytewise, as a void pointer promises no alignment for a float.
    std::memcpy (&value, buffer, sizeof (float));
    // As a host does: the port takes the value, and the plug-in reads it in its next run.
    host.hostControls[port].store (value);
    host.writes.push_back ({port, value});
}

void Lv2UiHost::touch (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
{
    static_cast<Lv2UiHost*> (handle)->touches.push_back ({port, grabbed});
}

int Lv2UiHost::resize (LV2UI_Feature_Handle handle, int width, int height)
{
    auto& host = *static_cast<Lv2UiHost*> (handle);
    // The request is only recorded: neither the host's window nor the UI's changes size here.
    // Returning 0 reports success to the UI.
    host.resizes.emplace_back (width, height);
    return 0;
}

} // namespace aurvel::test
