#pragma once

#include <functional>

// Runs an action on JUCE's X display with X errors ignored. Touching a window
// that a crashed helper took with it raises BadWindow, and with no handler of
// the host's (or GDK's own, which aborts) that would end the host.
void runWithXErrorsIgnored(const std::function<void()>& action);
