#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/ConverterTestRig.h"
#include "stages/converter/InputDrive.h"
#include "stages/converter/Quantiser.h"

namespace
{
// One setting of the converter's option controls.
struct DeviceOption
{
    float device, s1000Rate, amigaRate, amigaClock, amigaModel;

    void apply(ControlValues& c) const
    {
        c.device = device;
        c.s1000Rate = s1000Rate;
        c.amigaRate = amigaRate;
        c.amigaClock = amigaClock;
        c.amigaModel = amigaModel;
    }
};

// Every device with each of its rate, clock and model options.
std::vector<DeviceOption> everyDeviceOption()
{
    std::vector<DeviceOption> options;
    for (float device = 0; device <= 5; ++device)
        options.push_back({ device, 0, 0, 0, 0 });
    options.push_back({ 1, 1, 0, 0, 0 });
    for (float device = 6; device <= 8; ++device)
        for (float rate = 0; rate <= 2; ++rate)
            for (float clock = 0; clock <= 1; ++clock)
                for (float model = 0; model <= 1; ++model)
                    options.push_back({ device, 0, rate, clock, model });
    return options;
}

// Full-scale noise on both channels, summed.
std::vector<float> fullScaleNoise(size_t n, std::uint32_t seed = 99u)
{
    std::vector<float> left = converterTestNoise(n, 1.0f, seed), right = converterTestNoise(n, 1.0f, seed * 7u + 3u);
    for (size_t i = 0; i < n; ++i)
        left[i] += right[i];
    return left;
}
} // namespace

// Clean is the input sum times the input gain of its own sample, halved,
// times the current output gain, exactly 31 samples late, from the first
// sample on, through gain changes.
TEST(Converter, CleanIsTheDelayedInputTimesTheGainsBitForBit)
{
    auto rig = makeConverterRig(48000.0f);
    const std::vector<float> input = converterTestNoise(3000, 1.5f);
    const float inputGains[3] = { 6.3f, -11.0f, 0.0f };
    const float outputGains[3] = { -3.7f, 2.5f, 24.0f };

    ControlSmoothing expectedSmoothing;
    SampleClock expectedClock;
    std::vector<float> inputTimesGain, expected;
    for (int block = 0; block < 3; ++block)
    {
        rig->controls.inputGain = inputGains[block];
        rig->controls.outputGain = outputGains[block];
        const std::vector<float> part(input.begin() + block * 1000, input.begin() + (block + 1) * 1000);
        const std::vector<float> out = rig->run(part);
        for (size_t i = 0; i < part.size(); ++i)
        {
            const SmoothedControls s = expectedSmoothing.step(rig->controls, expectedClock.pastFirstSample);
            expectedClock.advance();
            inputTimesGain.push_back(part[i] * std::pow(10.0f, s.inputGain * 0.05f));
            const size_t n = inputTimesGain.size() - 1;
            const float delayed = n >= 31 ? inputTimesGain[n - 31] : 0.0f;
            ASSERT_EQ(out[i], delayed * 0.5f * std::pow(10.0f, s.outputGain * 0.05f)) << n;
        }
    }
}

TEST(Converter, SilenceStaysExactlyZeroOnEveryDevice)
{
    for (const DeviceOption& option : everyDeviceOption())
        for (float fs : { 44100.0f, 48000.0f })
        {
            auto rig = makeConverterRig(fs);
            option.apply(rig->controls);
            for (float out : rig->runSilence(2000))
                ASSERT_EQ(out, 0.0f) << "Device " << option.device << " at " << fs;
        }
}

// The samplers' drive is DC-blocked at 5 Hz; Clean and the Amiga variants
// take the plain half level.
TEST(Converter, ConstantInputDrive)
{
    for (float device = 0; device <= 8; ++device)
    {
        auto rig = makeConverterRig(48000.0f);
        rig->controls.device = device;
        rig->controls.inputGain = 6.0f;
        rig->run(std::vector<float>(48000, 0.4f));
        const float g = std::pow(10.0f, 6.0f * 0.05f);
        const float driveOut = rig->recorded.back().driveOut;
        if (device >= 1 && device <= 5)
        {
            EXPECT_LT(std::fabs(driveOut), 1e-6f) << device;
            EXPECT_GT(rig->recorded[0].driveOut, 0.1f) << device;
        }
        else
            EXPECT_EQ(driveOut, 0.4f * g * 0.5f) << device;
    }
}

