#pragma once

#include <cstdint>

// The tape's noise source: a linear congruential generator whose white
// output also drives the wow noise, and a pink filter over it for the hiss.
struct TapeNoise
{
    std::int32_t noiseState = 0;
    float previousWhite = 0.0f; // float(noiseState) of the previous sample
    float y1 = 0.0f, y2 = 0.0f, y3 = 0.0f;

    // The multiply wraps modulo 2^32 by design: done unsigned, since signed
    // overflow is undefined.
    static std::int32_t nextState(std::int32_t state) noexcept
    {
        return std::int32_t(std::uint32_t(state) * 1103515245u + 12345u);
    }

    // Advances the generator; returns the pink sample.
    float step() noexcept
    {
        previousWhite = float(noiseState);
        noiseState = nextState(noiseState);
        return pink(float(noiseState) * 4.65661287e-10f); // 2^-31
    }

    // The pink filter alone: -3 dB per octave over the audio band.
    float pink(float white) noexcept
    {
        const float y = white + 2.494956f * y1 - 2.0172658f * y2 + 0.5221894f * y3;
        const float pink = 0.049922034f * y - 0.095993534f * y1 + 0.0506127f * y2 - 0.004408786f * y3;
        y3 = y2;
        y2 = y1;
        y1 = y;
        return pink;
    }
};
