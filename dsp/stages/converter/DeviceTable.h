#pragma once

#include "../../ControlValues.h"
#include "DeviceRows.h"

struct ConverterRates;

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

DeviceSettings deviceSettingsFor(const ControlValues& controls, const ConverterRates& rates) noexcept;
