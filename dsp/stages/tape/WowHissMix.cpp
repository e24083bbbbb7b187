/*
 * Produces the tape stage's output each sample in two calls. prepareSample steps the noise
 * generator, scales its pink output by Tape Wear into hiss, and hands the generator's white states
 * to the wow delay. process then reads the wow ring at that delay, adds the hiss, saturates the
 * sum with tapeTanh and crossfades it with the dry input read dryDelay samples back. setRate must
 * run first, so that the wow constants and the dry delay match the sample rate.
 */
#include "WowHissMix.h"

#include "Tanh.h"

void WowHissMix::setRate(float fs) noexcept
{
    wow.setRate(fs);
    // At 48000 Hz this is 0.03125 × 48000 + 0.5 = 1500.5, truncated to 1500, plus HalfBand::delay,
    // so the dry tap lines up with the centre of the wow delay.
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

template <InstructionSet set>
MVT_ALWAYS_INLINE inline void WowHissMix::prepareSampleAs(float tapeWear, float wowFlutter, float wowDepthTarget,
                                                          int pastFirstSample) noexcept
{
    const float pink = noise.step();
    hiss = pink * (0.015f * tapeWear);
    wow.prepareSample<set>(wowFlutter, wowDepthTarget, float(noise.noiseState), noise.previousWhite, pastFirstSample);
}

MVT_DEFINE_FOR_EACH_SET(void, WowHissMix::prepareSample, prepareSampleAs,
                        (float tapeWear, float wowFlutter, float wowDepthTarget, int pastFirstSample),
                        (tapeWear, wowFlutter, wowDepthTarget, pastFirstSample))

template <InstructionSet set>
MVT_ALWAYS_INLINE inline float WowHissMix::processAs(const WowRing& wowRing, const TapeInputRing& tapeInputRing,
                                                     std::uint32_t ringIndex, float tapeMix) noexcept
{
    wetTape = tapeTanh(wow.read(wowRing, ringIndex) + hiss);
    dryTape = tapeInputRing.read(ringIndex, dryDelay);
    // A tapeMix of 1 gives only the saturated wet path and 0 only the dry; 0.25 gives a quarter
    // wet plus three quarters dry.
    return wetTape * tapeMix + dryTape * (1.0f - tapeMix);
}

MVT_DEFINE_FOR_EACH_SET(float, WowHissMix::process, processAs,
                        (const WowRing& wowRing, const TapeInputRing& tapeInputRing, std::uint32_t ringIndex,
                         float tapeMix),
                        (wowRing, tapeInputRing, ringIndex, tapeMix))
