#pragma once

#include "../../blocks/BilinearSection.h"
#include "../../blocks/DcBlocker.h"
#include "../../blocks/MatchTerms.h"
#include "../../blocks/MatchedPolePair.h"
#include "../../blocks/SixPoleElliptic.h"
#include "S1000Filters.h"

// The converter's constants of the working rate, computed once per
// initialisation and only read by the per-block set-up and the samples.
struct ConverterRates
{
    float fs = 1.0f;
    float fastDeviceThreshold = 0.0f; // 1.0001 fs
    int rateStep = 1;                 // fs truncated: the device clock's period

    DcBlockerTerms inputDcBlocker {}; // at 5 Hz: t = 5 pi / fs

    float cutoffCeiling = 0.0f;  // 0.45 fs: every per-block cutoff stays below it
    float prewarpFactor = 0.0f;  // pi / fs

    SixPoleEllipticCoefficients fixedElliptic {}; // at min(0.45 fs, 20000)

    // Pole-pair terms: pole radius and angle per Hz of cutoff, and the parts of
    // the prototype's magnitude at 0.4 fs that depend on fs.
    float reciprocalFs = 0.0f;
    float secondSigmaPerHz = 0.0f;   // 0.8481937 / fs
    float firstSigmaPerHz = 0.0f;    // 2.047721 / fs
    float secondDampingTerm = 0.0f;  // 4.263487 fs
    float firstDampingTerm = 0.0f;   // 10.292968 fs
    float matchOmegaSquared = 0.0f;  // 6.316547 fs^2 = (2 pi 0.4 fs)^2

    S1000Coefficients s1000 {};

    PolePairCoefficients led {};

    MatchTerms match {};

    static ConverterRates forRate(float fs) noexcept;
};
