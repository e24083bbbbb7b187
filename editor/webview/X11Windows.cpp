// Xlib's macros clash with JUCE's names, so this stays in a file of its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11Windows.h"
#include "XErrorTrap.h"

namespace
{
// X.h's KeyPress is undefined by JUCE, whose class of that name it would hide.
constexpr int xKeyPress = 2;
constexpr int xKeyRelease = 3;

// Asks for zero words of the property; only the returned type matters, and it is None when the
// window lacks the property.
bool hasProperty(::Display* display, ::Window window, ::Atom property)
{
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto status = juce::X11Symbols::getInstance()->xGetWindowProperty(
        display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &items, &remaining, &data);
    // Xlib may hand back a buffer even for a zero-length read, so any buffer it returns is freed.
    if (data != nullptr)
        juce::X11Symbols::getInstance()->xFree(data);
    return status == Success && type != None;
}

::Window hostWindowAbove(::Display* display, ::Window window, ::Window& root)
{
    auto* x11 = juce::X11Symbols::getInstance();
    // With True, the atom is looked up but never created; when WM_STATE was never interned,
    // wmState is None and the walk runs up to the window just below the root.
    const auto wmState = x11->xInternAtom(display, "WM_STATE", True);
    auto candidate = window;
    // The walk is bounded at 64 steps, so a very deep tree cannot keep it going.
    for (int depth = 0; depth < 64; ++depth)
    {
        if (wmState != None && hasProperty(display, candidate, wmState))
            return candidate;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        // A failed query, such as on a window that has just gone, ends the walk at the last window
        // reached.
        if (x11->xQueryTree(display, candidate, &root, &parent, &children, &count) == 0)
            return candidate;
        if (children != nullptr)
            x11->xFree(children);
        // A parent that is the root makes the candidate a top-level window, which is the answer
        // when no managed window was found.
        if (parent == 0 || parent == root)
            return candidate;
        candidate = parent;
    }
    return candidate;
}
} // namespace

unsigned long hostWindowOf(juce::ComponentPeer* peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return 0;
    ::Window target = 0;
    // A window that disappears mid-walk raises an X error here, which is swallowed instead of
    // reaching the host's handler.
    runWithXErrorsIgnored([&] {
        ::Window root = 0;
        target = hostWindowAbove(display, (::Window) peer->getNativeHandle(), root);
    });
    return target;
}

void sendKeyToHostWindow(unsigned long hostWindow, bool press, unsigned keycode, unsigned modifierState)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    // Keycode 0 is not a key in X, so nothing is sent for it.
    if (hostWindow == 0 || display == nullptr || keycode == 0)
        return;

    runWithXErrorsIgnored([&] {
        const auto target = (::Window) hostWindow;
        XEvent event {};
        event.xkey.type = press ? xKeyPress : xKeyRelease;
        event.xkey.display = display;
        event.xkey.window = target;
        event.xkey.root = juce::X11Symbols::getInstance()->xRootWindow(
            display, juce::X11Symbols::getInstance()->xDefaultScreen(display));
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        // The 0x1fff mask keeps X's modifier bits (0 to 7) and button bits (8 to 12); for example,
        // a state of 0x4000001 becomes 0x1, Shift alone.
        event.xkey.state = modifierState & 0x1fffu; // modifiers and buttons; GDK's own bits dropped
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;
        // With propagate True, the event goes to clients that selected key events on the host
        // window, or on to its ancestors when none did.
        juce::X11Symbols::getInstance()->xSendEvent(display, target, True, press ? KeyPressMask : KeyReleaseMask,
                                                    &event);
    });
}

bool isPeerWindowViewable(juce::ComponentPeer* peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return false;
    XWindowAttributes attributes {};
    bool viewable = false;
    runWithXErrorsIgnored([&] {
        // IsViewable needs the window and all its ancestors mapped; a failed attribute query, such
        // as for a window that is gone, counts as not viewable.
        viewable = juce::X11Symbols::getInstance()->xGetWindowAttributes(display, (::Window) peer->getNativeHandle(),
                                                                         &attributes)
                       != 0
                   && attributes.map_state == IsViewable;
    });
    return viewable;
}

void raisePeerWindow(juce::ComponentPeer* peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;
    runWithXErrorsIgnored(
        [&] { juce::X11Symbols::getInstance()->xMapRaised(display, (::Window) peer->getNativeHandle()); });
}
