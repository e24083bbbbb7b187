#include "DeviceTable.h"

#include "ConverterRates.h"

namespace
{
// Device is compared for equality with 0 to 5; every other value is an Amiga.
int samplerIndex(float device) noexcept
{
    for (int i = 0; i <= 5; ++i)
        if (device == float(i))
            return i;
    return -1;
}

float lesser(float a, float b) noexcept { return a < b ? a : b; }
} // namespace

DeviceSettings deviceSettingsFor(const ControlValues& controls, const ConverterRates& rates) noexcept
{
    using namespace DeviceTable;
    const float device = controls.device;
    const int sampler = samplerIndex(device);
    const bool s1000LowRateOn = controls.s1000Rate > 0.5f;

    DeviceSettings s {};
    if (sampler == 0)
        s.deviceRate = rates.fs;
    else if (sampler == 1)
        s.deviceRate = s1000LowRateOn ? s1000LowRate : s1000Rate;
    else if (sampler > 1)
        s.deviceRate = samplerRate[sampler];
    else
    {
        const int rateRow = controls.amigaRate < 0.5f ? 0 : (controls.amigaRate < 1.5f ? 1 : 2);
        const int clockColumn = controls.amigaClock < 0.5f ? 0 : 1;
        s.deviceRate = amigaRate[rateRow][clockColumn];
    }
    s.deviceStep = int(s.deviceRate);
    s.fastDevice = s.deviceRate > rates.fastDeviceThreshold;
    s.halfRateFilterOff = s.deviceRate * 0.5f >= rates.cutoffCeiling;

    // 16, 12, 8 and 14 bits.
    s.quantiserSteps = device <= 1.0f ? 32768.0f : (device <= 5.0f ? 2048.0f : (device <= 7.0f ? 128.0f : 8192.0f));
    s.maxLevel = (s.quantiserSteps - 1.0f) / s.quantiserSteps;

    s.inputDrive = sampler == 1 ? 0.8f : (sampler == 2 ? 3.2f : 2.2f);
    s.driveCurve = device >= 1.0f && device <= 5.0f;

    // The 1000 Hz floor gives way to the ceiling at working rates of 2222 Hz
    // and below, where it would reach Nyquist.
    const float ellipticDesign = sampler >= 1 ? samplerEllipticCutoff[sampler] : otherEllipticCutoff;
    const float floored = lesser(ellipticDesign, rates.cutoffCeiling);
    s.deviceEllipticCutoff = lesser(floored > ellipticCutoffFloor ? floored : ellipticCutoffFloor, rates.cutoffCeiling);

    const float polePairDesign
        = sampler == 2 ? s900PolePairCutoff : (sampler == 4 ? s950LoFiPolePairCutoff : otherPolePairCutoff);
    s.polePairCutoff = lesser(polePairDesign, rates.cutoffCeiling);
    s.halfRateCutoff = lesser(s.deviceRate * 0.5f, rates.cutoffCeiling);

    switch (sampler)
    {
    case 0:
        s.antiAlias = AntiAliasPath::unfiltered;
        s.reconstruction = ReconstructionPath::cleanDelay;
        break;
    case 1:
        s.antiAlias = s1000LowRateOn ? AntiAliasPath::s1000LowRate : AntiAliasPath::s1000Elliptic;
        s.reconstruction = s1000LowRateOn ? ReconstructionPath::s1000LowRate : ReconstructionPath::s1000Voicing;
        break;
    case 2:
    case 3:
    case 4:
        s.antiAlias = AntiAliasPath::polePairs;
        s.reconstruction = s.halfRateFilterOff ? ReconstructionPath::heldValue : ReconstructionPath::halfRateElliptic;
        break;
    case 5:
        s.antiAlias = AntiAliasPath::deviceElliptic;
        s.reconstruction = ReconstructionPath::deviceElliptic;
        break;
    default:
        s.antiAlias = AntiAliasPath::fixedElliptic;
        s.reconstruction = ReconstructionPath::heldValue;
        break;
    }

    s.amigaFilters = device >= 6.0f;
    s.ledFilter = device == 7.0f;
    const int model = controls.amigaModel > 0.5f ? 1 : 0;
    s.amigaHighpassCorner = amigaHighpassCorner[model];
    s.amigaLowpassCorner = amigaLowpassCorner[model];
    return s;
}
