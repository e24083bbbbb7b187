#include "TapeStop.h"

#include <cmath>

#include "../SameBits.h"
#include "tapestop/SpeedCurve.h"
#include "tapestop/StopTime.h"

namespace
{
// Below this speed the write position stalls: the current cell is
// overwritten each sample instead of filling the store with near-silence.
constexpr float writeStallSpeed = 0.02f;
// At or above this speed the tape counts as back up to speed.
constexpr float fullSpeed = 0.99f;
constexpr float envelopeFloor = 0.001f;
} // namespace

void TapeStop::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    periodBase = 60.0f * fs;
    storeLength = int(10.0f * fs);
    maxPlayerLag = storeLength - 4;
    envelopeCoefficient = std::exp(-125.0f / fs);
    envelopeInput = 1.0f - envelopeCoefficient;
    tapeStopBuffer.zero(storeLength);
    designedFor.forget();
    parked = false;
}

void TapeStop::clear() noexcept
{
    stopLatch = {};
    stopProgress = 0.0f;
    loopCounter = 0.0f;
    tapeStopWrite = 0;
    tapeStopRead = 0;
    tapeStopFrac = 0.0f;
    stopEnvelope = 0.0f;
    stopEngaged = false;
    playerActive = false;
    tapeSpeed = 0.0f;
    playerOut = 0.0f;
    parked = false;
}

void TapeStop::beginBlock(const ControlValues& controls) noexcept
{
    if (!designedFor.changed(controls))
        return;
    parked = false;
    latchOn = controls.latch > 0.5f;
    latchOff = controls.latch < 0.5f;
    loopOn = controls.loop > 0.5f;
    stopHeld = controls.tapeStop > 0.5f;
    tapeStopValue = controls.tapeStop;

    stopBeats = stopBeatsFor(controls.stopTime);
    stopPeriod = stopPeriodFor(periodBase, controls.bpm, stopBeats);
    inverseStopPeriod = 1.0f / stopPeriod;
    twoStopPeriods = 2.0f * stopPeriod;
}

inline TapeStop::PlayerPosition TapeStop::stayParked() noexcept
{
    const int w = tapeStopWrite;
    tapeStopWrite = wrapped(w + 1);
    tapeStopRead = wrapped(storeLength + w - 1);
    return { w, wrapped(storeLength + w - 2), 0.0f };
}

inline TapeStop::PlayerPosition TapeStop::moveTape(float curve) noexcept
{
    if (stopEngaged)
    {
        const float next = stopProgress + inverseStopPeriod;
        stopProgress = next < 1.0f ? next : 1.0f;
    }
    else
    {
        const float next = stopProgress - inverseStopPeriod;
        stopProgress = 0.0f < next ? next : 0.0f;
    }

    loopCounter = loopOn && loopCounter < twoStopPeriods ? loopCounter + 1.0f : 0.0f;

    // Idle, or at a standstill, with the curve settled: the same speed again.
    if (!(speedValid && sameBits(stopProgress, speedProgress) && sameBits(curve, speedCurve)))
    {
        tapeSpeedValue = tapeSpeedFor(stopProgress, curve);
        speedProgress = stopProgress;
        speedCurve = curve;
        speedValid = true;
    }
    tapeSpeed = tapeSpeedValue;

    const int w = tapeStopWrite;
    if (tapeSpeed >= writeStallSpeed)
        tapeStopWrite = wrapped(w + 1);

    stopEnvelope = (tapeSpeed < fullSpeed ? envelopeInput : 0.0f) + envelopeCoefficient * stopEnvelope;

    // Keep the player inside the store's window behind the write position.
    int dist = w - tapeStopRead;
    if (dist < 0)
        dist += storeLength;
    const int cappedLag = dist < maxPlayerLag ? dist : maxPlayerLag;
    const int lag = cappedLag > 2 ? cappedLag : 2;
    const int base = wrapped(storeLength + w - lag);

    // A loop's resume ends just as the speed reaches 0.99, so the envelope
    // never hands back and the player would fall further behind every cycle
    // until pinned 10 s back. Standstill is silent: bring the player back
    // behind the write position there instead, once the loop releases.
    const bool loopAtStandstill = loopOn && !stopEngaged && tapeSpeed < writeStallSpeed;

    const float previousFrac = tapeStopFrac;
    playerActive = (tapeSpeed < fullSpeed || stopEnvelope > envelopeFloor) && !loopAtStandstill;
    if (playerActive)
    {
        const float t = tapeSpeed + tapeStopFrac;
        const int whole = int(t);
        tapeStopRead = wrapped(whole + base);
        tapeStopFrac = t - float(whole);
    }
    else
    {
        tapeStopRead = wrapped(storeLength + w - 1);
        tapeStopFrac = 0.0f;
    }

    // Released at full speed with the envelope gone: from here on, while
    // the stop stays released, the progress and the envelope stay +0, the
    // loop counter 0, and the player one behind the write, so next time the
    // player reads two and one samples back with a fraction of 0.
    parked = !loopOn && sameBits(stopProgress, 0.0f) && sameBits(stopEnvelope, 0.0f) && !playerActive &&
             tapeSpeed >= fullSpeed;
    return { w, base, previousFrac };
}

