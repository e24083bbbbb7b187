#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* display()
{
    static Display* d = XOpenDisplay(nullptr);
    return d;
}
} // namespace

namespace xinput
{
void moveTo(int x, int y)
{
    XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
    XSync(display(), False);
}

void pressButton()
{
    XTestFakeButtonEvent(display(), 1, True, CurrentTime);
    XSync(display(), False);
}

void releaseButton()
{
    XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    XSync(display(), False);
}

void tapKey(const char* keysymName)
{
    const auto code = XKeysymToKeycode(display(), XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
}

ForwardedKeys::ForwardedKeys(unsigned long windowToWatch) : display(XOpenDisplay(nullptr)), window(windowToWatch)
{
    if (display != nullptr)
    {
        XSelectInput(static_cast<Display*>(display), window, KeyPressMask);
        XSync(static_cast<Display*>(display), False);
    }
}

ForwardedKeys::~ForwardedKeys()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

int ForwardedKeys::count(const char* keysymName)
{
    auto* d = static_cast<Display*>(display);
    if (d == nullptr)
        return 0;
    const auto code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    XEvent event;
    while (XCheckTypedWindowEvent(d, window, KeyPress, &event))
        if (event.xkey.send_event && event.xkey.keycode == code)
            ++seen;
    return seen;
}
} // namespace xinput
