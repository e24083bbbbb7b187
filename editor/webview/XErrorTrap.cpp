// Xlib's macros clash with JUCE's names, so this stays in a file of its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XErrorTrap.h"

namespace
{
int ignoreXError(::Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void runWithXErrorsIgnored(const std::function<void()>& action)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
    {
        action();
        return;
    }

    auto* x11 = juce::X11Symbols::getInstance();
    // Errors of earlier requests still belong to whoever handled them before.
    x11->xSync(display, False);
    const auto previous = x11->xSetErrorHandler(ignoreXError);
    action();
    x11->xSync(display, False);
    x11->xSetErrorHandler(previous);
}
