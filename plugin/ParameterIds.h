#pragma once

// Parameter paths the host side treats specially.
namespace ParameterIds
{
inline constexpr const char* bpm = "/Morvantine/BPM";
inline constexpr const char* tapeStop = "/Morvantine/Tape_Stop";
inline constexpr const char* stretchOn = "/Morvantine/Stretch_On";
} // namespace ParameterIds
