#pragma once

// What the editor asks of X directly, where JUCE has no call for it.

namespace juce
{
class ComponentPeer;
}

// Hands a key that the page left alone to the host, as if it had been typed
// in the host's window: the engine's window keeps the keyboard after a click
// on the faceplate, and without this the host's own keys (Space for its
// transport) would stop working. The key goes to the nearest window above the
// peer's that the window manager manages (the host's window holding the
// editor), or the peer's top-level window when there is no window manager.
void forwardKeyToHostWindow(juce::ComponentPeer* peer, bool press, unsigned keycode, unsigned modifierState);

// True while the peer's window is really on screen: it and every window
// above it mapped. A host that hides its plug-in window (and keeps the
// editor) tells the editor nothing, and X sends no event for it.
bool isPeerWindowViewable(juce::ComponentPeer* peer);

// Puts the peer's window above its sibling windows (JUCE's toFront asks a
// window manager, which child windows do not have).
void raisePeerWindow(juce::ComponentPeer* peer);
