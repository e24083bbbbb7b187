#pragma once

// What the editor asks of X directly, where JUCE has no call for it.

namespace juce
{
class ComponentPeer;
}

// Keys that the page left alone go to the host, as if typed in the host's
// window: the engine's window keeps the keyboard after a click on the
// faceplate, and without this the host's own keys (Space for its transport)
// would stop working. The host's window is the nearest window above the
// peer's that the window manager manages (the host's window holding the
// editor), or the peer's top-level window when there is no window manager;
// 0 when there is no peer or no display.
unsigned long hostWindowOf(juce::ComponentPeer* peer);
// A window that has gone meanwhile is no error.
void sendKeyToHostWindow(unsigned long hostWindow, bool press, unsigned keycode, unsigned modifierState);

// True while the peer's window is really on screen: it and every window
// above it mapped. A host that hides its plug-in window (and keeps the
// editor) tells the editor nothing, and X sends no event for it.
bool isPeerWindowViewable(juce::ComponentPeer* peer);

// Puts the peer's window above its sibling windows (JUCE's toFront asks a
// window manager, which child windows do not have).
void raisePeerWindow(juce::ComponentPeer* peer);
