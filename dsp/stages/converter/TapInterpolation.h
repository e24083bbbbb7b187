#pragma once

// The 32 taps of one device tick and the two class tables read there. Tap
// m = k + 1 sits at (m - Z) x 64 entries, kept where all four entries of its
// cubic Lagrange interpolation exist. Work goes in lanes of four (SSE where
// the target has it, plain loops otherwise, both giving the same bits): each
// read is the exact four-term interpolation, and sums across taps add lane
// by lane.

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(MVT_NO_SSE)
#define MVT_TAPS_SSE 1
#include <emmintrin.h>
#else
#define MVT_TAPS_SSE 0
#endif

#include "../../InstructionSet.h"

// A tick whose Z is not cached (every tick of the Amiga rates) reads all 32
// taps; built for AVX that read goes eight taps at a time. Without fused
// operations the same IEEE operations run, so the bits match.
#if MVT_TAPS_SSE && MVT_INSTRUCTION_SETS_BUILT
#define MVT_TAPS_AVX 1
#include <immintrin.h>
#else
#define MVT_TAPS_AVX 0
#endif

namespace TapInterpolation
{
constexpr int taps = 32;
constexpr float entriesPerSample = 64.0f;
constexpr float firstPosition = 1.0f;
constexpr float lastPosition = 2046.999f;

#if MVT_TAPS_AVX
MVT_TARGET_AVX inline void readEight(const float* kernel, const float* step, float tickFraction, float* kernelOut,
                                     float* stepOut) noexcept
{
    const __m256 z = _mm256_set1_ps(tickFraction);
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f), half = _mm256_set1_ps(0.5f);
    const __m256 six = _mm256_set1_ps(6.0f), sign = _mm256_set1_ps(-0.0f);
    __m256 m = _mm256_setr_ps(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    // Unsigned (every index is 1 .. 2046): the address needs no sign extension.
    alignas(32) unsigned index[8];
    // Unrolled, each group's tap numbers and its k >= 16 test are constants.
#pragma GCC unroll 4
    for (int k = 0; k < taps; k += 8, m = _mm256_add_ps(m, _mm256_set1_ps(8.0f)))
    {
        const __m256 raw = _mm256_mul_ps(_mm256_sub_ps(m, z), _mm256_set1_ps(entriesPerSample));
        const __m256 p
            = _mm256_max_ps(_mm256_min_ps(raw, _mm256_set1_ps(lastPosition)), _mm256_set1_ps(firstPosition));
        const __m256i i = _mm256_cvttps_epi32(p);
        const __m256 d = _mm256_sub_ps(p, _mm256_cvtepi32_ps(i));
        const __m256 dm1 = _mm256_sub_ps(d, one), dm2 = _mm256_sub_ps(d, two), dp1 = _mm256_add_ps(d, one);
        const __m256 w0 = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_xor_ps(d, sign), dm1), dm2), six);
        const __m256 w1 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(dp1, dm1), dm2), half);
        const __m256 w2 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_xor_ps(dp1, sign), d), dm2), half);
        const __m256 w3 = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(dp1, d), dm1), six);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);

        // Taps j and j + 4 share a register, one per 128-bit half; the
        // transpose works within each half.
        const auto interpolate = [&](const float* table) MVT_TARGET_AVX {
            const auto pair = [&](int j) MVT_TARGET_AVX {
                return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(table + index[j] - 1)),
                                            _mm_loadu_ps(table + index[j + 4] - 1), 1);
            };
            const __m256 e0 = pair(0), e1 = pair(1), e2 = pair(2), e3 = pair(3);
            const __m256 t0 = _mm256_unpacklo_ps(e0, e1), t1 = _mm256_unpacklo_ps(e2, e3);
            const __m256 t2 = _mm256_unpackhi_ps(e0, e1), t3 = _mm256_unpackhi_ps(e2, e3);
            const __m256 r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 sum = _mm256_add_ps(_mm256_mul_ps(w0, r0), _mm256_mul_ps(w1, r1));
            return _mm256_add_ps(_mm256_add_ps(sum, _mm256_mul_ps(w2, r2)), _mm256_mul_ps(w3, r3));
        };
        _mm256_storeu_ps(kernelOut + k, interpolate(kernel));
        const __m256 s = interpolate(step);
        _mm256_storeu_ps(stepOut + k, k >= 16 ? _mm256_sub_ps(s, one) : s);
    }
}
#endif

