// Kept apart from JUCE: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace
{
int errorsSeen = 0;

int ignoreXError(Display*, XErrorEvent* error)
{
    // BadAtom comes from JUCE's own property queries on a bare server.
    if (error->error_code != BadAtom)
        ++errorsSeen;
    return 0;
}
} // namespace

// Xlib's default handler exits on the first error, and a bare X server with
// no window manager produces harmless ones.
void installQuietXErrorHandler()
{
    XSetErrorHandler(ignoreXError);
}

// Errors besides BadAtom that reached this handler, not one of the code under test.
int quietXErrorCount()
{
    return errorsSeen;
}
