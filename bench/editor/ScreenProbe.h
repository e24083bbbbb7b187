#pragma once

#include <cstdint>
#include <vector>

// Reads what is on the X screen, apart from JUCE: Xlib's macros clash with
// JUCE's names. Pixels are 0xRRGGBB, sampled every `step` pixels.
struct ScreenSamples
{
    int columns = 0;
    int rows = 0;
    std::vector<std::uint32_t> pixels;
};

bool sampleScreen(int x, int y, int width, int height, int step, ScreenSamples& out);
void installXErrorHandler();
