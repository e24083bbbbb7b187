/*
 * Detects resize storms by counting non-drag resizes in each two-second window. When a host size
 * is off the design aspect, it proposes one size at that aspect, clamped to the constrainer's
 * limits. After a correction, no more are made until dragEnded; after a storm, none are made at
 * all.
 */
#include "WindowSizeGuard.h"

namespace
{
constexpr double minimumCorrectionScale = 0.125;
} // namespace

WindowSizeGuard::WindowSizeGuard(const TSLSizeConstrainer& constrainerToUse,
                                 std::function<juce::uint32()> millisecondCounter)
    : constrainer(constrainerToUse), clock(std::move(millisecondCounter))
{
}

WindowSizeGuard::Decision WindowSizeGuard::resized(int w, int h)
{
    ++resizedCount;
    Decision decision;

    // A fixed window, started by the first resize after the last one ran out.
    const juce::uint32 now = clock();
    // Unsigned subtraction keeps the elapsed time correct when the 32-bit counter wraps.
    if (juce::uint32(now - stormWindowStartMs) > stormWindowMs)
    {
        stormWindowStartMs = now;
        resizesInWindow = 0;
    }

    const bool userDragging = constrainer.userIsResizing;
    // User drags are not counted, because the short-circuit skips the increment. The 50th non-drag
    // resize in one window stops corrections and is reported only once.
    if (! userDragging && ++resizesInWindow == stormCount && ! stopped)
    {
        stopped = true;
        decision.stormStartedNow = true;
    }

    // The first size is the editor's own.
    if (resizedCount > 1 && ! correctionPending && ! stopped && ! userDragging)
        decision.correction = correctionFor(w, h);
    return decision;
}

std::optional<juce::Rectangle<int>> WindowSizeGuard::correctionFor(int w, int h)
{
    const double expectedHeight = w / designAspect;
    // The tolerance is 1% of the expected height, and at least 2 px. For example, at 1000 px wide
    // the expected height is about 558, so heights from 553 to 563 pass.
    if (std::abs(h - expectedHeight) <= std::max(expectedHeight * 0.01, 2.0))
        return std::nullopt;

    correctionPending = true;
    const double scale =
        juce::jlimit(minimumCorrectionScale, 1.0, std::min(h / double(designHeight), w / double(designWidth)));
    const int width = juce::jlimit(constrainer.getMinimumWidth(), constrainer.getMaximumWidth(),
                                   juce::roundToInt(scale * designWidth));
    const int height = juce::jlimit(constrainer.getMinimumHeight(), constrainer.getMaximumHeight(),
                                    juce::roundToInt(scale * designHeight));
    return juce::Rectangle<int>(width, height);
}
