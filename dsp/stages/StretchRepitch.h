#pragma once

#include <cmath>

#include "../ControlValues.h"
#include "../ControlsSeen.h"
#include "../SameBits.h"
#include "../SampleContext.h"
#include "../blocks/CircularStore.h"
#include "stretch/GrainClock.h"
#include "stretch/GrainGeometry.h"
#include "stretch/GrainTaps.h"
#include "stretch/MelodicFade.h"
#include "stretch/RepitchShifter.h"
#include "stretch/StretchLatch.h"
#include "stretch/StretchMixer.h"

// Granular stretch over the recent past (stretchBuffer) followed by the
// two-tap repitch (repitchBuffer). Takes converterOut, gives repitchOut.
struct StretchRepitch
{
    void setRate(float fs) noexcept; // also zero-fills the two stores' used lengths
    void clear() noexcept;           // running state only; the stores are kept
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float converterOut, const SampleContext& context) noexcept;

    // A pass of n samples whose smoothed controls are all `settled`, while
    // nothing is engaged: the stores and counters move on as step() would
    // move them, and repitchOut is converterOut, left in `signal`. Returns
    // false, having done nothing, unless every sample passes unchanged with
    // no grain boundary or position wrap in the pass.
    bool processIdle(int n, float* signal, const SmoothedControls& settled, const SampleClock* clocks) noexcept;

    // Constants.
    float fs = 1.0f;
    int storeLength = 1;        // trunc(10 fs): modulus of stretchBuffer
    int repitchStoreLength = 1; // trunc(2 fs): modulus of repitchBuffer
    float grainScale = 0.0f;     // 0.001 fs: Grain Size in ms to samples
    int melodicMinimumGrain = 0; // trunc(0.08 fs)
    int rearmPeriod = 0;         // trunc(0.25 fs): the read offset is held this long after a clear
    float jump = 0.0f;           // 5 fs: how far the read offset wraps

    // Per-block values.
    bool melodicMode = false;
    bool syncOn = false;
    bool stretchLatchOn = false;
    bool stretchLatchOff = true;
    float stretchOn = 0.0f;
    float fadeCoefficient = 0.0f;
    ControlsSeen designedFor;

    // Running state.
    int stretchWrite = 0;
    int repitchWrite = 0;
    StretchLatch latch;
    GrainClock grains;
    StretchMixer mixer;
    RepitchShifter repitch;
    GrainTapPlaces tapPlaces;

    // The last sample's grain shape and intermediate signals, kept for tests
    // (grainOut as of the last sample the grains were heard).
    GrainGeometry geometry;
    bool geometryValid = false; // geometry is shapeGrain of the two below
    float shapedGrainSize = 0.0f;
    float shapedStretch = 0.0f;
    float grainOut = 0.0f;
    float stretchOut = 0.0f;

    static constexpr int stretchCapacity = 1920000; // 10 s at 192 kHz
    static constexpr int repitchCapacity = 384000;  // 2 s at 192 kHz

    // Writes since a value that may not be bounded (NaN, Inf, or so large
    // that an interpolation's difference overflows) went into a store. Each
    // sample writes converterOut, then stretchOut, so storeLength samples
    // later (twice as many writes) every position has been rewritten.
    static constexpr float boundedMagnitude = 1.0e18f;
    static constexpr int unboundedClean = 2 * stretchCapacity;
    int unboundedAge = unboundedClean;

    void noteWritten(float value) noexcept
    {
        if (!(std::fabs(value) <= boundedMagnitude))
            unboundedAge = 0;
        else if (unboundedAge < unboundedClean)
            ++unboundedAge;
    }

    // A sample an idle pass takes as it is: bounded, and not -0.
    static bool passesIdle(float value) noexcept
    {
        return std::fabs(value) <= boundedMagnitude && !(value == 0.0f && std::signbit(value));
    }

    // A settled smoother repeats its value exactly: the shape is then the same.
    bool shapeMadeFor(const SmoothedControls& smoothed) const noexcept
    {
        return geometryValid && sameBits(smoothed.grainSize, shapedGrainSize) && sameBits(smoothed.stretch, shapedStretch);
    }

    bool passesUnchanged(float value) const noexcept
    {
        return unboundedAge >= 2 * storeLength && !(value == 0.0f && std::signbit(value));
    }

    CircularStore<stretchCapacity> stretchBuffer;
    CircularStore<repitchCapacity> repitchBuffer;
    MelodicFade melodicFade; // derived values only: kept across clear()
};
