// Kept apart from JUCE: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// Xlib's default handler exits on the first error, and a bare X server with
// no window manager produces harmless ones (BadAtom, BadWindow).
void installQuietXErrorHandler()
{
    XSetErrorHandler(ignoreXError);
}
