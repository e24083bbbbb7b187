#pragma once

#include <functional>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "TSLSizeConstrainer.h"

// The editor's own part in its window's size, beside the constrainer that
// holds the limits and the drag's aspect: at most one correction of an
// off-aspect host size between two user drags, and none at all once resizes
// have come in a storm (a host and editor resizing each other in a loop).
class WindowSizeGuard
{
public:
    WindowSizeGuard(const TSLSizeConstrainer& constrainer, std::function<juce::uint32()> millisecondCounter);

    struct Decision
    {
        bool stormStartedNow = false;
        std::optional<juce::Rectangle<int>> correction; // size only
    };

    // For every resize of the editor, w x h its new size.
    Decision resized(int w, int h);
    // The end of a user drag lets one more correction through.
    void dragEnded() { correctionPending = false; }
    bool stormStopped() const { return stopped; }

    static constexpr int designWidth = 2752;
    static constexpr int designHeight = 1536;
    static constexpr double designAspect = double(designWidth) / designHeight;
    static constexpr juce::uint32 stormWindowMs = 2000;
    static constexpr int stormCount = 50;

private:
    std::optional<juce::Rectangle<int>> correctionFor(int w, int h);

    const TSLSizeConstrainer& constrainer;
    std::function<juce::uint32()> clock;
    int resizedCount = 0;
    bool correctionPending = false;
    bool stopped = false;
    juce::uint32 stormWindowStartMs = 0;
    int resizesInWindow = 0;
};
