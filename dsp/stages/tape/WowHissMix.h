#pragma once

#include <cstdint>

#include "HalfBand.h"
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
    template <InstructionSet set = InstructionSet::baseline>
    void prepareSample(float tapeWear, float wowFlutter, float wowDepthTarget, int pastFirstSample) noexcept;

    // Signal side: both rings hold this sample's entries.
    template <InstructionSet set = InstructionSet::baseline>
    float process(const WowRing& wowRing, const TapeInputRing& tapeInputRing, std::uint32_t ringIndex,
                  float tapeMix) noexcept;

    // The saturation's half-band delay plus the wow delay's centre.
    static int dryDelayFor(float fs) noexcept
    {
        return int(WowFlutter::centreSeconds * fs + 0.5f) + HalfBand::delay;
    }

    int dryDelay = HalfBand::delay;

    float hiss = 0.0f;
    float wetTape = 0.0f;
    float dryTape = 0.0f;

    TapeNoise noise;
    WowFlutter wow;

private:
    template <InstructionSet set>
    void prepareSampleAs(float tapeWear, float wowFlutter, float wowDepthTarget, int pastFirstSample) noexcept;
    template <InstructionSet set>
    float processAs(const WowRing& wowRing, const TapeInputRing& tapeInputRing, std::uint32_t ringIndex,
                    float tapeMix) noexcept;
};

MVT_DECLARE_FOR_EACH_SET(void, WowHissMix::prepareSample,
                         (float tapeWear, float wowFlutter, float wowDepthTarget, int pastFirstSample))
MVT_DECLARE_FOR_EACH_SET(float, WowHissMix::process,
                         (const WowRing& wowRing, const TapeInputRing& tapeInputRing, std::uint32_t ringIndex,
                          float tapeMix))
