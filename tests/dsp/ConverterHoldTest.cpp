#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTables.h"
#include "stages/converter/BandLimitedHold.h"
#include "stages/converter/ConverterRates.h"
#include "stages/converter/DeviceTable.h"
#include "stages/converter/Quantiser.h"

namespace
{
// Feeds the hold alone: antiAlias[n] is written into the ring before sample n.
std::vector<float> runHold(const std::vector<float>& antiAlias, const HoldSettings& settings,
                           std::vector<DeviceClock::Tick>* ticks = nullptr)
{
    CoreTables::fillOnce();
    auto hold = std::make_unique<BandLimitedHold>();
    hold->clear();
    WindowedRing<32> ring;
    ring.clear();
    std::vector<float> out;
    for (size_t n = 0; n < antiAlias.size(); ++n)
    {
        const auto ringIndex = std::uint32_t(n);
        ring.write(ringIndex, antiAlias[n]);
        out.push_back(hold->step(ring, ringIndex, settings));
        if (ticks != nullptr)
            ticks->push_back(hold->lastTick);
    }
    return out;
}

HoldSettings holdSettings(int deviceStep, int rateStep, float steps)
{
    return { deviceStep, rateStep, false, steps, (steps - 1.0f) / steps };
}

// The band-limited step read at position p by cubic Lagrange interpolation.
double stepAt(double p)
{
    const int i = int(p);
    const double d = p - i;
    const float* t = CoreTables::stepIntegral;
    return -d * (d - 1) * (d - 2) / 6 * t[i - 1] + (d + 1) * (d - 1) * (d - 2) / 2 * t[i]
           - (d + 1) * d * (d - 2) / 2 * t[i + 1] + (d + 1) * d * (d - 1) / 6 * t[i + 2];
}
} // namespace

// A device ticking once every 64 samples on a constant input makes one clean
// step at its first tick: k samples later the output carries the step table
// at (k + 1 - Z) x 64, half of it 16 samples after the tick instant, and
// all of it from 32 samples on.
TEST(ConverterHold, BandLimitedStepShapeAndSettling)
{
    for (int deviceStep : { 750, 700 })
    {
        SCOPED_TRACE(deviceStep);
        std::vector<DeviceClock::Tick> ticks;
        const std::vector<float> out = runHold(std::vector<float>(200, 0.25f), holdSettings(deviceStep, 48000, 128), &ticks);
        size_t first = 0;
        while (!ticks[first].ticked)
            ++first;
        const double z = ticks[first].tickFraction;
        EXPECT_EQ(deviceStep == 750, z == 1.0);
        for (size_t n = 0; n < first; ++n)
            ASSERT_EQ(out[n], 0.0f);
        for (int k = 0; k < 32; ++k)
        {
            const double p = std::max(1.0, (k + 1 - z) * 64.0);
            EXPECT_NEAR(out[first + size_t(k)], 0.25 * stepAt(p), 2e-7) << k;
            EXPECT_LT(out[first + size_t(k)], 0.25f * 1.09f);
            EXPECT_GT(out[first + size_t(k)], -0.25f * 0.09f);
        }
        EXPECT_LT(out[first + 15], 0.125f);
        EXPECT_GT(out[first + 16], 0.125f);
        for (size_t n = first + 32; n < out.size(); ++n)
            ASSERT_EQ(out[n], 0.25f) << n;
    }
}

// A constant 0.25 from the first sample settles at exactly 0.25 within 64
// samples at any device rate up to the working rate.
TEST(ConverterHold, ConstantInputSettlesExactly)
{
    for (int deviceStep : { 48000, 44100, 40000, 32000, 28604, 22050, 8287 })
    {
        const std::vector<float> out = runHold(std::vector<float>(4000, 0.25f), holdSettings(deviceStep, 48000, 128));
        for (size_t n = 64; n < out.size(); ++n)
            ASSERT_EQ(out[n], 0.25f) << deviceStep << " at " << n;
    }
}

// Each tick takes the signal 15 samples before the tick instant.
TEST(ConverterHold, SamplesFifteenSamplesBeforeTheTickInstant)
{
    constexpr double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * 440.0 / 48000.0;
    std::vector<float> sine(3000);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = float(0.8 * std::sin(w * double(n)));

    auto hold = std::make_unique<BandLimitedHold>();
    hold->clear();
    WindowedRing<32> ring;
    ring.clear();
    CoreTables::fillOnce();
    const HoldSettings settings = holdSettings(44100, 48000, 32768);
    int checked = 0;
    for (size_t n = 0; n < sine.size(); ++n)
    {
        ring.write(std::uint32_t(n), sine[n]);
        hold->step(ring, std::uint32_t(n), settings);
        if (n >= 64 && hold->lastTick.ticked)
        {
            const double instant = double(n) - 1.0 + hold->lastTick.tickFraction;
            ASSERT_NEAR(hold->heldValue, 0.8 * std::sin(w * (instant - 15.0)), 1e-4) << n;
            ++checked;
        }
    }
    EXPECT_GT(checked, 2500);
}

// A step in the anti-aliased signal leaves the hold 31 samples later, plus
// at most one device period for the next tick, on every device and rate;
// the fast path is the quantised signal of exactly 31 samples back.
TEST(ConverterHold, StepLeavesThirtyOneSamplesLateOnEveryDeviceAndRate)
{
    constexpr size_t stepAt = 300;
    std::vector<float> input(700, 0.0f);
    for (size_t n = stepAt; n < input.size(); ++n)
        input[n] = 0.5f;

    for (float fs : { 8000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        const ConverterRates rates = ConverterRates::forRate(fs);
        for (float device = 0; device <= 8; ++device)
            for (float s1000Rate : { 0.0f, 1.0f })
                for (float amigaRate : { 0.0f, 2.0f })
                {
                    ControlValues c;
                    c.device = device;
                    c.s1000Rate = s1000Rate;
                    c.amigaRate = amigaRate;
                    const DeviceSettings d = deviceSettingsFor(c, rates);
                    const HoldSettings settings { d.deviceStep, rates.rateStep, d.fastDevice, d.quantiserSteps, d.maxLevel };
                    SCOPED_TRACE(testing::Message() << "Device " << device << " at " << d.deviceRate << " Hz, fs " << fs);

                    const std::vector<float> out = runHold(input, settings);
                    size_t crossing = 0;
                    while (out[crossing] < 0.25f)
                        ++crossing;
                    const double delay = double(crossing - stepAt);
                    if (d.fastDevice)
                    {
                        EXPECT_EQ(delay, 31.0);
                        for (size_t n = 31; n < out.size(); ++n)
                            ASSERT_EQ(out[n], quantise(input[n - 31], d.quantiserSteps, d.maxLevel));
                    }
                    else
                    {
                        EXPECT_GE(delay, 30.0);
                        EXPECT_LE(delay, 32.0 + double(rates.rateStep) / double(d.deviceStep));
                        if (d.deviceStep == rates.rateStep)
                        {
                            EXPECT_EQ(delay, 31.0);
                        }
                    }
                    for (size_t n = stepAt + 100; n < out.size(); ++n)
                        ASSERT_EQ(out[n], 0.5f);
                }
    }
}
