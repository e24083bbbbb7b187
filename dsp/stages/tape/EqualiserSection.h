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

    // The filter's step, for one section (float) or several side by side
    // (FourLanes): the band-pass and low-pass responses to u, with the states
    // s1 and s2 moved on.
    template <typename V>
    struct Responses
    {
        V bandPass, lowPass;
    };
    template <typename V>
    static Responses<V> advance(V& s1, V& s2, V u, V a1, V a2, V a3, V two) noexcept
    {
        const V du = u - s2;
        const V bp = a1 * s1 + a2 * du;
        const V lp = s2 + a2 * s1 + a3 * du;
        s1 = two * bp - s1;
        s2 = two * lp - s2;
        return { bp, lp };
    }

    // The mix known where the section is placed: the equaliser's order fixes
    // each position's kind, so its sections need no choice per sample.
    template <Mix mix>
    float processAs(float u, const Coefficients& c) noexcept
    {
        const auto [bp, lp] = advance(ic1, ic2, u, c.a1, c.a2, c.a3, 2.0f);
        if constexpr (mix == Mix::lowPass)
            return lp;
        else if constexpr (mix == Mix::bell)
            return u + c.m1 * bp;
        else if constexpr (mix == Mix::highPass)
            return u + c.m1 * bp - lp;
        else
            return c.m0 * u + c.m1 * bp + c.m2 * lp;
    }

    float process(float u, const Coefficients& c) noexcept
    {
        switch (c.mix)
        {
        case Mix::lowPass: return processAs<Mix::lowPass>(u, c);
        case Mix::bell: return processAs<Mix::bell>(u, c);
        case Mix::highPass: return processAs<Mix::highPass>(u, c);
        case Mix::weighted: break;
        }
        return processAs<Mix::weighted>(u, c);
    }
};
