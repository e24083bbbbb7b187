#pragma once

#include <cstdint>

#include "../../InstructionSet.h"
#include "../../blocks/ControlSmoother.h"
#include "TapeRings.h"

// The wow and flutter delay: two sine LFOs (0.6 Hz and 2.37 Hz) and a
// band of noise (about 5 to 25 Hz) move the read point of the wow ring
// around fs/32 samples, scaled by Wow Flutter and the tape speed's depth.
struct WowFlutter
{
    static constexpr float centreSeconds = 0.03125f; // 1/32 s
    // The delay never goes below this many samples: the read's two taps lie
    // behind the newest entry, and the voicing may write that entry late
    // (see TapePath).
    static constexpr int shortestDelay = 2;

    void setRate(float fs) noexcept;
    void clear() noexcept;

    // Control side: the delay of this sample. white and previousWhite are
    // the noise generator's states of this and the previous sample.
    template <InstructionSet set = InstructionSet::baseline>
    void prepareSample(float wowFlutter, float wowDepthTarget, float white, float previousWhite,
                       int pastFirstSample) noexcept;

    // Reads the ring at wowDelay; this sample's entry is already written.
    // Here, so that it is built into its caller's instruction set.
    float read(const WowRing& wowRing, std::uint32_t ringIndex) const noexcept
    {
        // wowDelay lies in 2 .. maxWowDelay: truncation is the floor, and
        // both taps are inside the ring.
        const int n = int(wowDelay);
        const float f = wowDelay - float(n);
        const float near = wowRing.read(ringIndex, n);
        const float far = wowRing.read(ringIndex, n + 1);
        return (1.0f - f) * near + f * far;
    }

    // Constants.
    float fs = 1.0f;
    float slowStep = 0.0f; // 0.6 / fs
    float fastStep = 0.0f; // 2.37 / fs
    float depthSmoothing = 0.0f; // exp(-6.6666665 / fs): 0.15 s
    float g5 = 0.0f, m5 = 0.0f;   // 5 Hz noise low-pass
    float g25 = 0.0f, m25 = 0.0f; // 25 Hz noise low-pass
    int maxWowDelay = 2;
    float longestWowDelay = 2.0f; // maxWowDelay as a float

    // Per sample.
    float wowDepth = 0.0f;
    float wowNoise = 0.0f;
    float wowDelay = 2.0f;

    // Running state.
    ControlSmoother depthStages[2];
    float wowSlowPhase = 0.0f;
    float wowFastPhase = 0.0f;
    float lowPass5 = 0.0f;
    float lowPass25 = 0.0f;

private:
    template <InstructionSet set>
    void prepareSampleAs(float wowFlutter, float wowDepthTarget, float white, float previousWhite,
                         int pastFirstSample) noexcept;
};

MVT_DECLARE_FOR_EACH_SET(void, WowFlutter::prepareSample,
                         (float wowFlutter, float wowDepthTarget, float white, float previousWhite,
                          int pastFirstSample))
