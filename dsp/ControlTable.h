#pragma once

#include "ControlValues.h"
#include "stages/converter/DeviceRows.h"
#include "stages/tape/VariantTable.h"
#include "stages/tapestop/StopTime.h"

// The control declarations: the one parameter table of the whole plug-in.
// Order is ascending byte order of the labels; host parameter lists, saved
// states and the faceplate all key on the paths built from these labels.
// The defaults of ControlValues, the declarations the walker receives, the
// menus' option texts and who moves each control are all read from here.

enum class ControlKind
{
    numEntry,
    slider,   // a horizontal slider
    checkBox, // declares no range: 0 to 1, step 1, initially 0
    button,   // the same, declared as a button
};

// Who moves a control: what the processor, the editor and the saved state
// rely on, whatever widget declares it.
enum class ControlUse
{
    user,      // the user or the host's automation; saved as set
    momentary, // on only while held: an editor closing lets go of what its page
               // still holds, and a saved state never comes back on
    hostOnly,  // follows the host's tempo: not automatable, never read from its
               // parameter, never shown on or taken from the page
};

// A menu's option texts, index = control value. Most live beside the data
// they select (stop lengths, devices, machines).
struct ControlMenu
{
    int count = 0;
    const char* (*option)(int index) noexcept = nullptr;
};

struct ControlDeclaration
{
    const char* label;
    float ControlValues::*zone;
    ControlKind kind;
    ControlUse use;
    float init, min, max, step;
    ControlMenu menu {};
    const char* style = nullptr; // besides a menu's
    const char* tooltip = nullptr;
    const char* unit = nullptr;
};

