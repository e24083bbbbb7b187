#pragma once

#include "../ControlValues.h"
#include "../ControlsSeen.h"
#include "../SampleContext.h"
#include "../blocks/CircularStore.h"
#include "../blocks/PressLatch.h"

// Tape stop: stores tapeMixOut in tapeStopBuffer, plays it back along the
// stop curve and blends it with the live signal into chainOut. Momentary
// (held with Tape Stop), latched (each press toggles) or looping (stop and
// resume, one Stop Time each).
struct TapeStop
{
    void setRate(float fs) noexcept; // also zero-fills the store's used length
    void clear() noexcept;           // running state only; the store is kept
    void beginBlock(const ControlValues& controls) noexcept;
    float step(float tapeMixOut, const SampleContext& context) noexcept;

    // A pass of n samples whose smoothed Stop Curve is `curve` throughout,
    // through which the stage stays parked and released and no position
    // wraps, one sample at a time so that the frame can run it inside its
    // tape loop: each sample writes the next cell and reads the two before
    // it, as step() does with a fraction of 0, and the blend's factors do
    // not change. startParkedRun() returns false, having done nothing, for
    // any other pass; finishParkedRun() leaves the state as the steps would.
    struct ParkedRun
    {
        float* data;
        int write;
        float envelope, silencing;
        float player;

        float step(float tapeMixOut) noexcept
        {
            const int w = write++;
            data[w] = tapeMixOut;
            player = between(data[w - 2], data[w - 1], 0.0f);
            return blend(tapeMixOut, player, envelope, silencing);
        }
    };
    bool startParkedRun(int n, float curve, ParkedRun& run) noexcept;
    void finishParkedRun(const ParkedRun& run) noexcept;

    // The player is silenced with the square of the speed below 1/6 of
    // normal, so a standstill is silent.
    static constexpr float silenceSpeedFactor = 6.0f;
    static float silencingAt(float tapeSpeed) noexcept
    {
        const float scaledSpeed = silenceSpeedFactor * tapeSpeed;
        const float audible = scaledSpeed < 1.0f ? scaledSpeed : 1.0f;
        return audible * audible;
    }

    // The player's read between two neighbouring cells.
    static float between(float here, float after, float fraction) noexcept { return here + (after - here) * fraction; }

    // chainOut: the live signal faded out by the envelope, the player in.
    static float blend(float tapeMixOut, float playerOut, float envelope, float silencing) noexcept
    {
        return tapeMixOut * (1.0f - envelope) + playerOut * envelope * silencing;
    }

    // Constants of the sample rate.
    float fs = 1.0f;
    float periodBase = 60.0f; // 60 fs: samples per beat at 1 BPM
    int storeLength = 0;      // trunc(10 fs): modulus of tapeStopBuffer
    int maxPlayerLag = 0;     // storeLength - 4
    float envelopeCoefficient = 0.0f; // exp(-125/fs): 8 ms
    float envelopeInput = 1.0f;       // 1 - exp(-125/fs)

    // Per block.
    bool latchOn = false;
    bool latchOff = true;
    bool loopOn = false;
    bool stopHeld = false;
    float tapeStopValue = 0.0f; // raw Tape Stop, for the latch's rise test
    float stopBeats = 4.0f;
    float stopPeriod = 1.0f;
    float inverseStopPeriod = 1.0f;
    float twoStopPeriods = 2.0f;
    ControlsSeen designedFor;

    // Running state.
    PressLatch stopLatch;
    float stopProgress = 0.0f;
    float loopCounter = 0.0f;
    int tapeStopWrite = 0;
    int tapeStopRead = 0;
    float tapeStopFrac = 0.0f;
    float stopEnvelope = 0.0f;
    bool speedValid = false; // tapeSpeedValue is tapeSpeedFor of the two below
    float speedProgress = 0.0f;
    float speedCurve = 0.0f;
    float tapeSpeedValue = 1.0f;
    bool parked = false; // see moveTape

    // The last sample's intermediate values, kept for inspection.
    bool stopEngaged = false;
    bool playerActive = false;
    float tapeSpeed = 1.0f;
    float playerOut = 0.0f;

    CircularStore<1920000> tapeStopBuffer; // 10 s at 192 kHz

private:
    // Where this sample is written, and where and how far between two
    // entries the player reads.
    struct PlayerPosition
    {
        int write;
        int base;
        float previousFrac;
    };

    // Whether the stop is engaged this sample, the latch as it was before
    // this sample's press.
    bool engagedWith(float latchedBefore) const noexcept;
    bool staysParked(float curve) const noexcept;
    PlayerPosition moveTape(float curve) noexcept;
    PlayerPosition stayParked() noexcept;
    float play(float tapeMixOut, PlayerPosition position) noexcept; // the signal side

    // Positions modulo storeLength. Every position the stage forms lies in
    // 0 .. 2 storeLength - 1, so one subtraction does what % would, cheaper.
    int wrapped(int position) const noexcept { return position < storeLength ? position : position - storeLength; }
};