// The drive curve's odd part is tanh(0.5 k g x) / k; its even part, the
// second-harmonic source, is 0.0175 (g x)^2 at the common drive k = 2.2 and
// scales with k: 0.0063636 at the S1000's 0.8, 0.0254545 at the S900's 3.2.
TEST(ConverterInputDrive, OddAndEvenPartsOfTheCurve)
{
    struct Case
    {
        float k, g;
        double even;
    };
    for (const Case c : { Case { 2.2f, 1.0f, 0.0175 }, Case { 2.2f, 2.0f, 0.07 }, Case { 0.8f, 1.0f, 0.0063636364 },
                          Case { 3.2f, 1.0f, 0.0254545455 } })
        for (const float x : { 0.25f, 0.5f, 1.0f })
        {
            const double plus = InputDrive::curve(x, c.g, c.k);
            const double minus = InputDrive::curve(-x, c.g, c.k);
            EXPECT_NEAR((plus + minus) / 2.0, c.even * x * x, 1e-7) << "k " << c.k << " g " << c.g << " x " << x;
            EXPECT_NEAR((plus - minus) / 2.0, std::tanh(0.5 * c.k * c.g * x) / c.k, 1e-6)
                << "k " << c.k << " g " << c.g << " x " << x;
        }
}

// S950 Hi at 44.1 kHz is faster than the working rate: no hold, only the
// quantised anti-aliased signal of 31 samples back.
TEST(Converter, FastDeviceQuantisesTheDelayedSignal)
{
    auto rig = makeConverterRig(44100.0f);
    rig->controls.device = 3;
    ASSERT_TRUE(deviceSettingsFor(rig->controls, rig->stage->rates).fastDevice);
    rig->run(converterTestNoise(2000, 1.0f));
    const float n = 2048.0f;
    for (size_t i = 31; i < rig->recorded.size(); ++i)
        ASSERT_EQ(rig->recorded[i].holdOut, quantise(rig->recorded[i - 31].antiAliasOut, n, (n - 1) / n)) << i;
}

TEST(Converter, SplitBlocksGiveTheSameOutput)
{
    const std::vector<float> input = converterTestNoise(5000, 0.9f);
    for (const DeviceOption& option : everyDeviceOption())
    {
        auto whole = makeConverterRig(48000.0f);
        auto split = makeConverterRig(48000.0f);
        option.apply(whole->controls);
        option.apply(split->controls);
        const std::vector<float> expected = whole->run(input);
        std::vector<float> got;
        for (size_t offset = 0, size = 1; offset < input.size(); offset += size, size = size * 3 % 613 + 1)
        {
            const size_t end = std::min(input.size(), offset + size);
            const std::vector<float> out = split->run(std::vector<float>(input.begin() + long(offset), input.begin() + long(end)));
            got.insert(got.end(), out.begin(), out.end());
        }
        ASSERT_EQ(got, expected) << "Device " << option.device;
    }
}

// The core runs the converter in passes; passes of any length, those
// shorter than the hold's four newest window entries too, give what single
// samples give, the held value's clock and residuals included.
TEST(Converter, PassesGiveWhatSingleSamplesGive)
{
    const std::vector<float> input = fullScaleNoise(3000, 5u);
    for (const DeviceOption& option : everyDeviceOption())
    {
        auto single = makeConverterRig(48000.0f);
        auto passes = makeConverterRig(48000.0f);
        option.apply(single->controls);
        option.apply(passes->controls);
        const std::vector<float> expected = single->run(input);

        std::vector<float> got;
        passes->beginBlock();
        SmoothedControls smoothed[maxPassLength];
        SampleClock clocks[maxPassLength];
        float signal[maxPassLength];
        for (size_t offset = 0, n = 1; offset < input.size(); offset += n, n = n % maxPassLength + 1)
        {
            n = std::min(n, input.size() - offset);
            for (size_t i = 0; i < n; ++i)
            {
                smoothed[i] = passes->smoothing.step(passes->controls, passes->clock.pastFirstSample);
                clocks[i] = passes->clock;
                passes->clock.advance();
                signal[i] = input[offset + i];
            }
            passes->stage->process(int(n), signal, smoothed, clocks);
            got.insert(got.end(), signal, signal + n);
        }
        ASSERT_EQ(got, expected) << "Device " << option.device;
    }
}