namespace ControlTable
{
// The one box the controls are declared in: the first level of every path.
constexpr const char* group = "Morvantine";

namespace menus
{
constexpr const char* amigaClocks[] = { "PAL", "NTSC" };
constexpr const char* amigaModels[] = { "A500", "A1200" };
constexpr const char* amigaRates[] = { "Max 28.9k", "C-3 16.7k", "C-2 8.4k" };
constexpr const char* modes[] = { "Rhythmic", "Melodic" };
constexpr const char* s1000Rates[] = { "44.1k", "22.05k" };

template <int n>
constexpr ControlMenu of(const char* const (&)[n], const char* (*option)(int) noexcept)
{
    return { n, option };
}

constexpr ControlMenu amigaClock = of(amigaClocks, [](int i) noexcept { return amigaClocks[i]; });
constexpr ControlMenu amigaModel = of(amigaModels, [](int i) noexcept { return amigaModels[i]; });
constexpr ControlMenu amigaRate = of(amigaRates, [](int i) noexcept { return amigaRates[i]; });
constexpr ControlMenu mode = of(modes, [](int i) noexcept { return modes[i]; });
constexpr ControlMenu s1000Rate = of(s1000Rates, [](int i) noexcept { return s1000Rates[i]; });
constexpr ControlMenu device { DeviceTable::deviceCount, [](int i) noexcept { return DeviceTable::rows[i].name; } };
constexpr ControlMenu stopTime { stopTimeCount, [](int i) noexcept { return stopTimeTable[i].label; } };
constexpr ControlMenu tapeMachine { TapeVariants::machineCount,
                                    [](int i) noexcept { return TapeVariants::machines[i].name; } };
} // namespace menus

using K = ControlKind;
using U = ControlUse;
using V = ControlValues;
constexpr ControlMenu none {};

// The floats written 0.01, 0.1, 0.2, 0.3 and 0.85 are the single-precision
// values nearest them.
constexpr ControlDeclaration controls[] = {
    { "Amiga Clock", &V::amigaClock, K::numEntry, U::user, 0.0f, 0.0f, 1.0f, 1.0f, menus::amigaClock },
    { "Amiga Model", &V::amigaModel, K::numEntry, U::user, 0.0f, 0.0f, 1.0f, 1.0f, menus::amigaModel },
    { "Amiga Rate", &V::amigaRate, K::numEntry, U::user, 0.0f, 0.0f, 2.0f, 1.0f, menus::amigaRate },
    { "BPM", &V::bpm, K::slider, U::hostOnly, 120.0f, 30.0f, 300.0f, 0.01f, none, "knob" },
    { "Device", &V::device, K::numEntry, U::user, 0.0f, 0.0f, 8.0f, 1.0f, menus::device },
    { "Fade", &V::fade, K::slider, U::user, 5.0f, 1.0f, 200.0f, 1.0f, none, nullptr, "Stretch engine release time",
      "ms" },
    { "Grain Size", &V::grainSize, K::slider, U::user, 40.0f, 5.0f, 200.0f, 1.0f, none, nullptr, nullptr, "ms" },
    { "Input Gain", &V::inputGain, K::slider, U::user, 0.0f, -24.0f, 24.0f, 0.1f, none, nullptr,
      "Level into the sampler's converter: drives its input stage and clip", "dB" },
    { "Latch", &V::latch, K::checkBox, U::user, 0.0f, 0.0f, 1.0f, 1.0f, none, nullptr,
      "Latch the tape stop on/off with each press" },
    { "Loop", &V::loop, K::checkBox, U::user, 0.0f, 0.0f, 1.0f, 1.0f, none, nullptr,
      "Auto stop/resume cycle at the Stop Time interval" },
    { "Mode", &V::mode, K::numEntry, U::user, 0.0f, 0.0f, 1.0f, 1.0f, menus::mode },
    { "Mute", &V::mute, K::checkBox, U::user, 0.0f, 0.0f, 1.0f, 1.0f },
    { "Output Gain", &V::outputGain, K::slider, U::user, 0.0f, -24.0f, 24.0f, 0.1f, none, nullptr,
      "Level out of the sampler's converter", "dB" },
    { "Repitch", &V::repitch, K::slider, U::user, 0.0f, -12.0f, 12.0f, 1.0f, none, nullptr, nullptr, "st" },
    { "S1000 Rate", &V::s1000Rate, K::numEntry, U::user, 0.0f, 0.0f, 1.0f, 1.0f, menus::s1000Rate },
    { "Stop Curve", &V::stopCurve, K::slider, U::user, 0.5f, 0.0f, 1.0f, 0.01f },
    { "Stop Time", &V::stopTime, K::numEntry, U::user, 4.0f, 0.0f, 12.0f, 1.0f, menus::stopTime },
    { "Stretch", &V::stretch, K::slider, U::user, 1.0f, 0.25f, 4.0f, 0.01f },
    { "Stretch Latch", &V::stretchLatch, K::checkBox, U::user, 0.0f, 0.0f, 1.0f, 1.0f, none, nullptr,
      "Latch Stretch on/off with each press" },
    { "Stretch On", &V::stretchOn, K::checkBox, U::momentary, 0.0f, 0.0f, 1.0f, 1.0f },
    { "Sync Stretch", &V::syncStretch, K::checkBox, U::user, 0.0f, 0.0f, 1.0f, 1.0f, none, nullptr,
      "Snap stretch knob to nearest musical interval" },
    { "Tape Bias", &V::tapeBias, K::slider, U::user, 0.5f, 0.0f, 1.0f, 0.01f },
    { "Tape Drive", &V::tapeDrive, K::slider, U::user, 0.3f, 0.0f, 1.0f, 0.01f },
    { "Tape Machine", &V::tapeMachine, K::numEntry, U::user, 3.0f, 0.0f, 11.0f, 1.0f, menus::tapeMachine },
    { "Tape Mix", &V::tapeMix, K::slider, U::user, 1.0f, 0.0f, 1.0f, 0.01f },
    { "Tape Stop", &V::tapeStop, K::button, U::momentary, 0.0f, 0.0f, 1.0f, 1.0f, none, nullptr, "Engage tape stop" },
    { "Tape Variant", &V::tapeVariant, K::numEntry, U::user, 0.0f, 0.0f, 3.0f, 1.0f, none, nullptr,
      "Speed or tone of the selected machine; clamps to the machine's last variant" },
    { "Tape Wear", &V::tapeWear, K::slider, U::user, 0.2f, 0.0f, 1.0f, 0.01f },
    { "Volume", &V::volume, K::slider, U::user, 0.85f, 0.0f, 1.0f, 0.01f },
    { "Wow Flutter", &V::wowFlutter, K::slider, U::user, 0.3f, 0.0f, 1.0f, 0.01f },
};

constexpr int count = int(sizeof(controls) / sizeof(controls[0]));

namespace detail
{
constexpr bool before(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

constexpr bool wellFormed()
{
    int hostOnly = 0;
    for (int i = 0; i < count; ++i)
    {
        const ControlDeclaration& c = controls[i];
        if (i > 0 && !before(controls[i - 1].label, c.label))
            return false;
        if (!(c.min <= c.init && c.init <= c.max && c.step > 0.0f))
            return false;
        if (c.menu.count > 0 && !(c.kind == ControlKind::numEntry && c.min == 0.0f && c.step == 1.0f
                                  && c.max == float(c.menu.count - 1)))
            return false;
        const bool noRange = c.kind == ControlKind::checkBox || c.kind == ControlKind::button;
        if (noRange && !(c.init == 0.0f && c.min == 0.0f && c.max == 1.0f && c.step == 1.0f))
            return false;
        // Letting go and restoring write 0: off only for an on/off control.
        if (c.use == ControlUse::momentary && !noRange)
            return false;
        if (c.kind == ControlKind::button && c.use != ControlUse::momentary)
            return false;
        if (c.use == ControlUse::hostOnly && (noRange || ++hostOnly > 1))
            return false;
    }
    return hostOnly == 1;
}
} // namespace detail

static_assert(count == int(sizeof(ControlValues) / sizeof(float)), "one declaration per control slot");
static_assert(detail::wellFormed(), "labels in ascending byte order, ranges holding their defaults, "
                                    "menus covering their ranges, check boxes and the button on 0 to 1, "
                                    "momentary controls on/off and the button among them, one host-only "
                                    "control with a range (the tempo)");
} // namespace ControlTable

constexpr ControlValues::ControlValues() noexcept
{
    for (const ControlDeclaration& c : ControlTable::controls)
        this->*c.zone = c.init;
}
