#pragma once

// The device table: one row per Device menu value.

// Which anti-alias output feeds the device, and which reconstruction output
// leaves it. Every filter runs on every sample; these only pick outputs.
enum class AntiAliasPath
{
    unfiltered,     // Clean
    s1000Elliptic,  // S1000 at 44.1k
    s1000LowRate,   // S1000 at 22.05k
    polePairs,      // S900/MPC60, S950 Hi, S950 Lo-Fi
    deviceElliptic, // S612
    fixedElliptic,  // Amiga variants
};

enum class ReconstructionPath
{
    cleanDelay,       // Clean: the input ring read as far back as the hold delays
    s1000Voicing,     // S1000 at 44.1k
    s1000LowRate,     // S1000 at 22.05k
    halfRateElliptic, // S900 and S950, unless halfRateFilterOff
    deviceElliptic,   // S612
    heldValue,        // the band-limited hold unfiltered
};

// Where a row's device rate comes from.
enum class DeviceClockSource
{
    working, // Clean: the working rate
    fixed,   // the row's own rate
    s1000,   // 44.1k, or 22.05k with S1000 Rate
    amiga,   // by Amiga Rate and Amiga Clock
};

struct DeviceRow
{
    const char* name; // the Device menu's option text
    DeviceClockSource clock;
    float rate;       // Hz, for DeviceClockSource::fixed
    int bits;
    float inputDrive;
    bool driveCurve;  // drive curve and DC blocker
    float ellipticCutoff; // Hz, of the device elliptic low-pass, before the 0.45 fs ceiling
    float polePairCutoff; // Hz, likewise
    AntiAliasPath antiAlias;
    ReconstructionPath reconstruction;
    bool amigaFilters; // low-pass and high-pass
    bool ledFilter;
};

namespace DeviceTable
{
constexpr float s1000Rate = 44100.0f;
constexpr float s1000LowRate = 22050.0f;

// Amiga rate by Amiga Rate (0, 1, 2) and Amiga Clock (PAL, NTSC).
constexpr float amigaRate[3][2] = { { 28604.0f, 28867.0f }, { 16574.0f, 16727.0f }, { 8287.0f, 8363.0f } };

// Amiga output filter corners by Amiga Model (A500, A1200).
constexpr float amigaHighpassCorner[2] = { 5.128f, 5.319f };
constexpr float amigaLowpassCorner[2] = { 4420.97f, 34419.32f };

constexpr float ellipticCutoffFloor = 1000.0f;
constexpr float otherPolePairCutoff = 16378.8f;

using A = AntiAliasPath;
using R = ReconstructionPath;
using C = DeviceClockSource;

constexpr DeviceRow rows[] = {
    { "Clean (48k/16-bit)", C::working, 0.0f, 16, 2.2f, false, 1000.0f, otherPolePairCutoff, A::unfiltered,
      R::cleanDelay, false, false },
    { "S1000 (44.1k/16-bit)", C::s1000, s1000Rate, 16, 0.8f, true, 20000.0f, otherPolePairCutoff, A::s1000Elliptic,
      R::s1000Voicing, false, false },
    { "S900/MPC60 (40k/12-bit)", C::fixed, 40000.0f, 12, 3.2f, true, 16000.0f, 15400.0f, A::polePairs,
      R::halfRateElliptic, false, false },
    { "S950 Hi (48k/12-bit)", C::fixed, 48000.0f, 12, 2.2f, true, 19200.0f, otherPolePairCutoff, A::polePairs,
      R::halfRateElliptic, false, false },
    { "S950 Lo-Fi (22k/12-bit)", C::fixed, 22050.0f, 12, 2.2f, true, 8820.0f, 7524.01f, A::polePairs,
      R::halfRateElliptic, false, false },
    { "S612 (32k/12-bit)", C::fixed, 32000.0f, 12, 2.2f, true, 12000.0f, otherPolePairCutoff, A::deviceElliptic,
      R::deviceElliptic, false, false },
    { "Amiga (28k/8-bit)", C::amiga, 0.0f, 8, 2.2f, false, 1000.0f, otherPolePairCutoff, A::fixedElliptic,
      R::heldValue, true, false },
    { "Amiga+LED (28k/8-bit/7kHz)", C::amiga, 0.0f, 8, 2.2f, false, 1000.0f, otherPolePairCutoff, A::fixedElliptic,
      R::heldValue, true, true },
    { "Amiga 14-bit (28k/14-bit)", C::amiga, 0.0f, 14, 2.2f, false, 1000.0f, otherPolePairCutoff, A::fixedElliptic,
      R::heldValue, true, false },
};

constexpr int deviceCount = int(sizeof(rows) / sizeof(rows[0]));
} // namespace DeviceTable
