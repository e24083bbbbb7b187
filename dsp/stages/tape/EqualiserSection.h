#pragma once

// One section of the variant equaliser: a trapezoidal state-variable filter
// whose band-pass and low-pass responses are mixed with its input.
struct EqualiserSection
{
    // Where the weights are 0 or +-1 the mix skips those products: the
    // sections run in series, so the shorter sum shortens every sample.
    enum class Mix
    {
        weighted,      // m0 u + m1 bp + m2 lp
        lowPass,       // (0, 0, 1)
        bell,          // (1, m1, 0)
        highPass,      // (1, m1, -1)
    };

    struct Coefficients
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f; // input, band-pass, low-pass weights
        Mix mix = Mix::weighted;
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
        switch (c.mix)
        {
        case Mix::lowPass: return lp;
        case Mix::bell: return u + c.m1 * bp;
        case Mix::highPass: return u + c.m1 * bp - lp;
        case Mix::weighted: break;
        }
        return c.m0 * u + c.m1 * bp + c.m2 * lp;
    }
};
