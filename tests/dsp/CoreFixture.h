#pragma once

#include <memory>
#include <vector>

#include "MVTDSP.h"

// The core is ~17 MB: always on the heap.
inline std::unique_ptr<MVTDSP> makeCore(int sampleRate)
{
    auto core = std::make_unique<MVTDSP>();
    core->init(sampleRate);
    return core;
}

// Runs `input` (used for both channels unless `right` is given) through the
// core in calls of at most `chunk` samples and returns output channel 0.
inline std::vector<float> runCore(MVTDSP& core, const std::vector<float>& input, int chunk = 1 << 30,
                                  const std::vector<float>* right = nullptr)
{
    std::vector<float> left = input;
    std::vector<float> other = right != nullptr ? *right : input;
    std::vector<float> out0(input.size()), out1(input.size());
    for (size_t offset = 0; offset < input.size();)
    {
        const int n = int(std::min<size_t>(size_t(chunk), input.size() - offset));
        float* ins[2] = { left.data() + offset, other.data() + offset };
        float* outs[2] = { out0.data() + offset, out1.data() + offset };
        core.compute(n, ins, outs);
        offset += size_t(n);
    }
    return out0;
}
