#pragma once

#include <type_traits>

#include "../../InstructionSet.h"
#include "../../blocks/BilinearSection.h"
#include "../../blocks/DcBlocker.h"
#include "../../blocks/MatchedOnePole.h"
#include "../../blocks/MatchedPolePair.h"
#include "../../blocks/SixPoleElliptic.h"
#include "BandLimitedHold.h"
#include "ConverterRates.h"
#include "DeviceTable.h"
#include "S1000Filters.h"

// Every anti-alias chain runs on driveOut and every reconstruction chain on
// holdOut, each on its own state, on every sample whatever the device, so a
// device change picks up a chain that is already warm. Chains that run side
// by side share lanes: lane stage k holds the k-th section of up to four
// chains (see the lane names), and the sections that have no partner run
// alone. Each lane computes exactly what the section alone would; sharing
// takes about 40 % off the instructions of a sample.

// Anti-alias lanes.
namespace AntiAliasLane
{
// Stages 0 to 2: section k of
constexpr int fixedElliptic = 0;   // the fixed elliptic low-pass
constexpr int deviceElliptic = 1;  // the first device elliptic low-pass
constexpr int s1000Elliptic = 2;   // the S1000 elliptic low-pass (sections 0 to 2)
constexpr int s1000LowRate = 3;    // the S1000 22.05k cascade's two leading sections (stages 0 and 1)
// Stage 3:
constexpr int secondDeviceElliptic = 0; // the second device elliptic low-pass, section 0
constexpr int s1000EllipticLast = 1;    // the S1000 elliptic low-pass, section 3
constexpr int s1000LowRateLast = 2;     // the 22.05k cascade's last section
} // namespace AntiAliasLane

// Reconstruction lanes.
namespace ReconstructionLane
{
// Stages 0 to 2: section k of
constexpr int deviceElliptic = 0;   // the device elliptic low-pass
constexpr int halfRateElliptic = 1; // the half-rate elliptic low-pass
constexpr int s1000Voicing = 2;     // the S1000 voicing's peak and dip (stages 0, 1), then its elliptic (stage 2)
constexpr int s1000LowRate = 3;     // the 22.05k cascade's two leading sections (stages 0 and 1)
// Stage 3:
constexpr int s1000VoicingElliptic = 0; // the voicing's elliptic, section 1
constexpr int s1000LowRateLast = 1;     // the 22.05k cascade's last section
} // namespace ReconstructionLane

// The block's device settings and the coefficients of the filters that
// follow the controls; computed once per block.
struct ConverterBlock
{
    DeviceSettings device {};
    HoldSettings hold {};
    SixPoleEllipticCoefficients deviceElliptic {};
    SixPoleEllipticCoefficients halfRateElliptic {};
    PolePairCoefficients polePairs[2] {};
    MatchedDesign::OnePoleCoefficients amigaLowpass {};
    PrewarpedHighpassTerms amigaHighpass {};

    BilinearSectionLaneCoefficients antiAliasStages[4];
    BilinearSectionLaneCoefficients reconstructionStages[4];

    static ConverterBlock forControls(const ControlValues& controls, const ConverterRates& rates) noexcept;
};

// Call run(path) with the device's path as a compile-time constant, so that
// a pass chooses it once rather than on every sample.
template <typename Run>
inline MVT_ALWAYS_INLINE void withPath(AntiAliasPath path, Run&& run) noexcept
{
    using P = AntiAliasPath;
    switch (path)
    {
    case P::unfiltered: run(std::integral_constant<P, P::unfiltered> {}); return;
    case P::s1000Elliptic: run(std::integral_constant<P, P::s1000Elliptic> {}); return;
    case P::s1000LowRate: run(std::integral_constant<P, P::s1000LowRate> {}); return;
    case P::polePairs: run(std::integral_constant<P, P::polePairs> {}); return;
    case P::deviceElliptic: run(std::integral_constant<P, P::deviceElliptic> {}); return;
    case P::fixedElliptic: break;
    }
    run(std::integral_constant<P, P::fixedElliptic> {});
}

template <typename Run>
inline MVT_ALWAYS_INLINE void withPath(ReconstructionPath path, Run&& run) noexcept
{
    using P = ReconstructionPath;
    switch (path)
    {
    case P::cleanDelay: run(std::integral_constant<P, P::cleanDelay> {}); return;
    case P::s1000Voicing: run(std::integral_constant<P, P::s1000Voicing> {}); return;
    case P::s1000LowRate: run(std::integral_constant<P, P::s1000LowRate> {}); return;
    case P::halfRateElliptic: run(std::integral_constant<P, P::halfRateElliptic> {}); return;
    case P::deviceElliptic: run(std::integral_constant<P, P::deviceElliptic> {}); return;
    case P::heldValue: break;
    }
    run(std::integral_constant<P, P::heldValue> {});
}

struct AntiAliasFilters
{
    BilinearSectionLanes stages[4];
    FirstOrderLowpass s1000LowRatePole; // the 22.05k cascade's first-order section
    BilinearSection secondDeviceElliptic[2]; // sections 1 and 2 of the second device elliptic
    MatchedPolePair polePairs[2];            // after the fixed elliptic

