#include "CoreTables.h"

#include <cmath>
#include <mutex>

#include "Angles.h"

float CoreTables::sincKernel[CoreTables::kernelSize];
float CoreTables::stepIntegral[CoreTables::kernelSize];
float CoreTables::sineTable[CoreTables::sineSize];

namespace
{
constexpr double pi = Angles::piDouble;

// Zeroth-order modified Bessel function of the first kind (power series).
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double quarterXSquared = 0.25 * x * x;
    for (int k = 1; k < 200; ++k)
    {
        term *= quarterXSquared / (double(k) * double(k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

double kaiser(int i, double beta)
{
    constexpr double n = CoreTables::kernelSize - 1;
    const double t = 2.0 * i / n - 1.0;
    return besselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - t * t))) / besselI0(beta);
}

double sinc(double x)
{
    return x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
}

void fillTables()
{
    constexpr int n = CoreTables::kernelSize;
    constexpr int centre = CoreTables::kernelCentre;
    constexpr double perSample = CoreTables::entriesPerSample;

    double kernel[n];
    double kernelSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        kernel[i] = kaiser(i, 9.0) * sinc((i - centre) / perSample);
        kernelSum += kernel[i];
    }
    const double gain = perSample / kernelSum;
    for (int i = 0; i < n; ++i)
        CoreTables::sincKernel[i] = float(gain * kernel[i]);

    // The step's sinc is cut at 0.9 of the kernel's, so its ripple stays
    // below the converter's lowest image.
    double step[n];
    double stepSum = 0.0;
    for (int j = 0; j < n; ++j)
    {
        step[j] = kaiser(j, 10.0) * sinc(0.9 * (j - centre) / perSample);
        stepSum += step[j];
    }
    double running = 0.0;
    for (int i = 0; i < n; ++i)
    {
        running += step[i] / stepSum;
        CoreTables::stepIntegral[i] = float(running);
    }

    // Single precision on purpose: the table is defined by the float phase step.
    const float phaseStep = 9.58738e-5f;
    for (int i = 0; i < CoreTables::sineSize; ++i)
        CoreTables::sineTable[i] = std::sin(float(i) * phaseStep);
}
} // namespace

void CoreTables::fillOnce()
{
    static std::once_flag filled;
    std::call_once(filled, fillTables);
}
