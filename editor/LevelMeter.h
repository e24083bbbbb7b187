#pragma once

#include <optional>

// The faceplate's output meter: the peak since the last look, clamped to
// 0..1, falling by a fixed factor per look, and sent only when it moved by
// more than the page could show. It settles on the last level sent.
class LevelMeter
{
public:
    // The level to send for this look, or nothing.
    std::optional<float> next(float peak);

    static constexpr float decayPerLook = 0.85f;
    static constexpr float resendThreshold = 0.002f;

private:
    // Below zero: nothing sent yet, so the first look always sends.
    float shownLevel = -1.0f;
};
