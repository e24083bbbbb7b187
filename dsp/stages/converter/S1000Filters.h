#pragma once

#include "../../blocks/BilinearSection.h"

// The S1000's filters: fixed-frequency designs, unlike the other devices'
// filters, which follow their per-block cutoffs.
struct S1000Coefficients
{
    BilinearCoefficients elliptic[4];        // anti-alias at 44.1k, 18932 Hz
    BilinearCoefficients lowRateFirst[2];    // 22.05k cascade: two sections at 9423.65 Hz,
    FirstOrderLowpassCoefficients lowRatePole; // its first-order section,
    BilinearCoefficients lowRateLast;        // and a notch-shelf at 10894.3 Hz
    BilinearCoefficients voicing[2];         // output voicing: peak at 12601 Hz, dip at 14999 Hz

    static S1000Coefficients forRate(float fs) noexcept;
};

namespace S1000Design
{
// pi x the design frequency in Hz: the pre-warp angle is this over fs.
constexpr float ellipticAngle = 59476.633f;       // 18932 Hz
constexpr float lowRateAngle = 29605.285f;        // 9423.65 Hz
constexpr float lowRateLastAngle = 34225.453f;    // 10894.3 Hz
constexpr float voicingPeakAngle = 39587.21f;     // 12601 Hz
constexpr float voicingDipAngle = 47120.75f;      // 14999 Hz

constexpr float ellipticGain = 0.0063095735f;
constexpr AnalogBiquad ellipticPrototype[4] = {
    { 1.0f, 0.0f, 1.1926129f, 1.0706222f, 0.42826182f },
    { 1.0f, 0.0f, 1.3712701f, 0.5272323f, 0.75953f },
    { 1.0f, 0.0f, 2.2402143f, 0.18564434f, 0.9633727f },
    { ellipticGain, 0.0f, ellipticGain * 13.917935f, 0.043092553f, 1.0336596f },
};

constexpr float lowRateLastGain = 0.1813587f;
constexpr AnalogBiquad lowRatePrototype[2] = {
    { 1.0f, 0.0f, 1.6428056f, 0.78147286f, 0.8801647f },
    { 1.0f, 0.0f, 3.3114352f, 0.16774552f, 1.1209259f },
};
constexpr float lowRatePoleCorner = 0.7496901f;
constexpr AnalogBiquad lowRateLastPrototype { lowRateLastGain, lowRateLastGain * 0.12956548f, lowRateLastGain, 0.25851712f, 1.0f };

constexpr AnalogBiquad voicingPeak { 1.0f, 0.6503971f, 1.0f, 0.46417165f, 1.0f };
constexpr AnalogBiquad voicingDip { 1.0f, 0.3595806f, 1.0f, 0.5960686f, 1.0f };

// Pre-warp value of a fixed design frequency. At working rates below about
// 38 kHz some of these frequencies reach or pass Nyquist, where the tangent
// turns negative and the section unstable; every chain runs on every sample
// whatever the device, so one unstable section would poison the state for
// good. From 0.49 fs up the pre-warp falls under 0.032 and the poles crowd
// z = -1 (the elliptic's last section within 0.0013 of the unit circle), so
// the design is held at 0.45 fs there, like the other filters; below 0.49 fs
// the value is the plain 1 / tan(angle / fs), as written.
float prewarp(float angle, float fs) noexcept;
} // namespace S1000Design

// The 22.05k cascade: two second-order sections, a first-order section and a
// last second-order section; its gain at 0 Hz is 1.
struct S1000LowRateCascade
{
    BilinearSection first[2];
    FirstOrderLowpass pole;
    BilinearSection last;

    float process(float x, const S1000Coefficients& k) noexcept
    {
        const float a = first[1].process(first[0].process(x, k.lowRateFirst[0]), k.lowRateFirst[1]);
        return last.process(pole.process(a, k.lowRatePole), k.lowRateLast);
    }
};

struct S1000EllipticLowpass
{
    BilinearSection section[4];

    float process(float x, const S1000Coefficients& k) noexcept
    {
        for (int i = 0; i < 4; ++i)
            x = section[i].process(x, k.elliptic[i]);
        return x;
    }
};

struct S1000Voicing
{
    BilinearSection peak;
    BilinearSection dip;

    float process(float x, const S1000Coefficients& k) noexcept
    {
        return dip.process(peak.process(x, k.voicing[0]), k.voicing[1]);
    }
};
