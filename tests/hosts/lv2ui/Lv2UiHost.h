#pragma once

// A small LV2 host of the tests' own: the built bundle's plug-in through lilv and its X11 UI through
// the bundle's UI descriptor, in one process, the UI given the instance and an X11 window of the
// host's, and driven by the pointer as a user would drive it.

#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct _XDisplay;

namespace aurvel::test
{

struct PortWrite
{
    uint32_t port;
    float value;
};

struct PortTouch
{
    uint32_t port;
    bool grabbed;
};

class Lv2UiHost
{
public:
    // An empty error() means the plug-in, its UI and the window are all there.
    Lv2UiHost (const std::string& bundleDirectory, double sampleRate);
    ~Lv2UiHost();

    const std::string& error() const noexcept { return failure; }

    uint32_t portIndex (const char* symbol) const;
    // A control port's value at the host, which the plug-in takes at its next run.
    float control (uint32_t port) const { return hostControls[port].load(); }
    void setControl (uint32_t port, float value) { hostControls[port].store (value); }

    // Closes the UI (and a second one), as a host does when its window closes.
    void closeUi();
    // Opens the UI again, or a second one while one is open; false when the UI declines.
    bool openUiAgain();

    // The host's side of the UI.
    void portEvent (uint32_t port, float value);
    // The host resizing the UI through the UI's own resize interface; false when it has none.
    bool resizeUi (int width, int height);
    // Runs the UI's idle calls and the display for about this long.
    void idleFor (int milliseconds);
    std::vector<PortWrite> takeWrites();
    std::vector<PortTouch> takeTouches();
    std::vector<std::pair<int, int>> resizeRequests() const { return resizes; }

    // Runs the plug-in on this stereo signal, in blocks, with the UI's idle calls in between.
    void run (const std::vector<float>& left, const std::vector<float>& right, int blockSize);
    // What the plug-in wrote to its left output in the runs since the last call.
    std::vector<float> takeLeftOutput()
    {
        output[1].clear();
        return std::exchange (output[0], {});
    }
    // Runs the plug-in on a thread of its own, as a host's audio thread does, until stopped.
    void startAudioThread (int blockSize);
    void stopAudioThread();

    // The UI's window as the display has it, and the pointer in the window's own coordinates.
    struct WindowState
    {
        int width = 0, height = 0;
        bool viewable = false, childOfHostWindow = false;
    };
    WindowState uiWindowState();
    void click (int x, int y);
    void doubleClick (int x, int y);
    void drag (int x, int y, int dx, int dy);
    // How many different colours the window shows.
    int distinctColours();
    // The window's pixels in an area, one value per pixel.
    std::vector<unsigned long> pixels (int x, int y, int width, int height);

    // What the bundle's Turtle says of the UI.
    bool uiBinaryIsPluginBinary = false;
    std::vector<std::string> uiRequiredFeatures;

private:
    static LV2_URID map (LV2_URID_Map_Handle, const char* uri);
    static void write (LV2UI_Controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
    static void touch (LV2UI_Feature_Handle, uint32_t port, bool grabbed);
    static int resize (LV2UI_Feature_Handle, int width, int height);

    void openPlugin (const std::string& bundleDirectory, double sampleRate);
    void openUi (const LilvUI* ui);
    void moveTo (int x, int y);
    void button (int number, bool down);

    std::string failure;
    std::vector<std::string> uris;
    LV2_URID_Map uridMap{this, map};

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    void runBlock (int numSamples);

    // The host's port values, written by the UI's thread, and the buffers the plug-in reads them
    // from, which only the thread that runs it fills.
    std::unique_ptr<std::atomic<float>[]> hostControls;
    std::vector<float> controls;
    std::vector<bool> isControlOutput;
    std::thread audioThread;
    std::atomic<bool> audioRuns{false};
    std::vector<float> audioIn[2], audioOut[2];
    std::vector<float> output[2];

    // Xlib's Display and Window, kept out of this header, whose macros clash with the tests'.
    ::_XDisplay* x11 = nullptr;
    unsigned long parent = 0;
    unsigned long widget = 0;
    void* uiLibrary = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    std::string uiBundlePath;
    LV2UI_Handle ui = nullptr;
    LV2UI_Handle secondUi = nullptr;
    const LV2UI_Idle_Interface* uiIdle = nullptr;
    LV2UI_Touch touchFeature{this, touch};
    LV2UI_Resize resizeFeature{this, resize};

    std::vector<PortWrite> writes;
    std::vector<PortTouch> touches;
    std::vector<std::pair<int, int>> resizes;
};

} // namespace aurvel::test
