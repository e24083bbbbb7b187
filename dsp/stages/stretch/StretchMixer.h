#pragma once

// Share of the grains in stretchOut: rises with a fixed ~1000-sample time
// constant, falls with the Fade time.
struct StretchMixer
{
    float stretchMix = 0.0f;

    float step(float stretchEngaged, float fadeCoefficient) noexcept
    {
        const float k = stretchEngaged > stretchMix ? 0.999f : fadeCoefficient;
        stretchMix = stretchEngaged + (stretchMix - stretchEngaged) * k;
        return stretchMix;
    }
};
