#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's resize corner in a small window of its own, kept above the web
// engine's window. The engine's window is a native child that covers the
// whole editor, so a corner drawn by the editor itself would never get the
// mouse. The constrainer sees the drag as it would from JUCE's own corner.
class CornerGrip : public juce::ResizableCornerComponent, private juce::ComponentListener
{
public:
    CornerGrip(juce::Component& target, juce::ComponentBoundsConstrainer* constrainer, juce::Colour background);
    ~CornerGrip() override;

    // Back on top, after the engine's window has been placed over it.
    void raise();

    static constexpr int size = 16;

    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentVisibilityChanged(juce::Component&) override;

    void followPeer();
    void place();

    juce::Component& target;
    juce::Colour background;
    juce::ComponentPeer* attachedTo = nullptr;
};
