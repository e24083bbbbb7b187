#pragma once

#include <cmath>

#include "../../SameBits.h"
#include "IndexConversion.h"
#include "InterpolatedTap.h"

// Two taps on the stretch output whose delays ramp with a saw of
// `repitchWindow` samples, so each reads at r times the write rate; they
// cross-fade along the saw, and an ~8 ms envelope fades the shift in and out.
struct RepitchShifter
{
    // Constants.
    int repitchWindow = 2; // L: max(2, trunc(0.024 fs)) samples
    float windowLength = 2.0f;
    float windowReciprocal = 0.5f;
    float envelopeCoefficient = 0.0f; // a = exp(-125 / fs)
    float envelopeInput = 1.0f;       // 1 - a

    // Running state.
    int repitchSaw = 0;
    float repitchEnvelope = 0.0f;

    // The last rate ratio and the Repitch it was formed from: a settled
    // Repitch gives the same ratio, without the exp2.
    // The delays' parts that depend on the ratio alone come with it.
    bool ratioValid = false;
    float ratioSemitones = 0.0f;
    float ratio = 1.0f;
    float risingDelayBase = 0.0f;  // (|r - 1| + (r - 1)) L
    float fallingDelayBase = 0.0f; // |r - 1| L
    float delaySlope = 0.0f;       // 1 - r

    void setRate(float fs) noexcept
    {
        const int window = int(0.024f * fs);
        repitchWindow = window > 2 ? window : 2;
        windowLength = float(repitchWindow);
        windowReciprocal = 1.0f / windowLength;
        envelopeCoefficient = std::exp(-125.0f / fs);
        envelopeInput = 1.0f - envelopeCoefficient;
        ratioValid = false;
    }

    void clear() noexcept
    {
        repitchSaw = 0;
        repitchEnvelope = 0.0f;
        ratioValid = false;
    }

    // Returns the previous saw value: the delays of this sample use it.
    int advanceSaw() noexcept
    {
        const int previous = repitchSaw;
        repitchSaw = previous + 1 < repitchWindow ? previous + 1 : 0;
        return previous;
    }

    float stepEnvelope(float repitchSemitones) noexcept
    {
        repitchEnvelope = (std::fabs(repitchSemitones) >= 0.01f ? envelopeInput : 0.0f) + envelopeCoefficient * repitchEnvelope;
        return repitchEnvelope;
    }

    // After stepEnvelope(). `write` is the position stretchOut was just
    // stored at; `saw` the value advanceSaw() returned.
    template <int Capacity>
    float process(const CircularStore<Capacity>& store, int write, int storeLength, int saw, float repitchSemitones,
                  float stretchOut) noexcept
    {
        if (!(ratioValid && sameBits(repitchSemitones, ratioSemitones)))
        {
            ratio = std::exp2(repitchSemitones * 0.0833333358f);
            const float r = ratio;
            const float L = windowLength;
            risingDelayBase = (std::fabs(r - 1.0f) + (r - 1.0f)) * L;
            fallingDelayBase = std::fabs(r - 1.0f) * L;
            delaySlope = 1.0f - r;
            ratioSemitones = repitchSemitones;
            ratioValid = true;
        }
        const float c = float(saw);
        const float d1 = risingDelayBase + delaySlope * c;
        const float d2 = fallingDelayBase + delaySlope * c;

        const float newest = float(write - 2);
        const int base = 2 * storeLength;
        const float fade = c * windowReciprocal;
        const float shifted =
            tap(store, newest - d2, base, storeLength) * (1.0f - fade) + tap(store, newest - d1, base, storeLength) * fade;
        return (1.0f - repitchEnvelope) * stretchOut + repitchEnvelope * shifted;
    }

private:
    template <int Capacity>
    static float tap(const CircularStore<Capacity>& store, float position, int base, int storeLength) noexcept
    {
        const FlooredIndex whole = floorToIndex(position);
        return readInterpolated(store, whole.index + base, storeLength, position - whole.whole);
    }
};
