#pragma once

// First-order high-pass H(z) = (1 - z^-1) / ((1 + t) - (1 - t) z^-1), the
// chain's DC blocker. t = tan(pi fc / fs); the few-hertz blockers take its
// small-angle value pi fc / fs. The two normalisations round differently and
// each filter keeps the one it was voiced with: the blockers multiply by
// 1 / (1 + t), the Amiga's high-pass keeps c = 1 / t on the input difference
// and divides by 1 + c.
struct DcBlockerTerms
{
    float feedback; // 1 - t
    float gain;     // 1 / (1 + t)
};

inline DcBlockerTerms dcBlockerTerms(float t) noexcept
{
    return { 1.0f - t, 1.0f / (t + 1.0f) };
}

struct PrewarpedHighpassTerms
{
    float c; // 1 / tan(pi fc / fs)
    float oneMinusC;
    float onePlusC;
};

inline PrewarpedHighpassTerms prewarpedHighpass(float c) noexcept
{
    return { c, 1.0f - c, 1.0f + c };
}

struct DcBlocker
{
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    // A gate of 0 drops only the input difference: the recursion keeps
    // running, so a gated blocker still decays.
    float process(float x, DcBlockerTerms k, float gate = 1.0f) noexcept
    {
        const float y = k.gain * ((x - previousInput) * gate + k.feedback * previousOutput);
        previousInput = x;
        previousOutput = y;
        return y;
    }

    float process(float x, const PrewarpedHighpassTerms& k) noexcept
    {
        const float y = (k.c * (x - previousInput) - k.oneMinusC * previousOutput) / k.onePlusC;
        previousInput = x;
        previousOutput = y;
        return y;
    }
};
