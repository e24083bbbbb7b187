#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "ControlValues.h"
#include "CoreTables.h"
#include "DenormalsFlushed.h"
#include "SampleClock.h"
#include "InstructionSet.h"
#include "SampleContext.h"
#include "blocks/ControlSmoother.h"
#include "stages/Converter.h"
#include "stages/TapePath.h"

// One stage of the core driven alone the way MVTDSP::compute drives it: the
// controls read once per block, the smoothing and the shared clock stepped
// per sample, the tape path's input handed over through tapeInputRing, the
// instruction set the core runs, and denormals flushed as in the processor. The stage is on the heap: its
// stores make some stages megabytes large.
template <typename Stage>
struct StageRig
{
    explicit StageRig(float fs, std::uint32_t firstRingIndex = 0)
    {
        CoreTables::fillOnce();
        stage->setRate(fs);
        stage->clear();
        tapeInputRing.clear();
        clock.ringIndex = firstRingIndex;
    }

    void beginBlock() { stage->beginBlock(controls); }

    // One sample of the current block; `smoothed` keeps its controls.
    float step(float x)
    {
        smoothed = smoothing.step(controls, clock.pastFirstSample);
        const SampleContext context { smoothed, clock };
        float y;
        if constexpr (std::is_same_v<Stage, TapePath>)
        {
            tapeInputRing.write(clock.ringIndex, x);
            withInstructionSet(instructionSet, [&](auto set) {
                y = stage->template step<decltype(set)::value>(tapeInputRing, context);
            });
        }
        else if constexpr (std::is_same_v<Stage, Converter>)
            withInstructionSet(instructionSet,
                               [&](auto set) { y = stage->template step<decltype(set)::value>(x, context); });
        else
        {
            y = stage->step(x, context);
        }
        clock.advance();
        return y;
    }

    // count samples in blocks of at most `chunk`, each begun as compute
    // begins one; perSample(n), n = 0 .. count - 1, steps sample n.
    template <typename PerSample>
    void run(long count, long chunk, PerSample&& perSample)
    {
        for (long n = 0; n < count;)
        {
            const long end = std::min(n + chunk, count);
            beginBlock();
            for (; n < end; ++n)
                perSample(n);
        }
    }

    InstructionSet instructionSet = chosenInstructionSet();
    DenormalsFlushed denormalsFlushed;
    std::unique_ptr<Stage> stage = std::make_unique<Stage>();
    ControlValues controls;
    ControlSmoothing smoothing;
    SampleClock clock;
    SmoothedControls smoothed {};
    TapeInputRing tapeInputRing;
};
