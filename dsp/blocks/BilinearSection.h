#pragma once

#include "FourLanes.h"

// Second- and first-order sections designed from an analog prototype by the
// bilinear transform. The pre-warp value c = 1 / tan(pi f / fs) puts the
// prototype's unit frequency (1 rad/s) at f Hz.

// H(s) = (b2 s^2 + b1 s + b0) / (s^2 + a1 s + a0)
struct AnalogBiquad
{
    float b2, b1, b0, a1, a0;
};

struct BilinearCoefficients
{
    float b0, b1, b2; // numerator, z^0 .. z^-2
    float a1, a2;     // denominator, z^-1 and z^-2 (a0 = 1)
};

inline BilinearCoefficients bilinear(const AnalogBiquad& h, float c) noexcept
{
    const float cc = c * c;
    const float d = cc + h.a1 * c + h.a0;
    return {
        (h.b2 * cc + h.b1 * c + h.b0) / d,
        2.0f * (h.b0 - h.b2 * cc) / d,
        (h.b2 * cc - h.b1 * c + h.b0) / d,
        2.0f * (h.a0 - cc) / d,
        (cc - h.a1 * c + h.a0) / d,
    };
}

// Direct form II: w1 and w2 are the two previous values of the inner signal w.
struct BilinearSection
{
    float w1 = 0.0f;
    float w2 = 0.0f;

    float process(float x, const BilinearCoefficients& k) noexcept
    {
        const float w = x - k.a1 * w1 - k.a2 * w2;
        const float y = k.b0 * w + k.b1 * w1 + k.b2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// First-order low-pass a / (s + a) at pre-warp value c:
// y = (a (x + x1) - (a - c) y1) / (c + a).
struct FirstOrderLowpassCoefficients
{
    float a;
    float aMinusC;
    float cPlusA;
};

inline FirstOrderLowpassCoefficients firstOrderLowpass(float a, float c) noexcept
{
    return { a, a - c, c + a };
}

struct FirstOrderLowpass
{
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    float process(float x, const FirstOrderLowpassCoefficients& k) noexcept
    {
        const float y = (k.a * (x + previousInput) - k.aMinusC * previousOutput) / k.cPlusA;
        previousInput = x;
        previousOutput = y;
        return y;
    }
};

// Four independent direct-form-II sections side by side, one per lane; each
// lane computes exactly what a BilinearSection computes. A lane whose
// coefficients are all zero passes nothing and stays finite.
struct alignas(16) BilinearSectionLaneCoefficients
{
    float b0[4] {}, b1[4] {}, b2[4] {}, a1[4] {}, a2[4] {};

    void set(int lane, const BilinearCoefficients& k) noexcept
    {
        b0[lane] = k.b0;
        b1[lane] = k.b1;
        b2[lane] = k.b2;
        a1[lane] = k.a1;
        a2[lane] = k.a2;
    }
};

struct alignas(16) BilinearSectionLanes
{
    float w1[4] {};
    float w2[4] {};

    FourLanes process(FourLanes x, const BilinearSectionLaneCoefficients& k) noexcept
    {
        const FourLanes previous = FourLanes::load(w1), older = FourLanes::load(w2);
        const FourLanes w = x - FourLanes::load(k.a1) * previous - FourLanes::load(k.a2) * older;
        const FourLanes y = FourLanes::load(k.b0) * w + FourLanes::load(k.b1) * previous + FourLanes::load(k.b2) * older;
        previous.store(w2);
        w.store(w1);
        return y;
    }
};
