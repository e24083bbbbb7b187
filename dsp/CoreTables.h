#pragma once

// Lookup tables shared by every core instance in the process. They hold fixed
// values, are filled once before any instance's first block and are only read
// afterwards, so audio threads of several instances may read them at once.
struct CoreTables
{
    static constexpr int kernelSize = 2049;
    static constexpr int kernelCentre = 1024;
    static constexpr int entriesPerSample = 64;
    static constexpr int sineSize = 65536;

    static float sincKernel[kernelSize];   // windowed sinc, sums to 64
    static float stepIntegral[kernelSize]; // band-limited step rising from ~0 to 1
    static float sineTable[sineSize];      // one period of a sine

    // Fills the tables the first time it is called in the process; later calls
    // return at once.
    static void fillOnce();
};
