#pragma once

// One section of the variant equaliser: a trapezoidal state-variable filter
// whose band-pass and low-pass responses are mixed with its input.
struct EqualiserSection
{
    struct Coefficients
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f; // input, band-pass, low-pass weights
        bool active = false; // false: the section passes its input
    };

    float ic1 = 0.0f;
    float ic2 = 0.0f;

    float process(float u, const Coefficients& c) noexcept
    {
        const float du = u - ic2;
        const float bp = c.a1 * ic1 + c.a2 * du;
        const float lp = ic2 + c.a2 * ic1 + c.a3 * du;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return c.m0 * u + c.m1 * bp + c.m2 * lp;
    }
};
