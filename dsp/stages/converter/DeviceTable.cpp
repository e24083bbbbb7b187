#include "DeviceTable.h"

#include "ConverterRates.h"

namespace
{
using namespace DeviceTable;

// A Device value that is no menu index (the host's parameter, stepped by 1,
// never sends one) takes the Amiga rates, and its bit depth, drive curve and
// Amiga filters by the range it lies in.
DeviceRow betweenRows(float device) noexcept
{
    const int bits = device <= 1.0f ? 16 : (device <= 5.0f ? 12 : (device <= 7.0f ? 8 : 14));
    return { "", C::amiga, 0.0f, bits, 2.2f, device >= 1.0f && device <= 5.0f, 1000.0f, otherPolePairCutoff,
             A::fixedElliptic, R::heldValue, device >= 6.0f, false };
}

// Device is compared for equality with the menu indices.
DeviceRow rowFor(float device) noexcept
{
    for (int i = 0; i < deviceCount; ++i)
        if (device == float(i))
            return rows[i];
    return betweenRows(device);
}

float lesser(float a, float b) noexcept { return a < b ? a : b; }
} // namespace

DeviceSettings deviceSettingsFor(const ControlValues& controls, const ConverterRates& rates) noexcept
{
    const DeviceRow row = rowFor(controls.device);
    const bool s1000LowRateOn = row.clock == C::s1000 && controls.s1000Rate > 0.5f;

    DeviceSettings s {};
    switch (row.clock)
    {
    case C::working: s.deviceRate = rates.fs; break;
    case C::fixed: s.deviceRate = row.rate; break;
    case C::s1000: s.deviceRate = s1000LowRateOn ? s1000LowRate : s1000Rate; break;
    case C::amiga:
    {
        const int rateRow = controls.amigaRate < 0.5f ? 0 : (controls.amigaRate < 1.5f ? 1 : 2);
        const int clockColumn = controls.amigaClock < 0.5f ? 0 : 1;
        s.deviceRate = amigaRate[rateRow][clockColumn];
        break;
    }
    }
    s.deviceStep = int(s.deviceRate);
    s.fastDevice = s.deviceRate > rates.fastDeviceThreshold;
    s.halfRateFilterOff = s.deviceRate * 0.5f >= rates.cutoffCeiling;

    s.quantiserSteps = float(1 << (row.bits - 1));
    s.maxLevel = (s.quantiserSteps - 1.0f) / s.quantiserSteps;
    s.inputDrive = row.inputDrive;
    s.driveCurve = row.driveCurve;

    // The 1000 Hz floor gives way to the ceiling at working rates of 2222 Hz
    // and below, where it would reach Nyquist.
    const float floored = lesser(row.ellipticCutoff, rates.cutoffCeiling);
    s.deviceEllipticCutoff = lesser(floored > ellipticCutoffFloor ? floored : ellipticCutoffFloor, rates.cutoffCeiling);
    s.polePairCutoff = lesser(row.polePairCutoff, rates.cutoffCeiling);
    s.halfRateCutoff = lesser(s.deviceRate * 0.5f, rates.cutoffCeiling);

    s.antiAlias = s1000LowRateOn ? A::s1000LowRate : row.antiAlias;
    s.reconstruction = s1000LowRateOn ? R::s1000LowRate : row.reconstruction;
    if (s.reconstruction == R::halfRateElliptic && s.halfRateFilterOff)
        s.reconstruction = R::heldValue;

    s.amigaFilters = row.amigaFilters;
    s.ledFilter = row.ledFilter;
    const int model = controls.amigaModel > 0.5f ? 1 : 0;
    s.amigaHighpassCorner = amigaHighpassCorner[model];
    s.amigaLowpassCorner = amigaLowpassCorner[model];
    return s;
}
