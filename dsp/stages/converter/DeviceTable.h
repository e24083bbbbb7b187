#pragma once

#include "../../ControlValues.h"

struct ConverterRates;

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
    cleanDelay,       // Clean: the input ring read 31 samples back
    s1000Voicing,     // S1000 at 44.1k
    s1000LowRate,     // S1000 at 22.05k
    halfRateElliptic, // S900 and S950, unless halfRateFilterOff
    deviceElliptic,   // S612
    heldValue,        // the band-limited hold unfiltered
};

// Everything the converter derives from its controls once per block.
struct DeviceSettings
{
    float deviceRate;   // Hz
    int deviceStep;     // deviceRate truncated: the device clock's step
    bool fastDevice;    // deviceRate > 1.0001 fs: the hold is bypassed
    bool halfRateFilterOff;
    float quantiserSteps; // N
    float maxLevel;       // (N - 1) / N
    float inputDrive;
    bool driveCurve;      // Device 1 to 5: drive curve and DC blocker
    float deviceEllipticCutoff;
    float polePairCutoff;
    float halfRateCutoff;
    AntiAliasPath antiAlias;
    ReconstructionPath reconstruction;
    bool amigaFilters; // Device 6 and up: low-pass and high-pass
    bool ledFilter;    // Device 7
    float amigaHighpassCorner;
    float amigaLowpassCorner;
};

// The device table's data: one entry per Device menu value.
namespace DeviceTable
{
constexpr int deviceCount = 9;

// Device rates of the five samplers (Device 1 to 5); Clean runs at the working
// rate and the Amiga variants at the Amiga rate.
constexpr float s1000Rate = 44100.0f;
constexpr float s1000LowRate = 22050.0f;
constexpr float samplerRate[6] = { 0.0f, s1000Rate, 40000.0f, 48000.0f, 22050.0f, 32000.0f };

// Amiga rate by Amiga Rate (0, 1, 2) and Amiga Clock (PAL, NTSC).
constexpr float amigaRate[3][2] = { { 28604.0f, 28867.0f }, { 16574.0f, 16727.0f }, { 8287.0f, 8363.0f } };

// Amiga output filter corners by Amiga Model (A500, A1200).
constexpr float amigaHighpassCorner[2] = { 5.128f, 5.319f };
constexpr float amigaLowpassCorner[2] = { 4420.97f, 34419.32f };

// Design frequencies of the per-device filters (Hz), before the 0.45 fs ceiling.
constexpr float samplerEllipticCutoff[6] = { 1000.0f, 20000.0f, 16000.0f, 19200.0f, 8820.0f, 12000.0f };
constexpr float otherEllipticCutoff = 1000.0f;
constexpr float ellipticCutoffFloor = 1000.0f;
constexpr float s900PolePairCutoff = 15400.0f;
constexpr float s950LoFiPolePairCutoff = 7524.01f;
constexpr float otherPolePairCutoff = 16378.8f;
} // namespace DeviceTable

DeviceSettings deviceSettingsFor(const ControlValues& controls, const ConverterRates& rates) noexcept;
