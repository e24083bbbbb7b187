#pragma once

#include "blocks/ControlSmoother.h"
#include "ControlValues.h"
#include "SampleClock.h"
#include "stages/TapePath.h"

// The tape path driven alone the way the core's frame drives it: block
// set-up, control smoothing, the input ring written, then the stage.
struct TapeTestRig
{
    explicit TapeTestRig(float fs)
    {
        tape.setRate(fs);
        tape.clear();
        ring.clear();
    }

    void begin(const ControlValues& c)
    {
        controls = c;
        tape.beginBlock(controls);
    }

    float step(float repitchOut)
    {
        const SmoothedControls smoothed = smoothing.step(controls, clock.pastFirstSample);
        const SampleContext context { smoothed, clock };
        ring.write(clock.ringIndex, repitchOut);
        const float out = tape.step(ring, context);
        clock.advance();
        return out;
    }

    ControlValues controls;
    ControlSmoothing smoothing;
    SampleClock clock;
    TapeInputRing ring;
    TapePath tape;
};
