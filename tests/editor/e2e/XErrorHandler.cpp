// Kept apart from JUCE: Xlib's macros clash with JUCE's names.
#include <X11/Xlib.h>

#include <cstdio>

namespace
{
// A bare X server without a window manager answers some harmless requests
// (an unknown atom, a window already gone) with errors; Xlib's default
// handler would end the process for them.
int reportAndContinue(Display*, XErrorEvent* event)
{
    if (event->error_code != BadAtom)
        std::fprintf(stderr, "X error %d (request %d) ignored\n", int(event->error_code), int(event->request_code));
    return 0;
}
} // namespace

void installXErrorHandler()
{
    XSetErrorHandler(reportAndContinue);
}
