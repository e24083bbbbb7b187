#pragma once

// One snapshot of the 30 control slots, in declaration order. The core keeps
// its zones in one of these and copies it once at the start of every block,
// so every stage sees the same, constant controls for the whole block.
struct ControlValues
{
    float amigaClock = 0.0f;
    float amigaModel = 0.0f;
    float amigaRate = 0.0f;
    float bpm = 120.0f;
    float device = 0.0f;
    float fade = 5.0f;
    float grainSize = 40.0f;
    float inputGain = 0.0f;
    float latch = 0.0f;
    float loop = 0.0f;
    float mode = 0.0f;
    float mute = 0.0f;
    float outputGain = 0.0f;
    float repitch = 0.0f;
    float s1000Rate = 0.0f;
    float stopCurve = 0.5f;
    float stopTime = 4.0f;
    float stretch = 1.0f;
    float stretchLatch = 0.0f;
    float stretchOn = 0.0f;
    float syncStretch = 0.0f;
    float tapeBias = 0.5f;
    float tapeDrive = 0.3f;
    float tapeMachine = 3.0f;
    float tapeMix = 1.0f;
    float tapeStop = 0.0f;
    float tapeVariant = 0.0f;
    float tapeWear = 0.2f;
    float volume = 0.85f;
    float wowFlutter = 0.3f;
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
