#pragma once

#include "../ControlValues.h"
#include "../SampleContext.h"
#include "../blocks/CircularStore.h"
#include "stretch/GrainClock.h"
#include "stretch/GrainGeometry.h"
#include "stretch/RepitchShifter.h"
#include "stretch/StretchLatch.h"
#include "stretch/StretchMixer.h"

// Granular stretch over the recent past (stretchBuffer) followed by the
// two-tap repitch (repitchBuffer). Takes converterOut, gives repitchOut.
struct StretchRepitch
{
    void setRate(float fs) noexcept; // also zero-fills the two stores
    void clear() noexcept;           // running state only; the stores are kept
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float converterOut, const SampleContext& context) noexcept;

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

    // Running state.
    int stretchWrite = 0;
    int repitchWrite = 0;
    StretchLatch latch;
    GrainClock grains;
    StretchMixer mixer;
    RepitchShifter repitch;

    // The last sample's grain shape and intermediate signals, kept for tests.
    GrainGeometry geometry;
    float grainOut = 0.0f;
    float stretchOut = 0.0f;

    CircularStore<1920000> stretchBuffer; // 10 s at 192 kHz
    CircularStore<384000> repitchBuffer;  // 2 s at 192 kHz
};
