// Golden renders: a table of settings, each rendered from one fixed stereo
// signal through the whole core in uneven blocks, and fixed by a hash of every
// output bit. A speed-up or a refactor of the core must keep every hash.
//
// After a change that is meant to move the output, rewrite the reference with
//   MVT_GOLDEN_WRITE=1 build/tests/dsp_tests --gtest_filter='GoldenRender*'
// and name the cases whose hashes moved (git diff tests/dsp/golden_renders.txt).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/CoreFixture.h"

namespace
{
using Slot = float ControlValues::*;

// One control write scheduled during a render: a pointer to a ControlValues member and the value
// to store in it.
struct Change
{
    double atSeconds; // applied at the first block boundary at or after this time
    Slot slot;
    float value;
};

// One golden render; its name is its key in the reference file, so each name must be unique.
struct GoldenCase
{
    std::string name;
    int rate;
    std::vector<Change> changes; // at 0 s: the settings held from the start
    double seconds = 1.0;
    bool nanSample = false; // one NaN in the left input at 0.3 s
};

// Left: an exponential sweep 40 Hz .. 12 kHz over noise, rising to 1.4 in the
// last quarter; right: two tones with bursts. Different channels catch a
// channel swap; the loud end drives every clip and saturator.
std::vector<float> testSignal(int rate, size_t length, int channel)
{
    // The noise seed differs by channel, so the two channels never share noise.
    std::vector<float> v(length);
    uint32_t seed = 0x1234567u + uint32_t(channel);
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = double(i) / rate;
        seed = seed * 1664525u + 1013904223u;
        // The seed, read as signed, divided by 2^31 gives noise in [-1, 1).
        const double noise = double(int32_t(seed)) / 2147483648.0;
        // Half level for the first 0.75 s, then 1.4, which is above full scale.
        const double level = t < 0.75 ? 0.5 : 1.4;
        double x;
        if (channel == 0)
        {
            // 40 × 300^(t mod 1) sweeps 40 Hz to 12 kHz each second; the phase is accumulated so
            // the sine stays continuous as the frequency changes.
            const double f = 40.0 * std::pow(300.0, std::fmod(t, 1.0));
            phase += 6.283185307179586 * f / rate;
            x = level * (0.8 * std::sin(phase) + 0.1 * noise);
        }
        else
        {
            // Full level for the first 0.02 s of each 0.125 s, 0.3 for the rest.
            const double burst = std::fmod(t, 0.125) < 0.02 ? 1.0 : 0.3;
            x = level * burst * (0.5 * std::sin(6.283185307179586 * 220.0 * t) + 0.3 * std::sin(6.283185307179586 * 3135.0 * t))
                + 0.05 * noise;
        }
        v[i] = float(x);
    }
    return v;
}

