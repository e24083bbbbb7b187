#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "StageRig.h"
#include "stages/Converter.h"

// The converter on the stage rig, recording its signals sample by sample.
struct ConverterRig : StageRig<Converter>
{
    using StageRig::StageRig;

    // One block with the given controls; returns converterOut per sample.
    std::vector<float> run(const std::vector<float>& inputSum)
    {
        std::vector<float> out;
        out.reserve(inputSum.size());
        beginBlock();
        for (float x : inputSum)
        {
            out.push_back(step(x));
            if (record)
            {
                recorded.push_back(stage->signals);
                ticks.push_back(stage->hold.lastTick);
            }
        }
        return out;
    }

    std::vector<float> runSilence(int n) { return run(std::vector<float>(size_t(n), 0.0f)); }

    bool record = true;
    std::vector<ConverterSignals> recorded;
    std::vector<DeviceClock::Tick> ticks;
};

// Deterministic white noise, uniform in [-amplitude, amplitude).
inline std::vector<float> converterTestNoise(size_t n, float amplitude, std::uint32_t seed = 12345u)
{
    std::vector<float> v(n);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * (float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return v;
}

inline std::unique_ptr<ConverterRig> makeConverterRig(float fs, std::uint32_t firstRingIndex = 0)
{
    return std::make_unique<ConverterRig>(fs, firstRingIndex);
}
