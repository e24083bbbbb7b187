#pragma once

#include "../../blocks/MatchedPolePair.h"
#include "../../blocks/SixPoleElliptic.h"
#include "AmigaFilters.h"
#include "ConverterRates.h"
#include "DeviceTable.h"
#include "BandLimitedHold.h"
#include "S1000Filters.h"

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
    AmigaHighpassCoefficients amigaHighpass {};

    static ConverterBlock forControls(const ControlValues& controls, const ConverterRates& rates) noexcept;
};

// Every anti-alias chain, each on its own state. All of them run on every
// sample whatever the device, so a device change picks up a chain that is
// already warm.
struct AntiAliasFilters
{
    SixPoleEllipticLowpass fixedElliptic;
    MatchedPolePair polePairs[2];             // after the fixed elliptic
    SixPoleEllipticLowpass deviceElliptic[2]; // in series
    S1000EllipticLowpass s1000Elliptic;
    S1000LowRateCascade s1000LowRate;

    float process(float driveOut, const ConverterBlock& block, const ConverterRates& rates) noexcept
    {
        const float fixedOut = fixedElliptic.process(driveOut, rates.fixedElliptic);
        const float polePairOut
            = polePairs[1].process(polePairs[0].process(fixedOut, block.polePairs[0]), block.polePairs[1]);
        const float deviceEllipticOut = deviceElliptic[1].process(
            deviceElliptic[0].process(driveOut, block.deviceElliptic), block.deviceElliptic);
        const float s1000EllipticOut = s1000Elliptic.process(driveOut, rates.s1000);
        const float s1000LowRateOut = s1000LowRate.process(driveOut, rates.s1000);

        switch (block.device.antiAlias)
        {
        case AntiAliasPath::unfiltered: return driveOut;
        case AntiAliasPath::s1000Elliptic: return s1000EllipticOut;
        case AntiAliasPath::s1000LowRate: return s1000LowRateOut;
        case AntiAliasPath::polePairs: return polePairOut;
        case AntiAliasPath::deviceElliptic: return deviceEllipticOut;
        case AntiAliasPath::fixedElliptic: break;
        }
        return fixedOut;
    }
};

// Every reconstruction chain on holdOut, each on its own state; the Clean
// path (the input ring) is chosen by the converter itself.
struct ReconstructionFilters
{
    SixPoleEllipticLowpass deviceElliptic;
    SixPoleEllipticLowpass halfRateElliptic;
    S1000Voicing s1000Voicing;
    SixPoleEllipticLowpass s1000VoicingElliptic; // after the voicing, at min(0.45 fs, 20000)
    S1000LowRateCascade s1000LowRate;

    float process(float holdOut, const ConverterBlock& block, const ConverterRates& rates) noexcept
    {
        const float deviceEllipticOut = deviceElliptic.process(holdOut, block.deviceElliptic);
        const float halfRateOut = halfRateElliptic.process(holdOut, block.halfRateElliptic);
        const float voicingOut
            = s1000VoicingElliptic.process(s1000Voicing.process(holdOut, rates.s1000), rates.fixedElliptic);
        const float s1000LowRateOut = s1000LowRate.process(holdOut, rates.s1000);

        switch (block.device.reconstruction)
        {
        case ReconstructionPath::s1000Voicing: return voicingOut;
        case ReconstructionPath::s1000LowRate: return s1000LowRateOut;
        case ReconstructionPath::halfRateElliptic: return halfRateOut;
        case ReconstructionPath::deviceElliptic: return deviceEllipticOut;
        case ReconstructionPath::cleanDelay:
        case ReconstructionPath::heldValue: break;
        }
        return holdOut;
    }
};

// The Amiga's output filters on reconOut: low-pass and high-pass for the
// Amiga devices, and the LED filter on top for Amiga+LED.
struct AmigaOutputFilters
{
    MatchedOnePole lowpass;
    AmigaHighpass highpass;
    MatchedPolePair led;

    float process(float reconOut, const ConverterBlock& block, const ConverterRates& rates) noexcept
    {
        const float u = lowpass.process(reconOut, block.amigaLowpass);
        const float h = highpass.process(u, block.amigaHighpass);
        const float e = block.device.amigaFilters ? h : reconOut;
        const float ledOut = led.processDelayed(e, rates.led);
        return block.device.ledFilter ? ledOut : e;
    }
};
