#pragma once

#include <juce_core/juce_core.h>

#include "ControlPaths.h"

// What the host side needs of a parameter's control, found by its path.
namespace ParameterIds
{
inline constexpr const char* tapeStop = ControlPaths::of(&ControlValues::tapeStop);
inline constexpr const char* stretchOn = ControlPaths::of(&ControlValues::stretchOn);

// A path that no control has is used as the user sets it.
inline ControlUse useOf(const juce::String& path)
{
    for (int i = 0; i < ControlTable::count; ++i)
        if (ControlTable::controls[i].use != ControlUse::user && path == ControlPaths::all[size_t(i)].text)
            return ControlTable::controls[i].use;
    return ControlUse::user;
}

inline bool isMomentary(const juce::String& path)
{
    return useOf(path) == ControlUse::momentary;
}

inline bool isHostOnly(const juce::String& path)
{
    return useOf(path) == ControlUse::hostOnly;
}
} // namespace ParameterIds
