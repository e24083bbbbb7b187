#pragma once

#include <cstdint>

#include "TapeNoise.h"
#include "TapeRings.h"
#include "WowFlutter.h"

// Wow and flutter, hiss and the tape mix: the wow ring read at the modulated
// delay plus pink hiss, through tanh, blended by Tape Mix with the dry signal
// delayed to line up with the wet path.
struct WowHissMix
{
    void setRate(float fs) noexcept;
    void clear() noexcept;

    // Control side: noise, hiss and the wow delay of this sample. The
    // controls are the smoothed ones.
    void prepareSample(float tapeWear, float wowFlutter, float wowDepthTarget, int pastFirstSample) noexcept;

    // Signal side: both rings hold this sample's entries.
    float process(const WowRing& wowRing, const TapeInputRing& tapeInputRing, std::uint32_t ringIndex,
                  float tapeMix) noexcept;

    int dryDelay = 20; // the saturation's 20 samples plus the wow delay's centre

    float hiss = 0.0f;
    float wetTape = 0.0f;
    float dryTape = 0.0f;

    TapeNoise noise;
    WowFlutter wow;
};
