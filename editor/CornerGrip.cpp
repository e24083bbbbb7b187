/*
 * Keeps the resize corner in its own desktop window, attached to the target's native peer so that
 * it sits above the web engine's child window. The target's listener callbacks re-place the grip
 * when the target moves or resizes, and re-attach it when a hierarchy or visibility change gives
 * the target a different peer. paint fills the background before the standard corner is drawn.
 */
#include "CornerGrip.h"

#include "X11Windows.h"

CornerGrip::CornerGrip(juce::Component& targetToResize, juce::ComponentBoundsConstrainer* constrainer,
                       juce::Colour backgroundColour)
    : juce::ResizableCornerComponent(&targetToResize, constrainer), target(targetToResize), background(backgroundColour)
{
    setOpaque(true);
    target.addComponentListener(this);
    followPeer();
}

CornerGrip::~CornerGrip()
{
    target.removeComponentListener(this);
}

void CornerGrip::raise()
{
    if (isOnDesktop())
        raisePeerWindow(getPeer());
}

void CornerGrip::paint(juce::Graphics& g)
{
    g.fillAll(background);
    juce::ResizableCornerComponent::paint(g);
}

bool CornerGrip::hitTest(int, int)
{
    // A press anywhere in the grip's square starts the drag.
    return true;
}

void CornerGrip::componentMovedOrResized(juce::Component&, bool, bool)
{
    place();
}

void CornerGrip::componentParentHierarchyChanged(juce::Component&)
{
    followPeer();
}

void CornerGrip::componentVisibilityChanged(juce::Component&)
{
    followPeer();
}

// A window inside the editor's own native window, so it shows, hides and
// moves with it.
void CornerGrip::followPeer()
{
    auto* peer = target.getPeer();
    // With the same peer, the window is already attached and placed, so nothing is rebuilt.
    if (peer == attachedTo)
        return;
    if (isOnDesktop())
        removeFromDesktop();
    attachedTo = peer;
    if (peer == nullptr)
        return;
    addToDesktop(0, peer->getNativeHandle());
    place();
    setVisible(true);
    raise();
}

void CornerGrip::place()
{
    if (attachedTo == nullptr)
        return;
    // For an 800 by 600 target, this is the 16-pixel square at (784, 584). It is converted into
    // the peer component's space because the grip's bounds live there.
    const auto corner = target.getLocalBounds().removeFromRight(size).removeFromBottom(size);
    setBounds(attachedTo->getComponent().getLocalArea(&target, corner));
}
