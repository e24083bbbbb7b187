/*
 * Runs the Jiles-Atherton hysteresis model at twice the sample rate on the tape input ring.
 * makeControlValues turns the smoothed controls into the products the solver reads, and process
 * calls four Heun steps in order. The half step ends on the interpolated midpoint and leaves
 * halfField, signalStep and halfMagnetisation for the whole step, which ends on the delayed whole
 * sample. Both magnetisations are scaled, stored in the half-band rings, decimated and DC-blocked.
 */
#include "TapeSaturation.h"

#include <cmath>

#include "../../Angles.h"
#include "HalfBand.h"
#include "JilesAtherton.h"

namespace
{
constexpr float fieldScale = 2100.0f;
constexpr float halfFieldScale = 0.5f * fieldScale;
constexpr float outputScale = float(188.0 / JilesAtherton::Physical::Ms);
constexpr float driveCompensation = 0.026f;
constexpr double dcCorner = 5.0; // Hz
constexpr int gatedSamples = 96; // hides the start-up of filters and model
// Fused multiply-adds only where the processor has them: elsewhere each is
// a library call. Either form gives the library tanh's float.
constexpr TanhTaylor::Arithmetic arithmeticOf(InstructionSet set)
{
    return set == InstructionSet::fma ? TanhTaylor::Arithmetic::fused : TanhTaylor::Arithmetic::separate;
}
} // namespace

void TapeSaturation::setRate(float fs) noexcept
{
    // At 48 kHz this is exp(-0.00208), about 0.99792.
    speedSmoothing = std::exp(-100.0f / fs);
    // At 48 kHz this is 31.416 / 48000, about 0.000654.
    const float t = float(2.0 * Angles::piDouble * dcCorner) / fs;
    dcTerms = dcBlockerTerms(t);
}

void TapeSaturation::clear() noexcept
{
    // With valuesMade false, the next prepareSample rebuilds the control values; the pow cache
    // stays, as it depends on the bias alone.
    driveFactor = 1.0f;
    pinningFactor = 1.0f;
    biasOffset = 0.0f;
    smoothedSpeed = 0.0f;
    totalDrive = 0.0f;
    valuesMade = false;
    magnetisation = 0.0f;
    fieldStrength = 0.0f;
    speedSmoother = {};
    halfBandRings[0].clear();
    halfBandRings[1].clear();
    dcBlocker = {};
}

void TapeSaturation::makeControlValues(float tapeDrive, float tapeBias, float speedFactor, int pastFirstSample) noexcept
{
    valuesMade = true;
    madeFromDrive = tapeDrive;
    madeFromBias = tapeBias;

    // This is 1 at drive 0, 5.75 at 0.5 and 20 at 1.
    driveFactor = 1.0f + 19.0f * (tapeDrive * tapeDrive);
    // pow runs only when the bias value changes, and a NaN bias always compares unequal;
    // pinningValue is 0.4 at bias 0, 1 at 0.5 and 2.5 at 1.
    if (!(tapeBias == pinningBias))
    {
        pinningBias = tapeBias;
        pinningValue = std::pow(2.5f, 2.0f * (tapeBias - 0.5f));
    }
    pinningFactor = pinningValue;
    // The offset is +0.25 at bias 0, 0 at 0.5 and -0.25 at 1, and is added to both input samples.
    biasOffset = 0.5f * (0.5f - tapeBias);
    smoothedSpeed = speedSmoother.step(speedFactor, pastFirstSample, speedSmoothing);
    totalDrive = driveFactor * smoothedSpeed;

    const float d = totalDrive;
    pinningTerm = JilesAtherton::pinning * pinningFactor;
    speedFieldScale = smoothedSpeed * fieldScale;
    wholeFieldScale = d * fieldScale;
    // Divides the drive back out with a slight extra cut: d 1 gives outputScale / 1.026, d 20
    // gives outputScale / 30.4.
    outputGain = outputScale / (d * (1.0f + driveCompensation * d));
}

