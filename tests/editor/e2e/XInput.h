#pragma once

#include <map>

// Real input through the X server (XTest), as a user's mouse and keyboard
// make it, and a look at the key events a window receives. Kept apart from
// JUCE: Xlib's macros clash with JUCE's names.
namespace xinput
{
void moveTo(int x, int y);
void pressButton();
void releaseButton();
void pressKey(const char* keysymName);
void releaseKey(const char* keysymName);
void tapKey(const char* keysymName);
// Moves the keyboard focus to the root window, as a click in another
// application's window would take it from the editor.
void focusRoot();

// Counts the key presses and releases passed on to a window by another
// client (the editor hands the host the keys its page leaves alone).
class ForwardedKeys
{
public:
    explicit ForwardedKeys(unsigned long window);
    ~ForwardedKeys();
    int presses(const char* keysymName);
    int releases(const char* keysymName);

private:
    void drain();
    unsigned keycodeOf(const char* keysymName);

    void* display;
    unsigned long window;
    std::map<unsigned, int> pressCounts;
    std::map<unsigned, int> releaseCounts;
};
} // namespace xinput