// Switching the S1000 to 22.05k between blocks picks up the low-rate
// cascade where it was: it ran all along on the same drive.
TEST(Converter, S1000RateSwitchContinuesTheLowRateCascade)
{
    const std::vector<float> input = converterTestNoise(6000, 0.8f);
    auto switched = makeConverterRig(48000.0f);
    auto lowRate = makeConverterRig(48000.0f);
    switched->controls.device = lowRate->controls.device = 1;
    lowRate->controls.s1000Rate = 1;
    const std::vector<float> first(input.begin(), input.begin() + 3000), second(input.begin() + 3000, input.end());
    switched->run(first);
    lowRate->run(first);
    switched->controls.s1000Rate = 1;
    switched->run(second);
    lowRate->run(second);
    EXPECT_EQ(switched->stage->block.device.deviceRate, 22050.0f);
    for (size_t i = 3000; i < input.size(); ++i)
        ASSERT_EQ(switched->recorded[i].antiAliasOut, lowRate->recorded[i].antiAliasOut) << i;
    // No jump at the switch beyond what the signal itself does.
    float largest = 0.0f;
    for (size_t i = 2500; i < input.size(); ++i)
        largest = std::max(largest, std::fabs(switched->recorded[i].converterOut - switched->recorded[i - 1].converterOut));
    EXPECT_LT(std::fabs(switched->recorded[3000].converterOut - switched->recorded[2999].converterOut), largest);
}

// Noise at full scale through every device and option, one after the other
// on one converter and then once more, at working rates from 1 to 384 kHz:
// every chain runs on every sample, so one unstable chain would show up on
// a later device.
TEST(Converter, StaysFiniteAndBoundedAtEveryRate)
{
    const std::vector<DeviceOption> options = everyDeviceOption();
    for (float fs : { 1.0f, 100.0f, 1000.0f, 8000.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f,
                      192000.0f, 384000.0f })
    {
        auto rig = makeConverterRig(std::min(fs, 192000.0f));
        rig->record = false;
        float largest = 0.0f;
        for (int pass = 0; pass < 2; ++pass)
            for (const DeviceOption& option : options)
            {
                option.apply(rig->controls);
                for (float out : rig->run(fullScaleNoise(4096, std::uint32_t(fs) + std::uint32_t(pass))))
                {
                    ASSERT_TRUE(std::isfinite(out)) << "Device " << option.device << " at " << fs;
                    largest = std::max(largest, std::fabs(out));
                }
            }
        EXPECT_LT(largest, 2.5f) << fs;
    }
}

namespace
{
// The device clock as first drawn up: one subtraction per tick and no bound,
// in 64 bits so that the test itself does not overflow.
struct UnboundedClock
{
    long long phase = 0;

    bool advance(int deviceStep, int rateStep)
    {
        const long long s = phase + deviceStep;
        const bool ticked = s >= rateStep;
        phase = ticked ? s - rateStep : s;
        return ticked;
    }
};
} // namespace

// The fault: a device faster than the working rate runs the phase up by
// deviceStep - rateStep per sample, past a 32-bit int after about 12.5 s
// (S950 Hi at 44.1 kHz), and the next slower device then ticks on every
// sample until the phase has come back down.
TEST(ConverterDeviceClock, UnboundedPhaseRunsAwayBehindAFastDevice)
{
    UnboundedClock clock;
    const long long samples = 12.5 * 44100;
    for (long long i = 0; i < samples; ++i)
        clock.advance(48000, 44100);
    EXPECT_GT(clock.phase, 2147483647LL);

    UnboundedClock oneSecond;
    for (int i = 0; i < 44100; ++i)
        oneSecond.advance(48000, 44100);
    int ticks = 0;
    for (int i = 0; i < 1000; ++i)
        ticks += oneSecond.advance(22050, 44100) ? 1 : 0;
    EXPECT_EQ(ticks, 1000);
}

