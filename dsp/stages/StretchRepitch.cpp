#include "StretchRepitch.h"

#include <cmath>

#include "../SameBits.h"

#include "stretch/GrainTaps.h"

void StretchRepitch::setRate(float sampleRate) noexcept
{
    fs = sampleRate;
    storeLength = int(10.0f * fs);
    repitchStoreLength = int(2.0f * fs);
    repitch.setRate(fs);
    repitchBuffer.zero(repitchStoreLength);

    grainScale = 0.001f * fs;
    melodicMinimumGrain = int(0.08f * fs);
    rearmPeriod = int(0.25f * fs);
    jump = 5.0f * fs;
    designedFor.forget();
    geometryValid = false;
    stretchBuffer.zero(storeLength);
    melodicFade.setRate(fs);
    unboundedAge = unboundedClean;
}

void StretchRepitch::clear() noexcept
{
    stretchWrite = 0;
    repitchWrite = 0;
    latch = StretchLatch {};
    grains = GrainClock {};
    mixer = StretchMixer {};
    repitch.clear();
    geometry = GrainGeometry {};
    geometryValid = false;
    tapPlaces = GrainTapPlaces {};
    grainOut = 0.0f;
    stretchOut = 0.0f;
    // The stores are kept but the writes restart at 0: an unbounded value
    // anywhere in them is gone only once every position has been rewritten.
    if (unboundedAge < 2 * storeLength)
        unboundedAge = 0;
}

void StretchRepitch::beginBlock(const ControlValues& controls) noexcept
{
    if (!designedFor.changed(controls))
        return;
    geometryValid = false;
    melodicMode = controls.mode == 1.0f;
    syncOn = truncateToIndex(controls.syncStretch) != 0;
    stretchLatchOn = controls.stretchLatch > 0.5f;
    stretchLatchOff = controls.stretchLatch < 0.5f;
    stretchOn = controls.stretchOn;

    const float fadeSeconds = controls.fade * 0.001f;
    fadeCoefficient = std::fabs(fadeSeconds) < 1.1920929e-7f ? 0.0f : std::exp(-(1.0f / fs) / fadeSeconds);
}

float StretchRepitch::step(float converterOut, const SampleContext& context) noexcept
{
    const SmoothedControls& smoothed = context.smoothed;

    // Control side: grain shape, engagement, read position, store positions.
    if (!shapeMadeFor(smoothed))
    {
        geometry = shapeGrain(smoothed.grainSize, smoothed.stretch, melodicMode, syncOn, grainScale, melodicMinimumGrain);
        shapedGrainSize = smoothed.grainSize;
        shapedStretch = smoothed.stretch;
        geometryValid = true;
    }
    const bool justEngaged = latch.step(stretchOn, stretchLatchOn, stretchLatchOff);
    const bool rearm = justEngaged || context.clock.samplesSinceClear < rearmPeriod;
    const GrainPosition previous = grains.advance(geometry, rearm, jump, storeLength);

    const int write = stretchWrite;
    stretchWrite = reduceIndex(write + 1, storeLength);
    const int repitchPosition = repitchWrite;
    repitchWrite = reduceIndex(repitchPosition + 1, repitchStoreLength);
    const int saw = repitch.advanceSaw();

    // Signal side. A stage that is faded out exactly (a weight of 0) passes
    // its input as is, which lets it skip its taps; unless a tap may read a
    // value that turns 0 times it into NaN, or the input is -0, whose sign
    // the skipped tap's would decide.
    // Both write positions come from reduceIndex: always inside their stores.
    stretchBuffer.writeReduced(write, converterOut);
    noteWritten(converterOut);
    const float mix = mixer.step(latch.stretchEngaged, fadeCoefficient);
    if (mix == 0.0f && passesUnchanged(converterOut))
        stretchOut = converterOut;
    else
    {
        grainOut = readGrains(stretchBuffer, write, previous, geometry, melodicMode, storeLength, tapPlaces, melodicFade);
        stretchOut = (1.0f - mix) * converterOut + mix * grainOut;
    }

    repitchBuffer.writeReduced(repitchPosition, stretchOut);
    noteWritten(stretchOut);
    const float semitones = smoothed.repitch;
    const float envelope = repitch.stepEnvelope(semitones);
    if (envelope == 0.0f && semitones == semitones && passesUnchanged(stretchOut))
        return stretchOut;
    return repitch.process(repitchBuffer, repitchPosition, repitchStoreLength, saw, semitones, stretchOut);
}

// Idle means each part of the control side is at a fixed point of its
// step under the settled controls: the same shape, a latch that neither
// toggles nor engages, a mix and a repitch envelope of +0, no rearm, and
// stores holding bounded values only (see passesUnchanged). Each sample
// then moves the positions, the grain clock and the saw, and writes the
// input to both stores.
bool StretchRepitch::processIdle(int n, float* signal, const SmoothedControls& settled,
                                 const SampleClock* clocks) noexcept
{
    if (!(sameBits(mixer.stretchMix, 0.0f) && sameBits(repitch.repitchEnvelope, 0.0f)))
        return false;
    if (!shapeMadeFor(settled))
        return false;
    if (unboundedAge < 2 * storeLength || clocks[0].samplesSinceClear < rearmPeriod)
        return false;
    StretchLatch nextLatch = latch;
    if (nextLatch.step(stretchOn, stretchLatchOn, stretchLatchOff)
        || !(sameBits(nextLatch.stretchEngaged, latch.stretchEngaged) && sameBits(nextLatch.latch.latched, latch.latch.latched)
             && sameBits(nextLatch.latch.previousPress, latch.latch.previousPress)))
        return false;
    StretchMixer nextMixer = mixer;
    if (!sameBits(nextMixer.step(latch.stretchEngaged, fadeCoefficient), 0.0f))
        return false;
    const float semitones = settled.repitch;
    RepitchShifter nextShifter = repitch;
    if (!(sameBits(nextShifter.stepEnvelope(semitones), 0.0f) && semitones == semitones))
        return false;

    // Away from a grain boundary, with an offset inside its bounds, the
    // clock's step leaves the offset as it is (x - +0 is x) and counts on.
    // A pass that meets a boundary, a position wrap or a sample that would
    // not pass unchanged goes through step() instead.
    const bool settledOffset = grains.offsetInside(geometry, storeLength);
    bool passing = true;
    for (int i = 0; i < n; ++i)
        passing &= passesIdle(signal[i]);
    const int write = stretchWrite;
    const int repitchPosition = repitchWrite;
    if (!(n > 0 && passing && settledOffset && grains.grainCounter + n < geometry.grainLength
          && repitch.repitchSaw + n < repitch.repitchWindow && write >= 0 && write + n < storeLength
          && storeLength <= stretchCapacity && repitchPosition >= 0 && repitchPosition + n < repitchStoreLength
          && repitchStoreLength <= repitchCapacity))
        return false;

    // The stores take the pass as it is.
    for (int i = 0; i < n; ++i)
    {
        stretchBuffer.data[write + i] = signal[i];
        repitchBuffer.data[repitchPosition + i] = signal[i];
    }
    grains.grainCounter += n;
    repitch.repitchSaw += n;
    stretchWrite = write + n;
    repitchWrite = repitchPosition + n;
    stretchOut = signal[n - 1];
    const int age = unboundedAge + 2 * n;
    unboundedAge = age < unboundedClean ? age : unboundedClean;
    return true;
}
