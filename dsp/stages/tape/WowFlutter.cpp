#include "WowFlutter.h"

#include <cmath>

#include "../../Angles.h"
#include "../../CoreTables.h"

namespace
{
// Corners of the two noise low-passes (Hz).
constexpr double slowNoiseCorner = 5.0;
constexpr double fastNoiseCorner = 25.0;

// The phases are never negative, so the floor is 0 until one wraps.
float frac(float t) noexcept
{
    return t < 1.0f ? t : t - std::floor(t);
}

// A phase in 0 .. 1 lands on an entry; the mask only keeps any other value
// inside the table.
float sineAt(float phase) noexcept
{
    static_assert((CoreTables::sineSize & (CoreTables::sineSize - 1)) == 0, "the sine table is a power of two");
    const int i = int(phase * float(CoreTables::sineSize));
    return CoreTables::sineTable[i & (CoreTables::sineSize - 1)];
}

float belowNyquist(float angle) noexcept
{
    return angle < Angles::ceilingAngle ? angle : Angles::ceilingAngle;
}
} // namespace

void WowFlutter::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    slowStep = 0.6f / fs;
    fastStep = 2.37f / fs;
    depthSmoothing = std::exp(-6.6666665f / fs);
    // Below about 56 Hz a corner would reach Nyquist, the tangent turns
    // negative and the low-pass diverges: hold the angle below pi/2 there,
    // as the equaliser does with its 0.45 fs limit.
    const float t5 = std::tan(belowNyquist(float(Angles::piDouble * slowNoiseCorner) / fs));
    g5 = 1.0f / (1.0f / t5 + 1.0f);
    m5 = 1.0f - 1.0f / t5;
    const float t25 = std::tan(belowNyquist(float(Angles::piDouble * fastNoiseCorner) / fs));
    g25 = 1.0f / (1.0f / t25 + 1.0f);
    m25 = 1.0f - 1.0f / t25;
    // Single precision on purpose: in double the product lands just below
    // the integer and gives one sample less. Below about 47 Hz it would fall
    // under the shortest delay.
    const float centreSpan = -0.08533333f * fs;
    const int longest = -2 - int(centreSpan);
    maxWowDelay = longest > shortestDelay ? longest : shortestDelay;
    longestWowDelay = float(maxWowDelay);
}

void WowFlutter::clear() noexcept
{
    wowDepth = 0.0f;
    wowNoise = 0.0f;
    wowDelay = float(shortestDelay);
    depthStages[0] = {};
    depthStages[1] = {};
    wowSlowPhase = 0.0f;
    wowFastPhase = 0.0f;
    lowPass5 = 0.0f;
    lowPass25 = 0.0f;
}

template <InstructionSet set>
MVT_ALWAYS_INLINE inline void WowFlutter::prepareSampleAs(float wowFlutter, float wowDepthTarget, float white,
                                                          float previousWhite, int pastFirstSample) noexcept
{
    const float once = depthStages[0].step(wowDepthTarget, pastFirstSample, depthSmoothing);
    wowDepth = depthStages[1].step(once, pastFirstSample, depthSmoothing);

    if (pastFirstSample != 0)
    {
        wowSlowPhase = frac(wowSlowPhase + slowStep);
        wowFastPhase = frac(wowFastPhase + fastStep);
    }

    const float u = (white + previousWhite) * 4.65661287e-10f;
    lowPass5 = (u - m5 * lowPass5) * g5;
    lowPass25 = (u - m25 * lowPass25) * g25;
    wowNoise = (lowPass25 - lowPass5) * 0.0875f;

    const float modulation = wowNoise + sineAt(wowSlowPhase) + 0.08f * sineAt(wowFastPhase);
    const float d = (modulation * (0.01f * wowFlutter) * wowDepth + centreSeconds) * fs;
    const float shortest = float(shortestDelay);
    const float atLeastShortest = d > shortest ? d : shortest; // also when d is not a number
    wowDelay = atLeastShortest < longestWowDelay ? atLeastShortest : longestWowDelay;
}

MVT_DEFINE_FOR_EACH_SET(void, WowFlutter::prepareSample, prepareSampleAs,
                        (float wowFlutter, float wowDepthTarget, float white, float previousWhite, int pastFirstSample),
                        (wowFlutter, wowDepthTarget, white, previousWhite, pastFirstSample))