inline float TapeStop::play(float tapeMixOut, PlayerPosition position) noexcept
{
    tapeStopBuffer.write(position.write, tapeMixOut);

    playerOut = between(tapeStopBuffer.read(position.base), tapeStopBuffer.read(wrapped(position.base + 1)),
                        position.previousFrac);

    return blend(tapeMixOut, playerOut, stopEnvelope, silencingAt(tapeSpeed));
}

inline bool TapeStop::engagedWith(float latchedBefore) const noexcept
{
    // Unlatched, the gate is 1 and the loop's half alone decides.
    if (loopOn)
        return latchOn ? int(float(stopPeriod > loopCounter) * latchedBefore) != 0 : stopPeriod > loopCounter;
    return latchOn ? int(latchedBefore) != 0 : stopHeld;
}

float TapeStop::step(float tapeMixOut, const SampleContext& context) noexcept
{
    // Engagement reads the latch as it was before this sample's press, so a
    // latched press engages one sample later than a momentary one.
    const float latchedBefore = stopLatch.latched;
    stopLatch.update(tapeStopValue, latchOff);
    stopEngaged = engagedWith(latchedBefore);

    // Parked and still released, with the curve settled: the control side
    // would leave every value as it is but move the write on, with the
    // player one behind it.
    const float curve = context.smoothed.stopCurve;
    const PlayerPosition position =
        parked && !stopEngaged && sameBits(curve, speedCurve) ? stayParked() : moveTape(curve);

    return play(tapeMixOut, position);
}

// Parked and released, the latch at rest and the curve settled: the control
// side of each sample would only move the write on (see step()).
bool TapeStop::staysParked(float curve) const noexcept
{
    if (!(parked && !loopOn && sameBits(curve, speedCurve)))
        return false;
    PressLatch nextLatch = stopLatch;
    nextLatch.update(tapeStopValue, latchOff);
    if (!(sameBits(nextLatch.latched, stopLatch.latched) && sameBits(nextLatch.previousPress, stopLatch.previousPress)))
        return false;
    return !engagedWith(stopLatch.latched);
}

bool TapeStop::startParkedRun(int n, float curve, ParkedRun& run) noexcept
{
    if (!staysParked(curve))
        return false;
    const int first = tapeStopWrite;
    if (!(first >= 2 && first + n < storeLength && storeLength <= int(sizeof tapeStopBuffer.data / sizeof(float))))
        return false;
    run = { tapeStopBuffer.data, first, stopEnvelope, silencingAt(tapeSpeed), playerOut };
    return true;
}

void TapeStop::finishParkedRun(const ParkedRun& run) noexcept
{
    stopEngaged = false;
    playerOut = run.player;
    tapeStopWrite = run.write;
    tapeStopRead = run.write - 2;
}