// Folds the four bytes of the float's bit pattern, lowest first, into a 64-bit FNV-1a hash, so -0
// and +0, or two different NaNs, hash differently.
uint64_t fnv1a(uint64_t h, float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int b = 0; b < 4; ++b)
    {
        h ^= (bits >> (8 * b)) & 0xffu;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Uneven blocks, so state carried across block boundaries and any per-block
// work are both covered.
constexpr int blockPattern[] = { 512, 512, 7, 300, 1, 64, 1024, 33 };

struct Render
{
    uint64_t hash;
    float peak;
    size_t nonFinite;
};

enum class Run
{
    compute,
    sampleBySample
};

struct Outputs
{
    std::vector<float> left, right;
};

// Renders a case from a fresh core with the same uneven blocks for either path, so the two paths
// can be compared sample for sample.
Outputs renderOutputs(const GoldenCase& c, Run run)
{
    auto core = makeCore(c.rate);
    const size_t length = size_t(c.seconds * c.rate);
    std::vector<float> in0 = testSignal(c.rate, length, 0), in1 = testSignal(c.rate, length, 1);
    if (c.nanSample)
        in0[size_t(0.3 * c.rate)] = std::nanf("");
    Outputs out { std::vector<float>(length), std::vector<float>(length) };

    size_t next = 0;
    // Writes every change that is due by this block's first sample; it stops at the first one that
    // is not, so the changes must be listed in time order.
    auto applyDue = [&](size_t at) {
        // A change at 0.2 s at 48 kHz (9600) waits for a block boundary: the cycle of blocks is
        // 2453 long, the boundaries near it are 8755 and 9779, so it lands at 9779.
        while (next < c.changes.size() && c.changes[next].atSeconds * c.rate <= double(at))
        {
            core->zones.*(c.changes[next].slot) = c.changes[next].value;
            ++next;
        }
    };
    size_t offset = 0;
    for (size_t b = 0; offset < length; ++b)
    {
        applyDue(offset);
        // Cycles through the block sizes; the last block is cut down to what is left.
        const int n = int(std::min<size_t>(size_t(blockPattern[b % std::size(blockPattern)]), length - offset));
        float* ins[2] = { in0.data() + offset, in1.data() + offset };
        float* outs[2] = { out.left.data() + offset, out.right.data() + offset };
        if (run == Run::compute)
            core->compute(n, ins, outs);
        else
            core->computeSampleBySample(n, ins, outs);
        offset += size_t(n);
    }
    return out;
}

// Hashes left then right for each sample, and counts non-finite samples apart from the peak, which
// is taken over finite ones only.
Render render(const GoldenCase& c)
{
    const Outputs out = renderOutputs(c, Run::compute);
    // The hash starts from the 64-bit FNV offset basis.
    Render r { 0xcbf29ce484222325ull, 0.0f, 0 };
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        r.hash = fnv1a(fnv1a(r.hash, out.left[i]), out.right[i]);
        for (float x : { out.left[i], out.right[i] })
        {
            if (!std::isfinite(x))
                ++r.nonFinite;
            else
                r.peak = std::max(r.peak, std::fabs(x));
        }
    }
    return r;
}

