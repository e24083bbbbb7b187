#pragma once

// One snapshot of the 30 control slots, in declaration order. The core keeps
// its zones in one of these and copies it once at the start of every block,
// so every stage sees the same, constant controls for the whole block.
// A new snapshot holds every control's declared initial value.
struct ControlValues
{
    constexpr ControlValues() noexcept;

    float amigaClock {};
    float amigaModel {};
    float amigaRate {};
    float bpm {};
    float device {};
    float fade {};
    float grainSize {};
    float inputGain {};
    float latch {};
    float loop {};
    float mode {};
    float mute {};
    float outputGain {};
    float repitch {};
    float s1000Rate {};
    float stopCurve {};
    float stopTime {};
    float stretch {};
    float stretchLatch {};
    float stretchOn {};
    float syncStretch {};
    float tapeBias {};
    float tapeDrive {};
    float tapeMachine {};
    float tapeMix {};
    float tapeStop {};
    float tapeVariant {};
    float tapeWear {};
    float volume {};
    float wowFlutter {};
};

// The thirteen controls that are smoothed per sample, in their own units
// (dB for the gains, semitones for Repitch). Tape Bias is carried as
// 1 - Tape Bias, which is the quantity the smoother follows.
struct SmoothedControls
{
    float mute;
    float volume;
    float stopCurve;
    float tapeWear;
    float oneMinusTapeBias;
    float tapeDrive;
    float repitch;
    float grainSize;
    float stretch;
    float outputGain;
    float inputGain;
    float wowFlutter;
    float tapeMix;
};

// The declarations, and the constructor that reads its values from them.
#include "ControlTable.h"
