#include "WindowTestSupport.h"

#include <cstdlib>

namespace aurvel::test
{

namespace
{
juce::ComponentPeer* focusedPeer()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* peer = focused->getPeer())
            return peer;
    auto& desktop = juce::Desktop::getInstance();
    // Without a focused component, the window in front (the last one added) takes the keys.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible())
            return c->getPeer();
    return nullptr;
}
} // namespace

bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

void WindowTest::SetUp()
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display: run through run-on-own-display.sh";

    f = std::make_unique<EditorFixture>();
    editor = f->editor.get();
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (150);
    ASSERT_NE (editor->getPeer(), nullptr);
    eventTime = juce::Time::currentTimeMillis();
}

void WindowTest::TearDown()
{
    if (f == nullptr)
        return;
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pump();
    f.reset();
    pump();
}

void WindowTest::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void WindowTest::sendMouse (juce::Component& window, juce::Point<float> local, bool buttonDown,
                            juce::ModifierKeys extra)
{
    // Pop-up menus follow the pointer itself, so it goes where the event says.
    juce::Desktop::setMousePosition ((window.getScreenPosition().toFloat() + local).roundToInt());
    eventTime += 20;
    const auto mods = buttonDown ? extra.withFlags (juce::ModifierKeys::leftButtonModifier) : extra;
    juce::ModifierKeys::currentModifiers = mods; // as the window system's event handler records it
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, eventTime);
}

juce::Point<float> WindowTest::toWindow (juce::Point<float> design) const
{
    return design * (float) editor->getWidth() / (float) AurvelEditor::designWidth;
}

void WindowTest::moveTo (juce::Point<float> design)
{
    sendMouse (*editor, toWindow (design), false);
}

void WindowTest::press (juce::Point<float> design, juce::ModifierKeys extra)
{
    sendMouse (*editor, toWindow (design), false, extra);
    sendMouse (*editor, toWindow (design), true, extra);
}

void WindowTest::release (juce::Point<float> design)
{
    sendMouse (*editor, toWindow (design), false);
}

void WindowTest::click (juce::Point<float> design, juce::ModifierKeys extra)
{
    press (design, extra);
    release (design);
    pump();
}

void WindowTest::doubleClick (juce::Point<float> design)
{
    press (design);
    release (design);
    press (design);
    release (design);
    pump();
}

void WindowTest::drag (juce::Point<float> from, juce::Point<float> to, int steps)
{
    press (from);
    for (int i = 1; i <= steps; ++i)
        sendMouse (*editor, toWindow (from + (to - from) * ((float) i / (float) steps)), true);
    release (to);
    pump();
}

void WindowTest::clickIn (juce::Component& window, juce::Component& target)
{
    const auto at = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    juce::Component::SafePointer<juce::Component> stillOpen (&window);
    pump (
        300); // a menu ignores a release in its first quarter second, as a user's first click is the one that opened it
    // The menu polls the button on its own timer, so the press is held long enough for a busy
    // machine's timer to see it, and the whole click is tried again if the menu missed it.
    for (int attempt = 0; attempt < 3 && stillOpen != nullptr; ++attempt)
    {
        for (int step = 0; step < 3 && stillOpen != nullptr; ++step)
        {
            sendMouse (*stillOpen, at, false);
            pump (40);
        }
        if (stillOpen == nullptr)
            break;
        sendMouse (*stillOpen, at, true);
        pump (200);
        if (stillOpen == nullptr)
            break;
        sendMouse (*stillOpen, at, false);
        pump (200);
    }
    // A combo box hears of its menu's choice through one more asynchronous hop after the menu goes,
    // which a busy machine may not have run inside the pump that saw the menu close.
    if (stillOpen == nullptr)
        pump (200);
}

void WindowTest::type (const juce::String& text)
{
    for (auto character : text)
        if (auto* peer = focusedPeer())
            peer->handleKeyPress (juce::KeyPress ((int) character, {}, character));
    pump();
}

void WindowTest::pressKey (int keyCode, juce::ModifierKeys mods)
{
    if (auto* peer = focusedPeer())
        peer->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
    pump();
}

juce::Point<float> WindowTest::centreOf (juce::Component& c) const
{
    const auto inEditor = editor->getLocalArea (&c, c.getLocalBounds().toFloat());
    return inEditor.getCentre() * ((float) AurvelEditor::designWidth / (float) editor->getWidth());
}

} // namespace aurvel::test
