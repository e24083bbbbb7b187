/*
 * Checks the core's whole frame, apart from the sound of its stages: how the given sample rate
 * sets the working rate and store lengths, the shared tables filled by the first init, the thirty
 * declared controls and their defaults, the output bound, how blocks and channels are handled,
 * clone, clear and init, the metadata, and the reported latency. ZoneCollector,
 * DeclarationRecorder and RecordingMeta are visitors handed to buildUserInterface or metadata;
 * they record what the core declares so the tests can compare it or write through the zones. Every
 * core comes from makeCore, so it is on the heap and already initialised.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OutputStage.h"
#include "blocks/ControlSmoother.h"
#include "dsp/CoreFixture.h"

namespace
{
// Fixed-seed noise for inputs, so two cores fed the same call get identical samples; seeds 3 and 4
// give the two different channels below.
std::vector<float> noise(size_t length, unsigned seed = 1)
{
    std::vector<float> v(length);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        // seed >> 8 is at most 2^24 - 1, so the int is never negative; % 20001 - 10000 gives
        // -10000..10000, and dividing by 20000 gives a value in [-0.5, 0.5].
        x = float(int(seed >> 8) % 20001 - 10000) / 20000.0f;
    }
    return v;
}
} // namespace

// The given rate is kept as given, but the working rate is clamped to 1..192000 Hz; the stretch
// and tape-stop stores hold 10 s and the repitch store 2 s at the working rate.
TEST(CoreRate, WorkingRateAndStoreLengths)
{
    struct Case
    {
        int given;
        float fs;
        int storeLength;
        int repitchStoreLength;
    };
    // For example, 384000 works at 192000, so the stores are 1920000 and 384000 long; 0 and -5
    // both work at 1 Hz, giving 10 and 2.
    for (const auto c : { Case { 48000, 48000.0f, 480000, 96000 }, Case { 0, 1.0f, 10, 2 },
                          Case { -5, 1.0f, 10, 2 }, Case { 384000, 192000.0f, 1920000, 384000 } })
    {
        auto core = makeCore(c.given);
        EXPECT_EQ(core->getSampleRate(), c.given);
        EXPECT_EQ(core->workingRate(), c.fs) << c.given;
        EXPECT_EQ(core->stretchRepitch.storeLength, c.storeLength) << c.given;
        EXPECT_EQ(core->stretchRepitch.repitchStoreLength, c.repitchStoreLength) << c.given;
        EXPECT_EQ(core->tapeStop.storeLength, c.storeLength) << c.given;
    }
}

// The tables are static and shared by every core, so a core only has to exist before they are
// read.
TEST(CoreTables, FixedValues)
{
    auto core = makeCore(48000); // the first init fills the tables
    // The sinc kernel peaks just above 1 at entry 1024, is close to zero 64 entries either side,
    // and its two ends are equal.
    EXPECT_NEAR(CoreTables::sincKernel[1024], 1.0000077f, 1e-7f);
    EXPECT_LT(std::fabs(CoreTables::sincKernel[960]), 4e-17f);
    EXPECT_LT(std::fabs(CoreTables::sincKernel[1088]), 4e-17f);
    EXPECT_EQ(CoreTables::sincKernel[0], CoreTables::sincKernel[2048]);
    // Summed in double so rounding over the whole table does not hide a drift from 64.
    const double kernelSum = std::accumulate(std::begin(CoreTables::sincKernel), std::end(CoreTables::sincKernel), 0.0);
    EXPECT_NEAR(kernelSum, 64.0, 1e-4);

    // The step integral rises from near zero to exactly 1 at entry 2048.
    EXPECT_NEAR(CoreTables::stepIntegral[0], 1.05e-7f, 0.01e-7f);
    EXPECT_FLOAT_EQ(CoreTables::stepIntegral[2048], 1.0f);
    // Entries either side of the middle add up to 1, so the step is odd-symmetric about its
    // centre.
    EXPECT_NEAR(CoreTables::stepIntegral[1023] + CoreTables::stepIntegral[1024], 1.0f, 1e-6f);
    // The dip to about -0.087 before the middle is the kernel's undershoot carried into the step.
    EXPECT_NEAR(*std::min_element(CoreTables::stepIntegral + 900, CoreTables::stepIntegral + 1000), -0.087f, 0.001f);

    // Exact values at entries 0, 16384 and 49152 mean one full cycle spans 65536 entries, with
    // 16384 per quarter.
    EXPECT_EQ(CoreTables::sineTable[0], 0.0f);
    EXPECT_EQ(CoreTables::sineTable[16384], 1.0f);
    EXPECT_EQ(CoreTables::sineTable[49152], -1.0f);
}

namespace
{
// Collects every declared control's label and zone.
struct ZoneCollector : UI
{
    // Keyed by label, so a label declared twice would keep only its last zone and shrink the count
    // the next test checks.
    std::map<std::string, float*> zones;

    void openTabBox(const char*) override {}
    void openHorizontalBox(const char*) override {}
    void openVerticalBox(const char*) override {}
    void closeBox() override {}
    // Only controls that own a zone are recorded; boxes, bargraphs and sound files are ignored.
    void addButton(const char* label, float* zone) override { zones[label] = zone; }
    void addCheckButton(const char* label, float* zone) override { zones[label] = zone; }
    void addVerticalSlider(const char* label, float* zone, float, float, float, float) override { zones[label] = zone; }
    void addHorizontalSlider(const char* label, float* zone, float, float, float, float) override { zones[label] = zone; }
    void addNumEntry(const char* label, float* zone, float, float, float, float) override { zones[label] = zone; }
    void addHorizontalBargraph(const char*, float*, float, float) override {}
    void addVerticalBargraph(const char*, float*, float, float) override {}
    void addSoundfile(const char*, const char*, Soundfile**) override {}
};
} // namespace

namespace
{
// Writes down every call of a walk, one line each.
struct DeclarationRecorder : UI
{
    std::vector<std::string> calls;
    // Keyed by zone, so its size counts distinct zones, not declarations.
    std::map<const float*, std::string> labels;

    // std::to_string prints six decimals, so 0.85 becomes "0.850000", as in the expected lines.
    static std::string number(float v) { return std::to_string(v); }
    void add(const char* how, const char* label, float* zone, const std::string& range = "")
    {
        labels[zone] = label;
        calls.push_back(std::string(how) + " " + label + range);
    }
    void openTabBox(const char* label) override { calls.push_back(std::string("tab ") + label); }
    void openHorizontalBox(const char* label) override { calls.push_back(std::string("hbox ") + label); }
    void openVerticalBox(const char* label) override { calls.push_back(std::string("vbox ") + label); }
    void closeBox() override { calls.push_back("close"); }
    void addButton(const char* label, float* zone) override { add("button", label, zone); }
    void addCheckButton(const char* label, float* zone) override { add("check", label, zone); }
    void addVerticalSlider(const char* label, float* zone, float i, float lo, float hi, float st) override
    {
        add("vslider", label, zone, " " + number(i) + " " + number(lo) + " " + number(hi) + " " + number(st));
    }
    void addHorizontalSlider(const char* label, float* zone, float i, float lo, float hi, float st) override
    {
        add("hslider", label, zone, " " + number(i) + " " + number(lo) + " " + number(hi) + " " + number(st));
    }
    void addNumEntry(const char* label, float* zone, float i, float lo, float hi, float st) override
    {
        add("entry", label, zone, " " + number(i) + " " + number(lo) + " " + number(hi) + " " + number(st));
    }
    void addHorizontalBargraph(const char* label, float*, float, float) override { calls.push_back(label); }
    void addVerticalBargraph(const char* label, float*, float, float) override { calls.push_back(label); }
    void addSoundfile(const char* label, const char*, Soundfile**) override { calls.push_back(label); }
    // Metadata lines get a two-space indent; each one comes in the walk before the control it
    // describes, so in the expected list it sits just above that control.
    void declare(float*, const char* key, const char* value) override
    {
        calls.push_back(std::string("  ") + key + ": " + value);
    }
};
} // namespace

// The walk as hosts of Faust processors see it: every declaration with its
// metadata, menus included, in order.
TEST(CoreControls, DeclaresTheThirtyControlsWithTheirMetadata)
{
    auto core = makeCore(48000);
    DeclarationRecorder recorder;
    // The walk has to match line for line, including the order of the controls, each menu string
    // and each tooltip, since hosts show these as given.
    core->buildUserInterface(&recorder);
    const std::vector<std::string> expected = {
        "vbox Morvantine",
        "  style: menu{'PAL':0;'NTSC':1}",
        "entry Amiga Clock 0.000000 0.000000 1.000000 1.000000",
        "  style: menu{'A500':0;'A1200':1}",
        "entry Amiga Model 0.000000 0.000000 1.000000 1.000000",
        "  style: menu{'Max 28.9k':0;'C-3 16.7k':1;'C-2 8.4k':2}",
        "entry Amiga Rate 0.000000 0.000000 2.000000 1.000000",
        "  style: knob",
        "hslider BPM 120.000000 30.000000 300.000000 0.010000",
        "  style: menu{'Clean (48k/16-bit)':0;'S1000 (44.1k/16-bit)':1;'S900/MPC60 (40k/12-bit)':2;"
        "'S950 Hi (48k/12-bit)':3;'S950 Lo-Fi (22k/12-bit)':4;'S612 (32k/12-bit)':5;'Amiga (28k/8-bit)':6;"
        "'Amiga+LED (28k/8-bit/7kHz)':7;'Amiga 14-bit (28k/14-bit)':8}",
        "entry Device 0.000000 0.000000 8.000000 1.000000",
        "  tooltip: Stretch engine release time",
        "  unit: ms",
        "hslider Fade 5.000000 1.000000 200.000000 1.000000",
        "  unit: ms",
        "hslider Grain Size 40.000000 5.000000 200.000000 1.000000",
        "  tooltip: Level into the sampler's converter: drives its input stage and clip",
        "  unit: dB",
        "hslider Input Gain 0.000000 -24.000000 24.000000 0.100000",
        "  tooltip: Latch the tape stop on/off with each press",
        "check Latch",
        "  tooltip: Auto stop/resume cycle at the Stop Time interval",
        "check Loop",
        "  style: menu{'Rhythmic':0;'Melodic':1}",
        "entry Mode 0.000000 0.000000 1.000000 1.000000",
        "check Mute",
        "  tooltip: Level out of the sampler's converter",
        "  unit: dB",
        "hslider Output Gain 0.000000 -24.000000 24.000000 0.100000",
        "  unit: st",
        "hslider Repitch 0.000000 -12.000000 12.000000 1.000000",
        "  style: menu{'44.1k':0;'22.05k':1}",
        "entry S1000 Rate 0.000000 0.000000 1.000000 1.000000",
        "hslider Stop Curve 0.500000 0.000000 1.000000 0.010000",
        "  style: menu{'1/32':0;'1/16':1;'1/8 Triplet':2;'1/16 Dotted':3;'1/8':4;'1/4 Triplet':5;'1/8 Dotted':6;"
        "'1/4':7;'1/2 Triplet':8;'1/4 Dotted':9;'1/2':10;'1/2 Dotted':11;'1/1 (Whole)':12}",
        "entry Stop Time 4.000000 0.000000 12.000000 1.000000",
        "hslider Stretch 1.000000 0.250000 4.000000 0.010000",
        "  tooltip: Latch Stretch on/off with each press",
        "check Stretch Latch",
        "check Stretch On",
        "  tooltip: Snap stretch knob to nearest musical interval",
        "check Sync Stretch",
        "hslider Tape Bias 0.500000 0.000000 1.000000 0.010000",
        "hslider Tape Drive 0.300000 0.000000 1.000000 0.010000",
        "  style: menu{'Studio Master':0;'Master Deck':1;'Pro 2-Track':2;'Flat Studio':3;'Lean Studio':4;"
        "'Broadcast Reel':5;'Vintage Reel':6;'1-Inch 8-Track':7;'Half-Inch 8-Track':8;'Home Reel':9;"
        "'Portable Reel':10;'Cassette Deck':11}",
        "entry Tape Machine 3.000000 0.000000 11.000000 1.000000",
        "hslider Tape Mix 1.000000 0.000000 1.000000 0.010000",
        "  tooltip: Engage tape stop",
        "button Tape Stop",
        "  tooltip: Speed or tone of the selected machine; clamps to the machine's last variant",
        "entry Tape Variant 0.000000 0.000000 3.000000 1.000000",
        "hslider Tape Wear 0.200000 0.000000 1.000000 0.010000",
        "hslider Volume 0.850000 0.000000 1.000000 0.010000",
        "hslider Wow Flutter 0.300000 0.000000 1.000000 0.010000",
        "close",
    };
    EXPECT_EQ(recorder.calls, expected);
    // Thirty distinct zones: no two controls write to the same float.
    EXPECT_EQ(recorder.labels.size(), 30u);
}

// Every one of the 30 zones, spoilt first, is back at its default after init.
TEST(CoreControls, InitResetsEveryZoneToItsDeclaredValue)
{
    const std::map<std::string, float> defaults = {
        { "Amiga Clock", 0.0f }, { "Amiga Model", 0.0f },  { "Amiga Rate", 0.0f },    { "BPM", 120.0f },
        { "Device", 0.0f },      { "Fade", 5.0f },         { "Grain Size", 40.0f },   { "Input Gain", 0.0f },
        { "Latch", 0.0f },       { "Loop", 0.0f },         { "Mode", 0.0f },          { "Mute", 0.0f },
        { "Output Gain", 0.0f }, { "Repitch", 0.0f },      { "S1000 Rate", 0.0f },    { "Stop Curve", 0.5f },
        { "Stop Time", 4.0f },   { "Stretch", 1.0f },      { "Stretch Latch", 0.0f }, { "Stretch On", 0.0f },
        { "Sync Stretch", 0.0f }, { "Tape Bias", 0.5f },   { "Tape Drive", 0.3f },    { "Tape Machine", 3.0f },
        { "Tape Mix", 1.0f },    { "Tape Stop", 0.0f },    { "Tape Variant", 0.0f },  { "Tape Wear", 0.2f },
        { "Volume", 0.85f },     { "Wow Flutter", 0.3f },
    };
    auto core = makeCore(48000);
    ZoneCollector collector;
    core->buildUserInterface(&collector);
    ASSERT_EQ(collector.zones.size(), defaults.size());
    // Ties the control struct to thirty floats, so adding a field without declaring it fails to
    // compile.
    static_assert(sizeof(ControlValues) == 30 * sizeof(float), "one zone per control");

    // Every zone is set to NaN first; since NaN equals nothing, any zone that init leaves alone
    // fails the comparison below.
    for (const auto& [label, zone] : collector.zones)
        *zone = std::numeric_limits<float>::quiet_NaN();
    // The re-init is at a different rate from the first, so the reset must not depend on the rate
    // staying the same.
    core->init(44100);
    std::set<float*> distinct;
    for (const auto& [label, value] : defaults)
    {
        ASSERT_EQ(collector.zones.count(label), 1u) << label;
        float* zone = collector.zones.at(label);
        distinct.insert(zone);
        EXPECT_EQ(*zone, value) << label;
    }
    // A second check that every label has its own zone.
    EXPECT_EQ(distinct.size(), defaults.size());
}

TEST(CoreControls, SmoothingStartsAtTheValueThenMovesOneThousandthPerSample)
{
    ControlSmoother s;
    // The first step returns the target exactly, so a fresh smoother does not glide up from zero.
    EXPECT_EQ(s.step(0.85f, 0, controlSmoothingCoefficient), 0.85f);
    EXPECT_EQ(s.step(0.85f, 1, controlSmoothingCoefficient), 0.85f);
    // A jump to 1: the first smoothed value moves 0.1 % of the way.
    EXPECT_NEAR(s.step(1.0f, 1, controlSmoothingCoefficient), 0.85f + 0.00015f, 1e-6f);
}

TEST(CoreOutput, VolumeMuteAndBound)
{
    struct Case
    {
        float chain, volume, mute, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // chain × volume, forced to 0 by mute, and bounded to ±4: 9 gives 4, and infinities give ±4;
    // NaN comes out as -4.
    for (const auto c : { Case { 1.0f, 0.5f, 0.0f, 0.5f }, Case { 1.0f, 1.0f, 1.0f, 0.0f },
                          Case { 9.0f, 1.0f, 0.0f, 4.0f }, Case { -9.0f, 1.0f, 0.0f, -4.0f },
                          Case { inf, 1.0f, 0.0f, 4.0f }, Case { -inf, 1.0f, 0.0f, -4.0f },
                          Case { nan, 1.0f, 0.0f, -4.0f } })
        EXPECT_EQ(outputStage(c.chain, c.volume, c.mute), c.expected) << c.chain;
}

TEST(CoreBlocks, SplitBlocksGiveTheSameOutput)
{
    const auto input = noise(9000);
    auto whole = makeCore(48000);
    auto split = makeCore(48000);
    // The default chunk of 1 << 30 runs the whole input in one call.
    const auto expected = runCore(*whole, input);
    for (int chunk : { 1, 7, 32, 1000 })
    {
        // Re-initialised for each chunk size, so every run starts from the same state as the whole
        // run.
        split->init(48000);
        EXPECT_EQ(runCore(*split, input, chunk), expected) << chunk;
    }
}

TEST(CoreBlocks, ZeroCountChangesNothing)
{
    const auto input = noise(2000);
    auto reference = makeCore(48000);
    auto core = makeCore(48000);
    // A count of zero or below must return before touching the buffers, so null pointers are
    // allowed.
    float* none[2] = { nullptr, nullptr };
    core->compute(0, none, none);
    core->compute(-3, none, none);
    // After those calls the core must still render exactly like one that was never called.
    EXPECT_EQ(runCore(*core, input), runCore(*reference, input));
}

TEST(CoreBlocks, OutputsAreIdenticalAndInputOrderDoesNotMatter)
{
    const auto left = noise(3000, 3);
    const auto right = noise(3000, 4);
    auto a = makeCore(48000);
    auto b = makeCore(48000);
    std::vector<float> l = left, r = right, out0(left.size()), out1(left.size());
    float* ins[2] = { l.data(), r.data() };
    float* outs[2] = { out0.data(), out1.data() };
    a->compute(int(left.size()), ins, outs);
    // The two output channels are equal sample for sample.
    EXPECT_EQ(out0, out1);
    // Swapping the inputs gives the same output, so the two channels reach the core symmetrically.
    EXPECT_EQ(runCore(*b, right, 1 << 30, &left), out0);
}

TEST(CoreLifecycle, CloneContinuesExactly)
{
    const auto input = noise(6000);
    auto core = makeCore(44100);
    core->zones.stretchOn = 1.0f;
    core->zones.tapeStop = 1.0f;
    runCore(*core, std::vector<float>(input.begin(), input.begin() + 3000));
    // Cloned in the middle of a stretch and a tape stop, so the copy has to carry the running
    // stores and positions as well as the controls.
    std::unique_ptr<MVTDSP> copy(core->clone());
    const std::vector<float> rest(input.begin() + 3000, input.end());
    // Both continue from the same point with the same input, so every sample must match.
    EXPECT_EQ(runCore(*copy, rest), runCore(*core, rest));
}

TEST(CoreLifecycle, ClearKeepsTheStoresAndInitZeroesThem)
{
    auto core = makeCore(48000);
    core->stretchRepitch.stretchBuffer.data[5] = 0.5f;
    core->tapeStop.tapeStopBuffer.data[7] = 0.25f;
    // instanceClear leaves the large stores as they were.
    core->instanceClear();
    EXPECT_EQ(core->stretchRepitch.stretchBuffer.data[5], 0.5f);
    EXPECT_EQ(core->tapeStop.tapeStopBuffer.data[7], 0.25f);
    // init clears the stores, so the marked samples read zero again.
    core->init(48000);
    EXPECT_EQ(core->stretchRepitch.stretchBuffer.data[5], 0.0f);
    EXPECT_EQ(core->tapeStop.tapeStopBuffer.data[7], 0.0f);
}

// init() zeroes only the store length the new rate uses: nothing of a run at
// a higher rate (here a NaN, and a store filled past the 48 kHz length) may
// reach the output after a re-initialisation.
TEST(CoreLifecycle, InitAtALowerRateRendersLikeAFreshInstance)
{
    auto engage = [](MVTDSP& core) {
        core.zones.stretchOn = 1.0f;
        core.zones.stretch = 0.5f;
        core.zones.repitch = -12.0f;
        core.zones.tapeStop = 1.0f;
        core.zones.loop = 1.0f;
    };
    auto used = makeCore(192000);
    engage(*used);
    auto loud = noise(size_t(3 * 192000), 7);
    loud[1000] = std::numeric_limits<float>::quiet_NaN();
    // Three seconds at 192 kHz with a NaN in it fill the stores far past what the 48 kHz length
    // covers.
    runCore(*used, loud, 4096);

    used->init(48000);
    auto fresh = makeCore(48000);
    // init puts the controls back to their defaults, so both cores are engaged again after it.
    engage(*used);
    engage(*fresh);
    const auto input = noise(size_t(2 * 48000), 8);
    EXPECT_EQ(runCore(*used, input, 512), runCore(*fresh, input, 512));
}

namespace
{
struct RecordingMeta : Meta
{
    std::vector<std::pair<std::string, std::string>> entries;
    void declare(const char* key, const char* value) override { entries.emplace_back(key, value); }
};
} // namespace

TEST(CoreMetadata, SixtyEntriesInKeyOrder)
{
    auto core = makeCore(48000);
    RecordingMeta meta;
    core->metadata(&meta);
    // Sixty entries, and since the map below is also sixty, no key repeats.
    ASSERT_EQ(meta.entries.size(), 60u);
    // The pairs are compared key first, so the entries come in key order.
    EXPECT_TRUE(std::is_sorted(meta.entries.begin(), meta.entries.end()));
    const std::map<std::string, std::string> byKey(meta.entries.begin(), meta.entries.end());
    EXPECT_EQ(byKey.size(), 60u);
    EXPECT_EQ(byKey.at("name"), "Morvantine");
    EXPECT_EQ(byKey.at("filename"), "Morvantine.dsp");
    EXPECT_EQ(byKey.at("filters.lib/version"), "1.7.1");
}

// An impulse through Clean with the tape fully dry comes out exactly the
// reported latency later; above 192 kHz the core runs at 192 kHz, and so
// does its delay.
TEST(CoreLatency, DryPathLagsByTheReportedLatency)
{
    struct Case
    {
        int rate;
        int latency;
    };
    // Latency grows with the rate up to 192 kHz; 384000 gives the same 6051 because the core works
    // at 192 kHz.
    for (const auto c : { Case { 44100, 1429 }, Case { 48000, 1551 }, Case { 96000, 3051 }, Case { 176400, 5564 },
                          Case { 192000, 6051 }, Case { 384000, 6051 } })
    {
        EXPECT_EQ(MVTDSP::latencyFor(c.rate), c.latency) << c.rate;
        auto core = makeCore(c.rate);
        // With the tape mix at zero and the default device, Clean, the path is dry, so a delayed
        // copy of the impulse is expected.
        core->zones.tapeMix = 0.0f;
        // 100 samples of room after the expected peak, with the impulse at sample 10.
        std::vector<float> input(size_t(c.latency + 100), 0.0f);
        input[10] = 1.0f;
        const std::vector<float> out = runCore(*core, input);
        const auto peak = std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_GT(std::fabs(*peak), 0.5f) << c.rate;
        // The largest magnitude must fall exactly latency samples after the impulse.
        EXPECT_EQ(peak - out.begin() - 10, c.latency) << c.rate;
    }
}
