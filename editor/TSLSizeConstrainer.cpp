/*
 * Applies the locked aspect only between resizeStart and resizeEnd, the calls around a user's drag
 * of the resize corner; outside a drag, checkBounds enforces the size limits alone.
 */
#include "TSLSizeConstrainer.h"

TSLSizeConstrainer::~TSLSizeConstrainer() = default;

void TSLSizeConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop,
                                     bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // A negative lock counts as none.
    if (userIsResizing)
        setFixedAspectRatio(lockedAspectRatio < 0.0 ? 0.0 : lockedAspectRatio);

    juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                  isStretchingLeft, isStretchingBottom, isStretchingRight);
    // Cleared after every check, so no later check outside a drag sees the aspect.
    setFixedAspectRatio(0.0);
}

void TSLSizeConstrainer::resizeStart()
{
    userIsResizing = true;
}

void TSLSizeConstrainer::resizeEnd()
{
    userIsResizing = false;
    if (onResizeEnd)
        onResizeEnd();
}