// Builds the table the two tests share: each device, the devices' rate options, every tape machine
// and variant, heavy settings, stretch, repitch and tape stop at several rates, plus control
// changes during a render and NaN input.
std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    // The names follow the order of the Device menu, so d is also the device number.
    const char* deviceNames[] = { "clean", "s1000", "s900", "s950hi", "s950lofi", "s612", "amiga", "amigaled", "amiga14" };
    for (int rate : { 44100, 48000, 96000 })
        for (int d = 0; d < 9; ++d)
            cases.push_back({ std::string("device-") + deviceNames[d] + "-" + std::to_string(rate), rate,
                              { { 0, &ControlValues::device, float(d) } } });
    for (int rate : { 44100, 48000, 96000 })
    {
        const std::string at = "-" + std::to_string(rate);
        // Each option is set together with its own device: 1 is S1000, 6 Amiga and 7 Amiga+LED.
        cases.push_back({ "s1000-22k" + at, rate, { { 0, &ControlValues::device, 1 }, { 0, &ControlValues::s1000Rate, 1 } } });
        for (int r = 1; r <= 2; ++r)
            cases.push_back({ "amiga-rate" + std::to_string(r) + at, rate,
                              { { 0, &ControlValues::device, 6 }, { 0, &ControlValues::amigaRate, float(r) } } });
        cases.push_back({ "amiga-ntsc-a1200" + at, rate,
                          { { 0, &ControlValues::device, 7 }, { 0, &ControlValues::amigaClock, 1 },
                            { 0, &ControlValues::amigaModel, 1 } } });
    }
    cases.push_back({ "device-switches-48000", 48000,
                      { { 0.2, &ControlValues::device, 4 }, { 0.5, &ControlValues::device, 8 }, { 0.7, &ControlValues::device, 0 } } });
    cases.push_back({ "gains-48000", 48000,
                      { { 0, &ControlValues::device, 5 }, { 0, &ControlValues::inputGain, 12 }, { 0.4, &ControlValues::outputGain, -9 },
                        { 0.6, &ControlValues::inputGain, -24 } } });

    // Every machine at each of its variants (variants past a machine's last clamp to it).
    for (int m = 0; m < 12; ++m)
        for (int v = 0; v < 4; ++v)
            cases.push_back({ "machine" + std::to_string(m) + "-variant" + std::to_string(v) + "-48000", 48000,
                              { { 0, &ControlValues::tapeMachine, float(m) }, { 0, &ControlValues::tapeVariant, float(v) } },
                              0.5 });
    for (int rate : { 44100, 96000 })
        for (int m : { 0, 6, 11 })
            cases.push_back({ "machine" + std::to_string(m) + "-variant1-" + std::to_string(rate), rate,
                              { { 0, &ControlValues::tapeMachine, float(m) }, { 0, &ControlValues::tapeVariant, 1 } } });
    cases.push_back({ "machine-switches-48000", 48000,
                      { { 0.2, &ControlValues::tapeMachine, 11 }, { 0.5, &ControlValues::tapeVariant, 2 },
                        { 0.7, &ControlValues::tapeMachine, 0 } } });

    // Maximum input gain, drive, wear and flutter with zero bias, kept partly dry, to push every
    // saturator at each rate up to 192 kHz.
    const std::vector<Change> heavy = { { 0, &ControlValues::inputGain, 24 }, { 0, &ControlValues::tapeDrive, 1 },
                                        { 0, &ControlValues::tapeWear, 1 },   { 0, &ControlValues::tapeBias, 0 },
                                        { 0, &ControlValues::wowFlutter, 1 }, { 0, &ControlValues::tapeMix, 0.6f } };
    for (int rate : { 44100, 48000, 96000, 192000 })
        cases.push_back({ "heavy-" + std::to_string(rate), rate, heavy });
    cases.push_back({ "defaults-192000", 192000, {} });
    cases.push_back({ "drive-sweep-48000", 48000,
                      { { 0, &ControlValues::tapeDrive, 0 }, { 0.25, &ControlValues::tapeDrive, 0.7f }, { 0.5, &ControlValues::tapeBias, 1 },
                        { 0.7, &ControlValues::tapeMix, 0 }, { 0.8, &ControlValues::wowFlutter, 0 } } });

    for (int rate : { 44100, 48000, 96000 })
    {
        const std::string at = "-" + std::to_string(rate);
        cases.push_back({ "stretch-rhythmic-x2-up7" + at, rate,
                          { { 0, &ControlValues::stretchOn, 1 }, { 0, &ControlValues::stretch, 2 }, { 0, &ControlValues::repitch, 7 },
                            { 0.6, &ControlValues::stretchOn, 0 } },
                          1.5 });
        cases.push_back({ "stretch-melodic-x05-down12" + at, rate,
                          { { 0, &ControlValues::mode, 1 }, { 0, &ControlValues::stretchOn, 1 }, { 0, &ControlValues::stretch, 0.5f },
                            { 0, &ControlValues::repitch, -12 }, { 0, &ControlValues::grainSize, 120 }, { 0, &ControlValues::fade, 50 } },
                          1.5 });
    }
    cases.push_back({ "stretch-sync-latch-48000", 48000,
                      { { 0, &ControlValues::syncStretch, 1 }, { 0, &ControlValues::stretch, 2.9f }, { 0, &ControlValues::stretchLatch, 1 },
                        { 0.1, &ControlValues::stretchOn, 1 }, { 0.15, &ControlValues::stretchOn, 0 }, { 0.8, &ControlValues::stretchOn, 1 },
                        { 0.85, &ControlValues::stretchOn, 0 } },
                      1.2 });
    cases.push_back({ "repitch-only-48000", 48000, { { 0, &ControlValues::repitch, -5 }, { 0.5, &ControlValues::repitch, 12 } } });
    cases.push_back({ "grain-shrink-48000", 48000,
                      { { 0, &ControlValues::mode, 1 }, { 0, &ControlValues::stretchOn, 1 }, { 0, &ControlValues::stretch, 1.7f },
                        { 0.4, &ControlValues::mode, 0 }, { 0.4, &ControlValues::grainSize, 5 } } });

    for (int rate : { 44100, 48000, 96000 })
    {
        const std::string at = "-" + std::to_string(rate);
        cases.push_back({ "tapestop-momentary" + at, rate,
                          { { 0.1, &ControlValues::tapeStop, 1 }, { 0.6, &ControlValues::tapeStop, 0 } }, 1.2 });
        cases.push_back({ "tapestop-latched" + at, rate,
                          { { 0, &ControlValues::latch, 1 }, { 0, &ControlValues::stopCurve, 0.9f }, { 0.1, &ControlValues::tapeStop, 1 },
                            { 0.15, &ControlValues::tapeStop, 0 }, { 0.7, &ControlValues::tapeStop, 1 }, { 0.75, &ControlValues::tapeStop, 0 } },
                          1.2 });
        cases.push_back({ "tapestop-loop" + at, rate,
                          { { 0, &ControlValues::loop, 1 }, { 0, &ControlValues::stopTime, 1 }, { 0, &ControlValues::stopCurve, 0.1f },
                            { 0, &ControlValues::bpm, 150 } },
                          1.5 });
    }
    cases.push_back({ "mute-volume-48000", 48000,
                      { { 0.3, &ControlValues::mute, 1 }, { 0.5, &ControlValues::mute, 0 }, { 0.6, &ControlValues::volume, 0.2f } } });
    // A NaN enters the left input at 0.3 s; the render must still stay finite and audible.
    cases.push_back({ "nan-input-defaults-48000", 48000, {}, 1.0, true });
    cases.push_back({ "nan-input-stretch-48000", 48000, { { 0, &ControlValues::stretchOn, 1 }, { 0, &ControlValues::repitch, 3 } }, 1.0, true });
    return cases;
}

