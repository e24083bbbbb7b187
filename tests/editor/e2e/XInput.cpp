/*
 * Drives the X server through XTest as real mouse and keyboard input would, over one connection
 * that is opened on first use and shared by every free function. Each call ends with XSync, so the
 * server has handled the fake event before the test goes on. ForwardedKeys opens a second
 * connection of its own and asks for key events on the watched window. It counts only events
 * another client sent, keyed by keycode. presses and releases first drain the queued events, so a
 * count covers everything that arrived before the call.
 */
#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* display()
{
    // Opened once, on the first call, and kept open for the rest of the process.
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

void fakeKey(const char* keysymName, bool down)
{
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XStringToKeysym(keysymName)), down ? True : False,
                      CurrentTime);
    XSync(display(), False);
}
} // namespace

namespace xinput
{
void moveTo(int x, int y)
{
    // A screen number of -1 puts the pointer on the current screen.
    XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
    XSync(display(), False);
}

void pressButton()
{
    // Button 1 is the primary (left) mouse button; releaseButton lifts the same one.
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XSync(display(), False);
}

void releaseButton()
{
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    XSync(display(), False);
}

void pressKey(const char* keysymName)
{
    fakeKey(keysymName, true);
}

void releaseKey(const char* keysymName)
{
    fakeKey(keysymName, false);
}

void tapKey(const char* keysymName)
{
    pressKey(keysymName);
    releaseKey(keysymName);
}

void focusRoot()
{
    XSetInputFocus(display(), DefaultRootWindow(display()), RevertToPointerRoot, CurrentTime);
    XSync(display(), False);
}

ForwardedKeys::ForwardedKeys(unsigned long windowToWatch) : display(XOpenDisplay(nullptr)), window(windowToWatch)
{
    if (display != nullptr)
    {
        XSelectInput(static_cast<Display*>(display), window, KeyPressMask | KeyReleaseMask);
        XSync(static_cast<Display*>(display), False);
    }
}

ForwardedKeys::~ForwardedKeys()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

void ForwardedKeys::drain()
{
    auto* d = static_cast<Display*>(display);
    if (d == nullptr)
        return;
    XEvent event;
    // XCheckWindowEvent does not block: the loop ends as soon as no matching event is queued.
    while (XCheckWindowEvent(d, window, KeyPressMask | KeyReleaseMask, &event))
        if (event.xkey.send_event)
            ++(event.type == KeyPress ? pressCounts : releaseCounts)[event.xkey.keycode];
}

unsigned ForwardedKeys::keycodeOf(const char* keysymName)
{
    auto* d = static_cast<Display*>(display);
    // Gives 0 without a connection, and XKeysymToKeycode also gives 0 for a keysym it cannot map.
    return d != nullptr ? XKeysymToKeycode(d, XStringToKeysym(keysymName)) : 0;
}

int ForwardedKeys::presses(const char* keysymName)
{
    drain();
    // operator[] gives 0 for a keycode that was never seen.
    return pressCounts[keycodeOf(keysymName)];
}

int ForwardedKeys::releases(const char* keysymName)
{
    drain();
    return releaseCounts[keycodeOf(keysymName)];
}
} // namespace xinput