// The solver's steps are scalar arithmetic on values used several times
// over: AVX's three-operand forms drop register copies, and with FMA the
// fused tanh polynomial shortens the chain of dependent operations they are.
template <InstructionSet set>
MVT_ALWAYS_INLINE inline void TapeSaturation::predictHalfSampleAs(const TapeInputRing& tapeInputRing,
                                                                  std::uint32_t ringIndex) noexcept
{
    const float halfSample = HalfBand::interpolate(tapeInputRing, ringIndex) + biasOffset;
    const float wholeSample = tapeInputRing.read(ringIndex, HalfBand::interpolatorDelay) + biasOffset;
    // Both fields equal the input times totalDrive times fieldScale in exact arithmetic, with the
    // factors multiplied in different orders.
    halfField = speedFieldScale * halfSample * driveFactor;
    wholeField = wholeFieldScale * wholeSample;
    signalStep = halfSample - wholeSample;

    const float fieldStep = halfField - fieldStrength;
    const float halfStep = fieldStep * 0.5f;
    prediction = JilesAtherton::heunPredict<arithmeticOf(set)>(magnetisation, fieldStrength, fieldStep, halfStep,
                                                               pinningTerm);
}

MVT_DEFINE_FOR_EACH_SET(void, TapeSaturation::predictHalfSample, predictHalfSampleAs,
                        (const TapeInputRing& tapeInputRing, std::uint32_t ringIndex), (tapeInputRing, ringIndex))

template <InstructionSet set>
MVT_ALWAYS_INLINE inline void TapeSaturation::correctHalfSampleAs() noexcept
{
    halfMagnetisation = JilesAtherton::heunCorrect<arithmeticOf(set)>(prediction, halfField, pinningTerm);
}

MVT_DEFINE_FOR_EACH_SET(void, TapeSaturation::correctHalfSample, correctHalfSampleAs, (), ())

template <InstructionSet set>
MVT_ALWAYS_INLINE inline void TapeSaturation::predictWholeSampleAs() noexcept
{
    const float d = totalDrive;
    // The step from halfField to wholeField, rebuilt from signalStep: -fieldScale times d times
    // (half - whole) equals wholeField - halfField in exact arithmetic.
    const float fieldStep = -(fieldScale * (d * signalStep));
    const float halfStep = -(halfFieldScale * (d * signalStep));
    prediction = JilesAtherton::heunPredict<arithmeticOf(set)>(halfMagnetisation, halfField, fieldStep, halfStep,
                                                               pinningTerm);
}

MVT_DEFINE_FOR_EACH_SET(void, TapeSaturation::predictWholeSample, predictWholeSampleAs, (), ())

template <InstructionSet set>
MVT_ALWAYS_INLINE inline float TapeSaturation::correctWholeSampleAs(std::uint32_t ringIndex,
                                                                    int samplesSinceClear) noexcept
{
    using JilesAtherton::bounded;
    // These two are where the next sample's half step starts.
    magnetisation = bounded(JilesAtherton::heunCorrect<arithmeticOf(set)>(prediction, wholeField, pinningTerm));
    fieldStrength = wholeField;

    const float newestHalf = bounded(halfMagnetisation) * outputGain;
    const float newestWhole = magnetisation * outputGain;
    halfBandRings[0].write(ringIndex, newestHalf);
    halfBandRings[1].write(ringIndex, newestWhole);

    const float decimated = HalfBand::decimate(halfBandRings[0], halfBandRings[1], ringIndex, newestHalf, newestWhole);
    // The gate is 0 for samplesSinceClear 0 to 95 and 1 from 96 on.
    const float gate = samplesSinceClear > gatedSamples - 1 ? 1.0f : 0.0f;
    return dcBlocker.process(decimated, dcTerms, gate);
}

MVT_DEFINE_FOR_EACH_SET(float, TapeSaturation::correctWholeSample, correctWholeSampleAs,
                        (std::uint32_t ringIndex, int samplesSinceClear), (ringIndex, samplesSinceClear))

float TapeSaturation::process(const TapeInputRing& tapeInputRing, std::uint32_t ringIndex, int samplesSinceClear) noexcept
{
    // Each step reads what the one before it left in prediction, halfField, signalStep or
    // halfMagnetisation.
    predictHalfSample(tapeInputRing, ringIndex);
    correctHalfSample();
    predictWholeSample();
    return correctWholeSample(ringIndex, samplesSinceClear);
}
