#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// tanh of a float as the tape path defines it: the library's exp in double
// precision, rounded once to float. That is correctly rounded over the float
// range in practice, where the float library function is off by up to 2
// units in the last place; and the hysteresis is ill-conditioned enough that
// a last-bit change of tanh moves the output audibly, so this form is the
// definition, and every faster way to it must give the same float.
inline float libraryTanh(float x) noexcept
{
    const double d = x;
    const double magnitude = std::fabs(d);
    if (magnitude < 1e-5)
        return float(d * (1.0 - d * d * (1.0 / 3.0))); // the next term is below float resolution
    if (magnitude > 10.0)
        return x > 0.0f ? 1.0f : -1.0f; // within 5e-9 of 1: rounds to 1
    const double e = std::exp(2.0 * d);
    return float((e - 1.0) / (e + 1.0));
}

// The faster way, with no library call and a shorter chain of dependent
// operations: a Taylor polynomial of degree 7 around the nearest multiple of
// 1/32, from a table of rows (one cache line each) built at compile time. It
// is good to 2^-49 relative, so its float rounding is the library form's
// unless its double value lies within the two forms' combined error of a
// rounding boundary between two floats; for those, one or two floats in 10^5,
// the library form decides. The tests compare the two over every float.
namespace TanhTaylor
{
constexpr int rowsPerUnit = 32;
constexpr int positiveRows = 10 * rowsPerUnit; // centres above 0, up to 10
constexpr int rowCount = 2 * positiveRows + 1; // centres -10 .. 10
constexpr int terms = 8;

struct alignas(64) Row
{
    double c[terms]; // Taylor coefficients at the centre in rows, constant term first
};

// exp(y) for 0 <= y <= 20 by its series; every term is positive.
constexpr long double expSeries(long double y)
{
    long double sum = 1.0L, term = 1.0L;
    for (int k = 1; k < 400 && term > sum * 1e-30L; ++k)
    {
        term *= y / k;
        sum += term;
    }
    return sum;
}

// The n-th derivative of tanh is (1 - tanh^2) times a polynomial in tanh:
// with P0(T) = T and P(n+1) = P(n)'(T) (1 - T^2), the coefficient of b^n is
// (1 - T^2) P(n-1)'(T) / n!. 1 - T^2 comes from exp directly, as
// 4 e / (e + 1)^2, since near 10 it is far below the resolution of T.
constexpr Row rowAt(int centreIndex)
{
    const long double e = expSeries(2.0L * centreIndex / rowsPerUnit);
    const long double t = (e - 1.0L) / (e + 1.0L);
    const long double s = 4.0L * e / ((e + 1.0L) * (e + 1.0L));

    long double p[terms + 2] = { 0.0L, 1.0L }; // P0 = T, lowest power first
    Row row {};
    row.c[0] = double(t);
    long double factorial = 1.0L;
    long double rowPower = 1.0L;
    for (int n = 1; n < terms; ++n)
    {
        long double derivative[terms + 2] = {};
        for (int k = 1; k < terms + 2; ++k)
            derivative[k - 1] = p[k] * k;
        long double value = 0.0L;
        for (int k = terms + 1; k >= 0; --k)
            value = value * t + derivative[k];
        factorial *= n;
        rowPower *= rowsPerUnit;
        row.c[n] = double(s * value / (factorial * rowPower));
        for (int k = 0; k < terms + 2; ++k)
            p[k] = derivative[k] - (k >= 2 ? derivative[k - 2] : 0.0L);
    }
    return row;
}

// Row positiveRows + k is centred on k / rowsPerUnit. tanh is odd, so the
// row at -c has the coefficients at c with the even ones negated, and the
// polynomial there gives exactly the negated value at c: the sign needs no
// step of its own.
constexpr std::array<Row, rowCount> makeRows()
{
    std::array<Row, rowCount> rows {};
    for (int k = 0; k <= positiveRows; ++k)
    {
        const Row row = rowAt(k);
        rows[std::size_t(positiveRows + k)] = row;
        if (k == 0)
            continue;
        Row mirrored = row;
        for (int n = 0; n < terms; n += 2)
            mirrored.c[n] = -row.c[n];
        rows[std::size_t(positiveRows - k)] = mirrored;
    }
    return rows;
}

inline constexpr std::array<Row, rowCount> rows = makeRows();
} // namespace TanhTaylor