    // The device's path is a template argument so that a pass picks it once:
    // every chain runs whichever it is.
    template <AntiAliasPath path>
    float process(float driveOut, const ConverterBlock& block, const ConverterRates& rates) noexcept
    {
        namespace L = AntiAliasLane;
        const FourLanes first = stages[0].process(FourLanes::all(driveOut), block.antiAliasStages[0]);
        const FourLanes second = stages[1].process(first, block.antiAliasStages[1]);
        const FourLanes third = stages[2].process(second, block.antiAliasStages[2]);
        const float poleOut = s1000LowRatePole.process(second.get<L::s1000LowRate>(), rates.s1000.lowRatePole);
        const FourLanes fourth = stages[3].process(
            FourLanes::of(third.get<L::deviceElliptic>(), third.get<L::s1000Elliptic>(), poleOut, 0.0f),
            block.antiAliasStages[3]);

        const float fixedOut = third.get<L::fixedElliptic>();
        const float polePairOut
            = polePairs[1].process(polePairs[0].process(fixedOut, block.polePairs[0]), block.polePairs[1]);
        const float deviceEllipticOut = secondDeviceElliptic[1].process(
            secondDeviceElliptic[0].process(fourth.get<L::secondDeviceElliptic>(), block.deviceElliptic.section[1]),
            block.deviceElliptic.section[2]);

        if constexpr (path == AntiAliasPath::unfiltered)
            return driveOut;
        else if constexpr (path == AntiAliasPath::s1000Elliptic)
            return fourth.get<L::s1000EllipticLast>();
        else if constexpr (path == AntiAliasPath::s1000LowRate)
            return fourth.get<L::s1000LowRateLast>();
        else if constexpr (path == AntiAliasPath::polePairs)
            return polePairOut;
        else if constexpr (path == AntiAliasPath::deviceElliptic)
            return deviceEllipticOut;
        else
            return fixedOut;
    }
};

struct ReconstructionFilters
{
    BilinearSectionLanes stages[4];
    FirstOrderLowpass s1000LowRatePole;
    BilinearSection s1000VoicingEllipticLast; // the voicing's elliptic, section 2

    // cleanDelay's output is not the hold's: the caller reads the input ring.
    template <ReconstructionPath path>
    float process(float holdOut, const ConverterBlock& block, const ConverterRates& rates) noexcept
    {
        namespace L = ReconstructionLane;
        const FourLanes first = stages[0].process(FourLanes::all(holdOut), block.reconstructionStages[0]);
        const FourLanes second = stages[1].process(first, block.reconstructionStages[1]);
        const FourLanes third = stages[2].process(second, block.reconstructionStages[2]);
        const float poleOut = s1000LowRatePole.process(second.get<L::s1000LowRate>(), rates.s1000.lowRatePole);
        const FourLanes fourth = stages[3].process(FourLanes::of(third.get<L::s1000Voicing>(), poleOut, 0.0f, 0.0f),
                                                   block.reconstructionStages[3]);
        const float voicingOut = s1000VoicingEllipticLast.process(fourth.get<L::s1000VoicingElliptic>(),
                                                                  rates.fixedElliptic.section[2]);

        if constexpr (path == ReconstructionPath::s1000Voicing)
            return voicingOut;
        else if constexpr (path == ReconstructionPath::s1000LowRate)
            return fourth.get<L::s1000LowRateLast>();
        else if constexpr (path == ReconstructionPath::halfRateElliptic)
            return third.get<L::halfRateElliptic>();
        else if constexpr (path == ReconstructionPath::deviceElliptic)
            return third.get<L::deviceElliptic>();
        else
            return holdOut;
    }
};

// What the Amiga's output filters read from the block and the rate, copied
// out once per pass so that the samples' stores cannot alias it.
struct AmigaOutputTerms
{
    MatchedDesign::OnePoleCoefficients lowpass;
    PrewarpedHighpassTerms highpass;
    PolePairCoefficients led;
    bool amigaFilters;
    bool ledFilter;

    AmigaOutputTerms(const ConverterBlock& block, const ConverterRates& rates) noexcept
        : lowpass(block.amigaLowpass), highpass(block.amigaHighpass), led(rates.led),
          amigaFilters(block.device.amigaFilters), ledFilter(block.device.ledFilter)
    {
    }
};

// The Amiga's output filters on reconOut: low-pass and high-pass for the
// Amiga devices, and the LED filter on top for Amiga+LED.
struct AmigaOutputFilters
{
    MatchedOnePole lowpass;
    DcBlocker highpass;
    MatchedPolePair led;

    float process(float reconOut, const AmigaOutputTerms& t) noexcept
    {
        const float u = lowpass.process(reconOut, t.lowpass);
        const float h = highpass.process(u, t.highpass);
        const float e = t.amigaFilters ? h : reconOut;
        const float ledOut = led.processDelayed(e, t.led);
        return t.ledFilter ? ledOut : e;
    }
};
