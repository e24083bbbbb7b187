#include "WowHissMix.h"

#include "../../VexClones.h"
#include "Tanh.h"

void WowHissMix::setRate(float fs) noexcept
{
    wow.setRate(fs);
    dryDelay = dryDelayFor(fs);
}

void WowHissMix::clear() noexcept
{
    hiss = 0.0f;
    wetTape = 0.0f;
    dryTape = 0.0f;
    noise = {};
    wow.clear();
}

MVT_VEX_CLONES void WowHissMix::prepareSample(float tapeWear, float wowFlutter, float wowDepthTarget,
                                              int pastFirstSample) noexcept
{
    const float pink = noise.step();
    hiss = pink * (0.015f * tapeWear);
    wow.prepareSample(wowFlutter, wowDepthTarget, float(noise.noiseState), noise.previousWhite, pastFirstSample);
}

MVT_VEX_CLONES float WowHissMix::process(const WowRing& wowRing, const TapeInputRing& tapeInputRing,
                                         std::uint32_t ringIndex, float tapeMix) noexcept
{
    wetTape = tapeTanh(wow.read(wowRing, ringIndex) + hiss);
    dryTape = tapeInputRing.read(ringIndex, dryDelay);
    return wetTape * tapeMix + dryTape * (1.0f - tapeMix);
}