namespace TanhTaylor
{
// How the polynomial's products and sums are formed. Fused multiply-adds
// halve its chain of dependent operations; built for a processor without
// them, each is a library call. Either way the double is within the rounding
// test's margin, so both give the library form's float.
enum class Arithmetic
{
    separate,
    fused
};

// The polynomial's double value for 1e-5 < |x| <= 10, where x = a * b and
// bInRows = b * rowsPerUnit: a * bInRows is x in rows, the same float a power
// of two apart (x is normal here).
template <Arithmetic arithmetic>
inline double evaluate(float a, float bInRows) noexcept
{
    // The nearest centre by the float rounding trick, which hands the row
    // index to the integer side sooner than a conversion: the low bits of
    // `shifted` are the row. Both differences are exact, and the rounding
    // is symmetric about 0 (the shift is even), so -x finds the mirrored
    // row and the negated u. Fused, the product and the shift take one
    // rounding, a step sooner; the centre is then the exact product's
    // nearest, which may put u half a unit of `scaled` past half a row, far
    // inside the polynomial's reach.
    static_assert(rowCount <= 1024, "the row fits the mask");
    constexpr float roundingShift = 0x1.8p23f + float(positiveRows);
    const float scaled = a * bInRows;
    const float shifted = arithmetic == Arithmetic::fused ? __builtin_fmaf(a, bInRows, roundingShift)
                                                          : scaled + roundingShift;
    const float centre = shifted - roundingShift;
    const double u = double(scaled - centre); // within about +-0.5 rows
    std::uint32_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const double* c = rows[shiftedBits & 1023u].c;

    const double u2 = u * u;
    const double u4 = u2 * u2;
    if constexpr (arithmetic == Arithmetic::fused)
    {
        const double low = __builtin_fma(u2, __builtin_fma(c[3], u, c[2]), __builtin_fma(c[1], u, c[0]));
        const double high = __builtin_fma(u2, __builtin_fma(c[7], u, c[6]), __builtin_fma(c[5], u, c[4]));
        return __builtin_fma(u4, high, low);
    }
    else
        return ((c[0] + c[1] * u) + u2 * (c[2] + c[3] * u)) + u4 * ((c[4] + c[5] * u) + u2 * (c[6] + c[7] * u));
}

// Bound on the distance of t to the library form's double value: 2^-42
// relative covers this polynomial with room to spare, 2^-51 the library
// form's exp error near 0, where (e - 1) / (e + 1) magnifies it. float(t) is
// the library form's float when no float rounding boundary lies that close.
inline bool roundsAsLibrary(double t) noexcept
{
    const double margin = t * 0x1p-42 + 0x1p-51;
    return float(t - margin) == float(t + margin);
}

// From this magnitude up |t| >= 2^-10, where the bound is below 2^12 units
// in the last place of t (2^11 each part). The same test in t's bits, which
// is cheaper: the 29 bits that float rounding drops (the sign is not among
// them) must lie farther than that from the half-way pattern, the only
// rounding boundary near t (a binade edge is a float, far from any
// boundary).
constexpr float bitTestFrom = 0.001f;

inline bool roundsAsLibraryByBits(double t) noexcept
{
    constexpr std::uint64_t dropped = (std::uint64_t(1) << 29) - 1;
    constexpr std::uint64_t halfWay = std::uint64_t(1) << 28;
    constexpr std::uint64_t reach = std::uint64_t(1) << 12;
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return (bits & dropped) - (halfWay - reach) > 2 * reach;
}
} // namespace TanhTaylor

// tanh of the float x = a * b, b a constant of moderate size. The table is
// placed from a and b's copy in rows, beside the product rather than after
// it; where x is not in the table's range, x alone decides.
template <TanhTaylor::Arithmetic arithmetic = TanhTaylor::Arithmetic::separate>
inline float tapeTanhOfProduct(float a, float b) noexcept
{
    const float x = a * b;
    const float bInRows = b * float(TanhTaylor::rowsPerUnit);
    // A not-a-number fails the upper bound.
    const float magnitude = std::fabs(x);
    if (!(magnitude < TanhTaylor::bitTestFrom) && magnitude <= 10.0f)
    {
        const double t = TanhTaylor::evaluate<arithmetic>(a, bInRows);
        if (TanhTaylor::roundsAsLibraryByBits(t))
            return float(t);
        return libraryTanh(x);
    }

    // The library form's lower bound in float: a float is below 1e-5
    // exactly when it is not above 1e-5f, which lies just under 1e-5.
    if (magnitude <= 1e-5f || !(magnitude <= 10.0f))
        return libraryTanh(x); // its short forms, and not a number
    const double t = TanhTaylor::evaluate<arithmetic>(a, bInRows);
    if (TanhTaylor::roundsAsLibrary(std::fabs(t)))
        return float(t);
    return libraryTanh(x);
}

inline float tapeTanh(float x) noexcept { return tapeTanhOfProduct(x, 1.0f); }
