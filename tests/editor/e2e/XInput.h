#pragma once

// Real input through the X server (XTest), as a user's mouse and keyboard
// make it, and a look at the key events a window receives. Kept apart from
// JUCE: Xlib's macros clash with JUCE's names.
namespace xinput
{
void moveTo(int x, int y);
void pressButton();
void releaseButton();
void tapKey(const char* keysymName);

// Counts the key presses passed on to a window by another client (the
// editor hands the host the keys its page leaves alone).
class ForwardedKeys
{
public:
    explicit ForwardedKeys(unsigned long window);
    ~ForwardedKeys();
    int count(const char* keysymName);

private:
    void* display;
    unsigned long window;
    int seen = 0;
};
} // namespace xinput
