#pragma once

// Compiled-in identity shown in the logs, the web-view data folder and the
// faceplate's build line.
namespace BuildIdentity
{
inline constexpr const char* productId = "Morvantine";
inline constexpr const char* makerName = "Thessalind";
inline constexpr const char* version = "2.7.9";
inline constexpr const char* buildStamp = "20261017220652";
inline constexpr const char* dspId = "c8d7f97c";
} // namespace BuildIdentity
