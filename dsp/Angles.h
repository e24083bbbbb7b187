#pragma once

// pi, written once: the core forms its angles in single precision from
// float(pi) and rounds every other multiple of pi from the double.
namespace Angles
{
constexpr double piDouble = 3.14159265358979323846;
constexpr float pi = float(piDouble);
constexpr float twoPi = float(2.0 * piDouble);

// Every designed corner is held at or below 0.45 fs: nearer Nyquist the
// pre-warp's tangent grows without bound and the designs lose stability.
constexpr float ceilingFraction = 0.45f;
constexpr float ceilingAngle = ceilingFraction * pi; // the angle of a corner at 0.45 fs
} // namespace Angles
