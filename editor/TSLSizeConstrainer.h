#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Size limits at all times; the locked aspect ratio only while the user drags
// the resize corner, so a host's own size is never bent by the aspect.
class TSLSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    ~TSLSizeConstrainer() override;

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;
    void resizeStart() override;
    void resizeEnd() override;

    double lockedAspectRatio = 0.0;
    std::function<void()> onResizeEnd;
    bool userIsResizing = false;
};
