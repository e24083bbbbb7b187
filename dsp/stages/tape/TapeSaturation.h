#pragma once

#include <cmath>
#include <cstdint>

#include "../../InstructionSet.h"
#include "../../SameBits.h"
#include "../../blocks/ControlSmoother.h"
#include "../../blocks/DcBlocker.h"
#include "JilesAtherton.h"
#include "TapeRings.h"

// Tape saturation: the input upsampled by two drives the hysteresis model
// (two solver sub-steps per sample), the magnetisation is scaled back to
// signal level, decimated and DC-blocked into hysteresisOut, 20 samples
// behind the input.
struct TapeSaturation
{
    void setRate(float fs) noexcept;
    void clear() noexcept;

    // Control side. tapeDrive and tapeBias are the smoothed controls;
    // speedFactor is the active variant's, already taken for this sample.
    void prepareSample(float tapeDrive, float tapeBias, float speedFactor, int pastFirstSample) noexcept
    {
        if (!controlsSettled(tapeDrive, tapeBias, speedFactor))
            makeControlValues(tapeDrive, tapeBias, speedFactor, pastFirstSample);
    }

    // Signal side: the ring holds this sample's entry, which is not used yet.
    float process(const TapeInputRing& tapeInputRing, std::uint32_t ringIndex, int samplesSinceClear) noexcept;

    // The same in four calls, the predictor and the corrector of each solver
    // sub-step. The solver is one long chain of dependent operations: work
    // placed between the calls runs in its shadow.
    template <InstructionSet set = InstructionSet::baseline>
    void predictHalfSample(const TapeInputRing& tapeInputRing, std::uint32_t ringIndex) noexcept;
    template <InstructionSet set = InstructionSet::baseline>
    void correctHalfSample() noexcept;
    template <InstructionSet set = InstructionSet::baseline>
    void predictWholeSample() noexcept;
    template <InstructionSet set = InstructionSet::baseline>
    float correctWholeSample(std::uint32_t ringIndex, int samplesSinceClear) noexcept;

    // Constants.
    float speedSmoothing = 0.0f; // exp(-100 / fs): 10 ms
    DcBlockerTerms dcTerms {};   // t = 2 pi 5 Hz / fs

    // Control values of the current sample.
    float driveFactor = 1.0f;
    float pinningFactor = 1.0f;
    float biasOffset = 0.0f;
    float smoothedSpeed = 0.0f;
    float totalDrive = 0.0f;
    // The products of them the solver uses, formed once with them.
    float pinningTerm = 0.0f;
    float speedFieldScale = 0.0f; // smoothedSpeed * fieldScale
    float wholeFieldScale = 0.0f; // totalDrive * fieldScale
    float outputGain = 0.0f;

    // Between the two sub-steps.
    float halfField = 0.0f;
    float wholeField = 0.0f;
    float signalStep = 0.0f; // half-sample minus whole-sample input
    float halfMagnetisation = 0.0f;
    JilesAtherton::HeunPrediction prediction {};

    // Running state.
    float magnetisation = 0.0f;
    float fieldStrength = 0.0f;
    ControlSmoother speedSmoother;
    HalfBandRing halfBandRings[2]; // half-sample points, whole samples
    DcBlocker dcBlocker; // its input is the decimator's output, its output hysteresisOut

private:
    // The steps' one source each (see InstructionSet.h).
    template <InstructionSet set>
    void predictHalfSampleAs(const TapeInputRing& tapeInputRing, std::uint32_t ringIndex) noexcept;
    template <InstructionSet set>
    void correctHalfSampleAs() noexcept;
    template <InstructionSet set>
    void predictWholeSampleAs() noexcept;
    template <InstructionSet set>
    float correctWholeSampleAs(std::uint32_t ringIndex, int samplesSinceClear) noexcept;

    // pow() is the costliest control-side call and the bias rarely moves.
    float pinningBias = 0.5f;
    float pinningValue = 1.0f;

    // The controls the values above were made from. With the same bits and
    // the speed smoother arrived, a sample leaves every one as it is: a
    // smoother whose residual is +0 and whose control has its bits and is
    // finite steps to itself and gives the control.
    bool controlsSettled(float tapeDrive, float tapeBias, float speedFactor) const noexcept
    {
        return valuesMade && sameBits(tapeDrive, madeFromDrive) && sameBits(tapeBias, madeFromBias)
               && sameBits(speedFactor, speedSmoother.previousValue) && sameBits(speedSmoother.residual, 0.0f)
               && std::isfinite(speedFactor);
    }
    void makeControlValues(float tapeDrive, float tapeBias, float speedFactor, int pastFirstSample) noexcept;
    bool valuesMade = false;
    float madeFromDrive = 0.0f;
    float madeFromBias = 0.0f;
};

MVT_DECLARE_FOR_EACH_SET(void, TapeSaturation::predictHalfSample,
                         (const TapeInputRing& tapeInputRing, std::uint32_t ringIndex))
MVT_DECLARE_FOR_EACH_SET(void, TapeSaturation::correctHalfSample, ())
MVT_DECLARE_FOR_EACH_SET(void, TapeSaturation::predictWholeSample, ())
MVT_DECLARE_FOR_EACH_SET(float, TapeSaturation::correctWholeSample, (std::uint32_t ringIndex, int samplesSinceClear))