// The path comes from the MVT_GOLDEN_FILE macro, so reading and rewriting use the same file.
std::string goldenFile() { return MVT_GOLDEN_FILE; }

std::map<std::string, std::string> readReference()
{
    std::map<std::string, std::string> reference;
    std::ifstream file(goldenFile());
    std::string name, hash;
    // Whitespace-separated name and hash pairs; a missing file gives an empty map, and the first
    // case then stops the test.
    while (file >> name >> hash)
        reference[name] = hash;
    return reference;
}

// Lower-case hex with no leading zeros, the form that is written out and compared as text.
std::string hex(uint64_t h)
{
    std::ostringstream s;
    s << std::hex << h;
    return s.str();
}
} // namespace

TEST(GoldenRender, EveryCaseKeepsItsOutputBits)
{
    // In write mode every case is still rendered and checked for peak and finite output, but none
    // is compared with the old reference.
    const bool write = std::getenv("MVT_GOLDEN_WRITE") != nullptr;
    const auto reference = readReference();
    std::ostringstream rewritten;
    for (const auto& c : goldenCases())
    {
        const Render r = render(c);
        rewritten << c.name << ' ' << hex(r.hash) << '\n';
        // A reference of silence or of the clamp's NaN value would guard nothing.
        EXPECT_GT(r.peak, 1e-3f) << c.name;
        EXPECT_EQ(r.nonFinite, 0u) << c.name;
        // Skipping the comparison lets new or changed cases be written even when they have no
        // reference yet.
        if (write)
            continue;
        const auto it = reference.find(c.name);
        // ASSERT ends the test at the first case missing from the reference.
        ASSERT_NE(it, reference.end()) << c.name << " has no reference in " << goldenFile();
        EXPECT_EQ(hex(r.hash), it->second) << c.name << ": output bits changed";
    }
    if (write)
    {
        // The whole file is replaced by the current hashes, then the test is reported as skipped,
        // not passed.
        std::ofstream(goldenFile()) << rewritten.str();
        GTEST_SKIP() << "reference rewritten: " << goldenFile();
    }
}

// compute() runs the stages in passes and side by side; every case must
// give what the chain gives one sample at a time through each stage's step.
TEST(GoldenRender, ComputeGivesTheChainSampleBySample)
{
    for (const auto& c : goldenCases())
    {
        const Outputs fast = renderOutputs(c, Run::compute);
        const Outputs chain = renderOutputs(c, Run::sampleBySample);
        size_t firstDifference = fast.left.size();
        // Bits are compared with memcmp, so NaNs must match bit for bit and -0 must not stand in
        // for +0; the loop stops at the first sample that differs in either channel.
        for (size_t i = 0; i < fast.left.size() && firstDifference == fast.left.size(); ++i)
            if (std::memcmp(&fast.left[i], &chain.left[i], sizeof(float)) != 0
                || std::memcmp(&fast.right[i], &chain.right[i], sizeof(float)) != 0)
                firstDifference = i;
        EXPECT_EQ(firstDifference, fast.left.size())
            << c.name << ": first differs at sample " << firstDifference << " (" << fast.left[firstDifference]
            << " against " << chain.left[firstDifference] << ")";
    }
}
