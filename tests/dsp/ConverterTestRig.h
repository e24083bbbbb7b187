#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "blocks/ControlSmoother.h"
#include "CoreTables.h"
#include "SampleClock.h"
#include "stages/Converter.h"

// Drives the converter stage alone, with the frame's control smoothing and
// shared counters, and records its signals sample by sample.
struct ConverterRig
{
    explicit ConverterRig(float fs, std::uint32_t firstRingIndex = 0)
    {
        CoreTables::fillOnce();
        converter.setRate(fs);
        converter.clear();
        clock.ringIndex = firstRingIndex;
    }

    // One block with the given controls; returns converterOut per sample.
    std::vector<float> run(const std::vector<float>& inputSum)
    {
        std::vector<float> out;
        out.reserve(inputSum.size());
        converter.beginBlock(controls);
        for (float x : inputSum)
        {
            const SmoothedControls smoothed = smoothing.step(controls, clock.pastFirstSample);
            out.push_back(converter.step(x, SampleContext { smoothed, clock }));
            if (record)
            {
                recorded.push_back(converter.signals);
                ticks.push_back(converter.hold.lastTick);
            }
            clock.advance();
        }
        return out;
    }

    std::vector<float> runSilence(int n) { return run(std::vector<float>(size_t(n), 0.0f)); }

    ControlValues controls;
    bool record = true;
    ControlSmoothing smoothing;
    SampleClock clock;
    Converter converter;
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