TEST(ConverterDeviceClock, FastDeviceLeavesThePhaseWhereItWas)
{
    DeviceClock clock, reference;
    for (int i = 0; i < 7; ++i)
    {
        clock.advance(22050, 44100, false);
        reference.advance(22050, 44100, false);
    }
    const int before = clock.devicePhase;
    for (int i = 0; i < 20 * 44100; ++i)
    {
        const DeviceClock::Tick t = clock.advance(48000, 44100, true);
        ASSERT_TRUE(t.ticked);
        ASSERT_EQ(clock.devicePhase, before);
    }
    for (int i = 0; i < 1000; ++i)
    {
        const DeviceClock::Tick a = clock.advance(22050, 44100, false), b = reference.advance(22050, 44100, false);
        ASSERT_EQ(a.ticked, b.ticked) << i;
        ASSERT_EQ(a.tickFraction, b.tickFraction) << i;
    }
}

// A device just above a working rate that still uses the hold: it ticks on
// every sample at the earliest instant once its phase reaches a period, as
// before, but the phase stays bounded.
TEST(ConverterDeviceClock, PhaseOfADeviceJustAboveTheWorkingRateStaysBounded)
{
    DeviceClock clock;
    UnboundedClock unbounded;
    for (int i = 0; i < 200000; ++i)
    {
        const long long previous = unbounded.phase;
        const DeviceClock::Tick t = clock.advance(48000, 47999, false);
        ASSERT_EQ(t.ticked, unbounded.advance(48000, 47999));
        const float z = float(47999 - previous) / 48000.0f;
        ASSERT_EQ(t.tickFraction, std::max(std::min(z, 1.0f), 0.000001f)) << i;
        ASSERT_LE(clock.devicePhase, 47999);
    }
    EXPECT_GT(unbounded.phase, 47999);
}

// Twenty seconds of S950 Hi at 44.1 kHz (a fast device), then S950 Lo-Fi:
// the same output, bit for bit, as after a fast device that ran for a moment.
TEST(Converter, SlowerDeviceAfterAFastOneStartsAsIfTheFastOneNeverRan)
{
    auto longRun = makeConverterRig(44100.0f);
    auto shortRun = makeConverterRig(44100.0f);
    longRun->record = shortRun->record = false;
    longRun->controls.device = shortRun->controls.device = 3;
    longRun->runSilence(20 * 44100);
    shortRun->runSilence(64);
    longRun->controls.device = shortRun->controls.device = 4;
    const std::vector<float> input = converterTestNoise(4000, 0.7f);
    longRun->record = shortRun->record = true;
    const std::vector<float> a = longRun->run(input), b = shortRun->run(input);
    EXPECT_EQ(a, b);
    int ticks = 0;
    for (size_t i = 0; i < 1000; ++i)
        ticks += longRun->ticks[i].ticked ? 1 : 0;
    EXPECT_EQ(ticks, 500);
}

// Every ring reading stays exact while the shared ring index wraps: starting
// just below 2^31 (where a signed index would overflow) or just below 2^32
// (where the unsigned one wraps to 0) changes nothing.
TEST(Converter, RingReadsStayExactAcrossTheIndexWrap)
{
    const std::vector<float> input = converterTestNoise(400, 0.9f);
    for (const DeviceOption& option : everyDeviceOption())
    {
        std::vector<float> outputs[3];
        const std::uint32_t starts[3] = { 0u, 0x7FFFFFFFu - 150u, 0xFFFFFFFFu - 150u };
        for (int i = 0; i < 3; ++i)
        {
            auto rig = makeConverterRig(48000.0f, starts[i]);
            option.apply(rig->controls);
            outputs[i] = rig->run(input);
        }
        EXPECT_EQ(outputs[1], outputs[0]) << "Device " << option.device;
        EXPECT_EQ(outputs[2], outputs[0]) << "Device " << option.device;
    }
}
