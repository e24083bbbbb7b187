/*
 * Checks the converter's device table and two of its parts. Every menu index is checked for its
 * device rate, quantiser steps, level ceiling, speed and half-rate flags at 32, 44.1 and 48 kHz
 * working rates. Each index's filter paths, drive and Amiga filter flags are checked too, as are
 * values off the menu, the Amiga rate, clock and model choices, and the cutoffs' ceiling and
 * floor. quantise is checked for rounding and clamping. DeviceClock is checked for when it ticks
 * and where within the sample the tick falls.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "stages/converter/ConverterRates.h"
#include "stages/converter/DeviceClock.h"
#include "stages/converter/DeviceTable.h"
#include "stages/converter/Quantiser.h"

namespace
{
// Only device and s1000Rate are set; every other control keeps ControlValues' default, so the
// Amiga rate, clock and model take their defaults in these rows.
DeviceSettings settingsFor(float device, float fs, float s1000Rate = 0.0f)
{
    ControlValues c;
    c.device = device;
    c.s1000Rate = s1000Rate;
    return deviceSettingsFor(c, ConverterRates::forRate(fs));
}

struct DeviceRowCase
{
    float device;
    float s1000Rate;
    // Despite the name, the expected rate is compared at all three working rates, so a non-zero
    // entry is a device rate that does not follow the host.
    float rateAt48k; // 0: the working rate
    float steps;
    // In every row, fast is set exactly where the device rate exceeds the working rate: 40000
    // against 32000 is fast, 40000 against 44100 is not, and 48000 against 48000 is not.
    bool fast[3];    // at 32, 44.1 and 48 kHz
    bool halfRateOff[3];
};
} // namespace

TEST(ConverterDeviceTable, RatesStepsAndFlagsAt32And44And48k)
{
    const float rates[3] = { 32000.0f, 44100.0f, 48000.0f };
    const DeviceRowCase cases[] = {
        { 0, 0, 0, 32768, { false, false, false }, { true, true, true } },
        { 1, 0, 44100, 32768, { true, false, false }, { true, true, true } },
        { 1, 1, 22050, 32768, { false, false, false }, { false, false, false } },
        { 2, 0, 40000, 2048, { true, false, false }, { true, true, false } },
        { 3, 0, 48000, 2048, { true, true, false }, { true, true, true } },
        { 4, 0, 22050, 2048, { false, false, false }, { false, false, false } },
        { 5, 0, 32000, 2048, { false, false, false }, { true, false, false } },
        { 6, 0, 28604, 128, { false, false, false }, { false, false, false } },
        { 7, 0, 28604, 128, { false, false, false }, { false, false, false } },
        { 8, 0, 28604, 8192, { false, false, false }, { false, false, false } },
    };
    for (const auto& c : cases)
        for (int r = 0; r < 3; ++r)
        {
            SCOPED_TRACE(testing::Message() << "Device " << c.device << " S1000 Rate " << c.s1000Rate << " at "
                                            << rates[r]);
            const DeviceSettings s = settingsFor(c.device, rates[r], c.s1000Rate);
            EXPECT_EQ(s.deviceRate, c.rateAt48k == 0.0f ? rates[r] : c.rateAt48k);
            // The clock's step per sample is the device rate as an integer, e.g. 28604 for the
            // first Amiga rate.
            EXPECT_EQ(s.deviceStep, int(s.deviceRate));
            EXPECT_EQ(s.quantiserSteps, c.steps);
            // The top quantiser level sits one step below full scale: 2048 steps give 2047/2048.
            EXPECT_EQ(s.maxLevel, (c.steps - 1.0f) / c.steps);
            EXPECT_EQ(s.fastDevice, c.fast[r]);
            EXPECT_EQ(s.halfRateFilterOff, c.halfRateOff[r]);
        }
}

TEST(ConverterDeviceTable, PathsDriveAndAmigaFiltersFollowTheDevice)
{
    struct Case
    {
        float device;
        AntiAliasPath antiAlias;
        ReconstructionPath reconstruction; // at 48 kHz
        float drive;
        bool curve, amiga, led;
    };
    const Case cases[] = {
        { 0, AntiAliasPath::unfiltered, ReconstructionPath::cleanDelay, 2.2f, false, false, false },
        { 1, AntiAliasPath::s1000Elliptic, ReconstructionPath::s1000Voicing, 0.8f, true, false, false },
        { 2, AntiAliasPath::polePairs, ReconstructionPath::halfRateElliptic, 3.2f, true, false, false },
        { 3, AntiAliasPath::polePairs, ReconstructionPath::heldValue, 2.2f, true, false, false },
        { 4, AntiAliasPath::polePairs, ReconstructionPath::halfRateElliptic, 2.2f, true, false, false },
        { 5, AntiAliasPath::deviceElliptic, ReconstructionPath::deviceElliptic, 2.2f, true, false, false },
        { 6, AntiAliasPath::fixedElliptic, ReconstructionPath::heldValue, 2.2f, false, true, false },
        { 7, AntiAliasPath::fixedElliptic, ReconstructionPath::heldValue, 2.2f, false, true, true },
        { 8, AntiAliasPath::fixedElliptic, ReconstructionPath::heldValue, 2.2f, false, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "Device " << c.device);
        const DeviceSettings s = settingsFor(c.device, 48000.0f);
        EXPECT_EQ(s.antiAlias, c.antiAlias);
        EXPECT_EQ(s.reconstruction, c.reconstruction);
        EXPECT_EQ(s.inputDrive, c.drive);
        EXPECT_EQ(s.driveCurve, c.curve);
        EXPECT_EQ(s.amigaFilters, c.amiga);
        EXPECT_EQ(s.ledFilter, c.led);
    }
    // With S1000 Rate on, device 1 runs at 22050 Hz (see the first table) and switches both filter
    // paths to their low-rate forms.
    const DeviceSettings lowRate = settingsFor(1, 48000.0f, 1.0f);
    EXPECT_EQ(lowRate.antiAlias, AntiAliasPath::s1000LowRate);
    EXPECT_EQ(lowRate.reconstruction, ReconstructionPath::s1000LowRate);
    // S900/MPC60 at 44.1k: 20000 Hz is not below 0.45 fs, so no half-rate filter.
    EXPECT_EQ(settingsFor(2, 44100.0f).reconstruction, ReconstructionPath::heldValue);
}

// A value between or beyond the menu's indices (automation never sends one:
// the parameter steps by 1) takes the Amiga rates, and its bit depth, drive
// curve and Amiga filters by the range it lies in.
TEST(ConverterDeviceTable, ValuesOffTheMenu)
{
    struct Case
    {
        float device;
        float steps;
        bool curve, amiga;
    };
    const Case cases[] = {
        { -1.0f, 32768, false, false }, { 0.5f, 32768, false, false }, { 2.5f, 2048, true, false },
        { 5.5f, 128, false, false },    { 6.5f, 128, false, true },    { 7.5f, 8192, false, true },
        { 9.0f, 8192, false, true },    { std::nanf(""), 8192, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "Device " << c.device);
        // Even with s1000Rate set, every off-menu value runs at the first Amiga rate with
        // held-value reconstruction. Steps and flags follow the range the value lies in, and NaN
        // takes 8192 steps with neither the drive curve nor the Amiga filters.
        const DeviceSettings s = settingsFor(c.device, 48000.0f, 1.0f);
        EXPECT_EQ(s.deviceRate, 28604.0f);
        EXPECT_EQ(s.quantiserSteps, c.steps);
        EXPECT_EQ(s.driveCurve, c.curve);
        EXPECT_EQ(s.inputDrive, 2.2f);
        EXPECT_EQ(s.amigaFilters, c.amiga);
        EXPECT_FALSE(s.ledFilter);
        EXPECT_EQ(s.antiAlias, AntiAliasPath::fixedElliptic);
        EXPECT_EQ(s.reconstruction, ReconstructionPath::heldValue);
        EXPECT_EQ(s.deviceEllipticCutoff, 1000.0f);
        EXPECT_EQ(s.polePairCutoff, 16378.8f);
    }
}

TEST(ConverterDeviceTable, AmigaRateClockAndModel)
{
    // Indexed [amigaRate][amigaClock]. Devices 6, 7 and 8 must give the same rate for each pair.
    const float expected[3][2] = { { 28604, 28867 }, { 16574, 16727 }, { 8287, 8363 } };
    ControlValues c;
    for (float device : { 6.0f, 7.0f, 8.0f })
        for (int rate = 0; rate < 3; ++rate)
            for (int clock = 0; clock < 2; ++clock)
            {
                c.device = device;
                c.amigaRate = float(rate);
                c.amigaClock = float(clock);
                EXPECT_EQ(deviceSettingsFor(c, ConverterRates::forRate(48000.0f)).deviceRate, expected[rate][clock]);
            }
    // c still holds device 8, rate 2 and clock 1 from the loop, so only amigaModel changes between
    // these two checks.
    c.amigaModel = 0.0f;
    DeviceSettings s = deviceSettingsFor(c, ConverterRates::forRate(48000.0f));
    EXPECT_EQ(s.amigaHighpassCorner, 5.128f);
    EXPECT_EQ(s.amigaLowpassCorner, 4420.97f);
    c.amigaModel = 1.0f;
    s = deviceSettingsFor(c, ConverterRates::forRate(48000.0f));
    EXPECT_EQ(s.amigaHighpassCorner, 5.319f);
    EXPECT_EQ(s.amigaLowpassCorner, 34419.32f);
}

TEST(ConverterDeviceTable, CutoffsStayBelowTheCeiling)
{
    // At 48 kHz the designs pass unchanged; at 32 kHz the ceiling 0.45 fs = 14400 Hz bites.
    EXPECT_EQ(settingsFor(2, 48000.0f).deviceEllipticCutoff, 16000.0f);
    // 15400 is below the 48 kHz ceiling of 21600, so it passes unchanged.
    EXPECT_EQ(settingsFor(2, 48000.0f).polePairCutoff, 15400.0f);
    EXPECT_EQ(settingsFor(4, 48000.0f).polePairCutoff, 7524.01f);
    EXPECT_EQ(settingsFor(3, 48000.0f).polePairCutoff, 16378.8f);
    EXPECT_EQ(settingsFor(2, 48000.0f).halfRateCutoff, 20000.0f);
    EXPECT_EQ(settingsFor(2, 32000.0f).deviceEllipticCutoff, 14400.0f);
    EXPECT_EQ(settingsFor(2, 32000.0f).polePairCutoff, 14400.0f);
    EXPECT_EQ(settingsFor(6, 48000.0f).deviceEllipticCutoff, 1000.0f);
    // The 1000 Hz floor gives way where it would reach Nyquist.
    EXPECT_EQ(settingsFor(6, 2000.0f).deviceEllipticCutoff, 900.0f);
    EXPECT_EQ(settingsFor(6, 3000.0f).deviceEllipticCutoff, 1000.0f);
    EXPECT_EQ(settingsFor(5, 3000.0f).deviceEllipticCutoff, 1350.0f);
}

TEST(ConverterQuantiser, RoundsToTheNearestLevelWithHalvesUp)
{
    const float n = 128.0f, top = 127.0f / 128.0f;
    // 0.3 × 128 = 38.4 rounds to level 38. 1.5 is clamped to the top level, 127/128, but the
    // bottom is a full -1, so -1 stays and -7 clamps to it.
    EXPECT_EQ(quantise(0.3f, n, top), 38.0f / 128.0f);
    EXPECT_EQ(quantise(1.5f, n, top), 127.0f / 128.0f);
    EXPECT_EQ(quantise(-1.0f, n, top), -1.0f);
    EXPECT_EQ(quantise(-7.0f, n, top), -1.0f);
    // Exactly half a step rounds up, so +0.5 goes to level 1 and -0.5 goes to 0. NaN comes out as
    // the top level.
    EXPECT_EQ(quantise(0.5f / 128.0f, n, top), 1.0f / 128.0f);
    EXPECT_EQ(quantise(-0.5f / 128.0f, n, top), 0.0f);
    EXPECT_EQ(quantise(std::nanf(""), n, top), top);
    EXPECT_EQ(quantise(0.25f, 32768.0f, 32767.0f / 32768.0f), 0.25f);
}

TEST(ConverterDeviceClock, S1000At48kTicksOnTheSecondSample)
{
    DeviceClock clock;
    // The phase gains 44100 per sample and ticks once it reaches 48000. First 44100 gives no tick.
    // Then 88200 ticks and keeps 88200 - 48000 = 40200.
    DeviceClock::Tick t = clock.advance(44100, 48000, false);
    EXPECT_FALSE(t.ticked);
    EXPECT_EQ(clock.devicePhase, 44100);
    t = clock.advance(44100, 48000, false);
    EXPECT_TRUE(t.ticked);
    EXPECT_EQ(clock.devicePhase, 2 * 44100 - 48000);
    // The fraction is where within the step the threshold was crossed: (48000 - 44100) / 44100 ≈
    // 0.088.
    EXPECT_EQ(t.tickFraction, float(48000 - 44100) / 44100.0f);
}

TEST(ConverterDeviceClock, DeviceAtTheWorkingRateTicksEverySampleAtTheSample)
{
    DeviceClock clock;
    for (int i = 0; i < 1000; ++i)
    {
        // At equal rates each sample goes from 0 to 44100 and ticks at the very end: fraction
        // (44100 - 0) / 44100 = 1 and phase back to 0.
        const DeviceClock::Tick t = clock.advance(44100, 44100, false);
        ASSERT_TRUE(t.ticked);
        ASSERT_EQ(t.tickFraction, 1.0f);
        ASSERT_EQ(clock.devicePhase, 0);
    }
}

TEST(ConverterDeviceClock, TickCountMatchesTheDeviceRate)
{
    for (int step : { 8287, 22050, 28867, 40000 })
    {
        DeviceClock clock;
        int ticks = 0;
        // 48000 samples at 48 kHz are one second, so the tick count must equal the device rate in
        // Hz, including steps that do not divide 48000.
        for (int i = 0; i < 48000; ++i)
            ticks += clock.advance(step, 48000, false).ticked ? 1 : 0;
        EXPECT_EQ(ticks, step);
    }
}
