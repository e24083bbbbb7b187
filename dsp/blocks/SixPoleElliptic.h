#pragma once

#include <cmath>

#include "BilinearSection.h"

// Six-pole elliptic low-pass: three bilinear sections of one normalised
// elliptic prototype, all pre-warped to the cutoff.
namespace SixPoleElliptic
{
constexpr AnalogBiquad prototype[3] = {
    { 0.0001f, 0.0f, 0.0004332272f, 0.78241307f, 0.2452915f },
    { 1.0f, 0.0f, 7.6217313f, 0.51247865f, 0.6896214f },
    { 1.0f, 0.0f, 53.53615f, 0.16840488f, 1.0693583f },
};
} // namespace SixPoleElliptic

struct SixPoleEllipticCoefficients
{
    BilinearCoefficients section[3];
};

// c = 1 / tan(pi cutoff / fs); the caller keeps the cutoff below Nyquist.
inline SixPoleEllipticCoefficients sixPoleElliptic(float c) noexcept
{
    return { { bilinear(SixPoleElliptic::prototype[0], c), bilinear(SixPoleElliptic::prototype[1], c),
               bilinear(SixPoleElliptic::prototype[2], c) } };
}

struct SixPoleEllipticLowpass
{
    BilinearSection section[3];

    float process(float x, const SixPoleEllipticCoefficients& k) noexcept
    {
        return section[2].process(section[1].process(section[0].process(x, k.section[0]), k.section[1]), k.section[2]);
    }
};