// kernelOut[k] = kernel read at tap k; stepOut[k] = step read at tap k,
// less the unit step u(m) (1 for m >= 17, which is where the tick's own
// hold takes over from the residual, since 0 < Z <= 1).
template <InstructionSet set = InstructionSet::baseline>
inline void read(const float* kernel, const float* step, float tickFraction, float* kernelOut, float* stepOut) noexcept
{
#if MVT_TAPS_AVX
    if constexpr (set != InstructionSet::baseline)
    {
        readEight(kernel, step, tickFraction, kernelOut, stepOut);
        return;
    }
#endif
#if MVT_TAPS_SSE
    const __m128 z = _mm_set1_ps(tickFraction);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f), six = _mm_set1_ps(6.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 m = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    alignas(16) int index[4];
    for (int k = 0; k < taps; k += 4, m = _mm_add_ps(m, _mm_set1_ps(4.0f)))
    {
        const __m128 raw = _mm_mul_ps(_mm_sub_ps(m, z), _mm_set1_ps(entriesPerSample));
        // minps and maxps give their second operand unless the first is
        // below (above) it: raw < last ? raw : last, then > first ? : first.
        const __m128 p = _mm_max_ps(_mm_min_ps(raw, _mm_set1_ps(lastPosition)), _mm_set1_ps(firstPosition));
        const __m128i i = _mm_cvttps_epi32(p);
        const __m128 d = _mm_sub_ps(p, _mm_cvtepi32_ps(i));
        const __m128 dm1 = _mm_sub_ps(d, one), dm2 = _mm_sub_ps(d, two), dp1 = _mm_add_ps(d, one);
        // -d (d - 1) (d - 2) / 6, (d + 1) (d - 1) (d - 2) / 2, -(d + 1) d (d - 2) / 2, (d + 1) d (d - 1) / 6
        const __m128 w0 = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(_mm_xor_ps(d, sign), dm1), dm2), six);
        const __m128 w1 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(dp1, dm1), dm2), half);
        const __m128 w2 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_xor_ps(dp1, sign), d), dm2), half);
        const __m128 w3 = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(dp1, d), dm1), six);
        _mm_store_si128(reinterpret_cast<__m128i*>(index), i);

        // Four neighbouring entries per tap, turned so that each register
        // holds one of the four entries of all four taps.
        const auto interpolate = [&](const float* table) {
            __m128 e0 = _mm_loadu_ps(table + index[0] - 1), e1 = _mm_loadu_ps(table + index[1] - 1);
            __m128 e2 = _mm_loadu_ps(table + index[2] - 1), e3 = _mm_loadu_ps(table + index[3] - 1);
            _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
            const __m128 sum = _mm_add_ps(_mm_mul_ps(w0, e0), _mm_mul_ps(w1, e1));
            return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(w2, e2)), _mm_mul_ps(w3, e3));
        };
        _mm_storeu_ps(kernelOut + k, interpolate(kernel));
        const __m128 s = interpolate(step);
        _mm_storeu_ps(stepOut + k, k >= 16 ? _mm_sub_ps(s, one) : s);
    }
#else
    for (int k = 0; k < taps; ++k)
    {
        const float raw = (float(k + 1) - tickFraction) * entriesPerSample;
        const float upper = raw < lastPosition ? raw : lastPosition;
        const float p = upper > firstPosition ? upper : firstPosition;
        const int i = int(p);
        const float d = p - float(i);
        const float w0 = -d * (d - 1.0f) * (d - 2.0f) / 6.0f;
        const float w1 = (d + 1.0f) * (d - 1.0f) * (d - 2.0f) * 0.5f;
        const float w2 = -(d + 1.0f) * d * (d - 2.0f) * 0.5f;
        const float w3 = (d + 1.0f) * d * (d - 1.0f) / 6.0f;
        const float* e = kernel + i;
        kernelOut[k] = w0 * e[-1] + w1 * e[0] + w2 * e[1] + w3 * e[2];
        e = step + i;
        const float s = w0 * e[-1] + w1 * e[0] + w2 * e[1] + w3 * e[2];
        stepOut[k] = k >= 16 ? s - 1.0f : s;
    }
