#include "LevelMeter.h"

#include <cmath>

std::optional<float> LevelMeter::next(float peak)
{
    if (peak < 0.0f)
        peak = 0.0f;
    else if (peak > 1.0f)
        peak = 1.0f;

    const float decayed = (shownLevel > 0.0f ? shownLevel : 0.0f) * decayPerLook;
    const float level = std::isnan(peak) ? peak : (peak > decayed ? peak : decayed);

    // A NaN level fails this test and is never sent.
    if (! (std::abs(level - shownLevel) > resendThreshold))
        return std::nullopt;
    shownLevel = level;
    return level;
}
