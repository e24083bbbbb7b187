#include "TapeSaturation.h"

#include <cmath>

#include "HalfBand.h"
#include "JilesAtherton.h"

namespace
{
constexpr float fieldScale = 2100.0f;
constexpr float outputScale = 0.00053714286f; // 188 / Ms
constexpr float driveCompensation = 0.026f;
constexpr int gatedSamples = 96; // hides the start-up of filters and model
} // namespace

void TapeSaturation::setRate(float fs) noexcept
{
    speedSmoothing = std::exp(-100.0f / fs);
    const float t = 31.415926f / fs;
    dcFeedback = 1.0f - t;
    dcGain = 1.0f / (t + 1.0f);
}

void TapeSaturation::clear() noexcept
{
    driveFactor = 1.0f;
    pinningFactor = 1.0f;
    biasOffset = 0.0f;
    smoothedSpeed = 0.0f;
    totalDrive = 0.0f;
    magnetisation = 0.0f;
    fieldStrength = 0.0f;
    speedSmoother = {};
    halfBandRings[0].clear();
    halfBandRings[1].clear();
    previousDecimated = 0.0f;
    hysteresisOut = 0.0f;
}

void TapeSaturation::prepareSample(float tapeDrive, float tapeBias, float speedFactor, int pastFirstSample) noexcept
{
    driveFactor = 1.0f + 19.0f * (tapeDrive * tapeDrive);
    if (!(tapeBias == pinningBias))
    {
        pinningBias = tapeBias;
        pinningValue = std::pow(2.5f, 2.0f * (tapeBias - 0.5f));
    }
    pinningFactor = pinningValue;
    biasOffset = 0.5f * (0.5f - tapeBias);
    smoothedSpeed = speedSmoother.step(speedFactor, pastFirstSample, speedSmoothing);
    totalDrive = driveFactor * smoothedSpeed;
}

float TapeSaturation::process(const TapeInputRing& tapeInputRing, std::uint32_t ringIndex, int samplesSinceClear) noexcept
{
    using namespace JilesAtherton;

    const float halfSample = HalfBand::interpolate(tapeInputRing, ringIndex) + biasOffset;
    const float wholeSample = tapeInputRing.read(ringIndex, HalfBand::interpolatorDelay) + biasOffset;
    const float d = totalDrive;
    const float pinningTerm = pinning * pinningFactor;

    const float halfField = smoothedSpeed * fieldScale * halfSample * driveFactor;
    const float wholeField = d * fieldScale * wholeSample;

    const float halfMagnetisation = heunStep(magnetisation, fieldStrength, halfField, pinningTerm);
    const float difference = halfSample - wholeSample;
    const float wholeMagnetisation = heunStep(halfMagnetisation, halfField, wholeField, -(fieldScale * (d * difference)),
                                              -(1050.0f * (d * difference)), pinningTerm);

    magnetisation = bounded(wholeMagnetisation);
    fieldStrength = wholeField;

    const float gain = outputScale / (d * (1.0f + driveCompensation * d));
    halfBandRings[0].write(ringIndex, bounded(halfMagnetisation) * gain);
    halfBandRings[1].write(ringIndex, magnetisation * gain);

    const float decimated = HalfBand::decimate(halfBandRings[0], halfBandRings[1], ringIndex);
    const float gate = samplesSinceClear > gatedSamples - 1 ? 1.0f : 0.0f;
    hysteresisOut = dcGain * ((decimated - previousDecimated) * gate + dcFeedback * hysteresisOut);
    previousDecimated = decimated;
    return hysteresisOut;
}