#endif
}

// The newest four entries of a tick's window, b[28] to b[31], kept in a
// register as a pass goes along: the ring's copies of them were stored in the
// last few samples, and a four-wide load over one-wide stores still in
// flight waits until they have left the core.
struct Tail
{
#if MVT_TAPS_SSE
    __m128 v;

    static Tail of(float b28, float b29, float b30, float b31) noexcept { return { _mm_setr_ps(b28, b29, b30, b31) }; }

    // Moves the entries one place older and takes `newest` as b[31].
    void push(float newest) noexcept
    {
        const __m128 replaced = _mm_move_ss(v, _mm_set_ss(newest)); // newest, b29, b30, b31
        v = _mm_shuffle_ps(replaced, replaced, _MM_SHUFFLE(0, 3, 2, 1));
    }
#else
    float v[4];

    static Tail of(float b28, float b29, float b30, float b31) noexcept { return { { b28, b29, b30, b31 } }; }

    void push(float newest) noexcept
    {
        v[0] = v[1];
        v[1] = v[2];
        v[2] = v[3];
        v[3] = newest;
    }
#endif
};

// The sum over k of a[k] x b[k], four lanes at a time, with b[28] to b[31]
// taken from tail.
inline float dotWithTail(const float* a, const float* b, const Tail& tail) noexcept
{
#if MVT_TAPS_SSE
    // Two running sums (taps 0-15 and 16-31) halve the chain of additions.
    __m128 low = _mm_mul_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
    __m128 high = _mm_mul_ps(_mm_loadu_ps(a + 16), _mm_loadu_ps(b + 16));
    for (int k = 4; k < 12; k += 4)
    {
        low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
        high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(a + 16 + k), _mm_loadu_ps(b + 16 + k)));
    }
    low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(a + 12), _mm_loadu_ps(b + 12)));
    high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(a + 28), tail.v));
    const __m128 lanes = _mm_add_ps(low, high);
    const __m128 pairs = _mm_add_ps(lanes, _mm_movehl_ps(lanes, lanes)); // lane 0 + 2, lane 1 + 3
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
#else
    float low[4], high[4], lanes[4];
    for (int j = 0; j < 4; ++j)
    {
        low[j] = a[j] * b[j];
        high[j] = a[16 + j] * b[16 + j];
    }
    for (int k = 4; k < 16; k += 4)
        for (int j = 0; j < 4; ++j)
        {
            low[j] += a[k + j] * b[k + j];
            high[j] += a[16 + k + j] * (k == 12 ? tail.v[j] : b[16 + k + j]);
        }
    for (int j = 0; j < 4; ++j)
        lanes[j] = low[j] + high[j];
    return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
#endif
}

// The same with b[31] taken as last, which the caller may not have stored yet.
inline float dotWithLast(const float* a, const float* b, float last) noexcept
{
    return dotWithTail(a, b, Tail::of(b[28], b[29], b[30], last));
}

// The sum over k of a[k] x b[k], four lanes at a time.
inline float dot(const float* a, const float* b) noexcept { return dotWithLast(a, b, b[taps - 1]); }

// target[k] += shape[k] x height, for the 32 taps; returns the new target[0].
inline float addScaled(float* target, const float* shape, float height) noexcept
{
#if MVT_TAPS_SSE
    const __m128 h = _mm_set1_ps(height);
    const __m128 first = _mm_add_ps(_mm_loadu_ps(target), _mm_mul_ps(_mm_loadu_ps(shape), h));
    _mm_storeu_ps(target, first);
    for (int k = 4; k < taps; k += 4)
        _mm_storeu_ps(target + k, _mm_add_ps(_mm_loadu_ps(target + k), _mm_mul_ps(_mm_loadu_ps(shape + k), h)));
    return _mm_cvtss_f32(first);
#else
    for (int k = 0; k < taps; ++k)
        target[k] += shape[k] * height;
    return target[0];
#endif
}
} // namespace TapInterpolation
