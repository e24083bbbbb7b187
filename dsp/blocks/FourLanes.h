/*
 * Wraps four floats as one value that callers build with of or all, or load from memory, combine
 * lane by lane with +, - and *, and then store or read one lane at a time. The macro test below
 * picks one of two layouts with the same interface, so calling code never needs to know which one
 * it got.
 */
#pragma once

// Four floats handled side by side: SSE where the target has it, a plain
// array otherwise. Every operation is the same IEEE operation on each lane,
// so both forms give the same bits as four scalar computations.

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(MVT_NO_SSE)
#define MVT_FOUR_LANES_SSE 1
#include <emmintrin.h>
#else
#define MVT_FOUR_LANES_SSE 0
#endif

#if MVT_FOUR_LANES_SSE
struct FourLanes
{
    __m128 v;

    // The setr order puts a in lane 0 and d in lane 3, the same order as the plain array, so
    // get<0> returns a in both forms.
    static FourLanes of(float a, float b, float c, float d) noexcept { return { _mm_setr_ps(a, b, c, d) }; }
    static FourLanes all(float x) noexcept { return { _mm_set1_ps(x) }; }
    // _mm_load_ps and _mm_store_ps need p aligned to 16 bytes, which is why the callers declare
    // their arrays alignas(16).
    static FourLanes load(const float* p) noexcept { return { _mm_load_ps(p) }; }
    void store(float* p) const noexcept { _mm_store_ps(p, v); }

    template <int lane>
    float get() const noexcept
    {
        // The shuffle copies the chosen lane into every position, and _mm_cvtss_f32 then takes the
        // lowest one. lane must be a compile-time value from 0 to 3.
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane)));
    }

    friend FourLanes operator+(FourLanes a, FourLanes b) noexcept { return { _mm_add_ps(a.v, b.v) }; }
    friend FourLanes operator-(FourLanes a, FourLanes b) noexcept { return { _mm_sub_ps(a.v, b.v) }; }
    friend FourLanes operator*(FourLanes a, FourLanes b) noexcept { return { _mm_mul_ps(a.v, b.v) }; }
};
#else
struct FourLanes
{
    float v[4];

    static FourLanes of(float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static FourLanes all(float x) noexcept { return { { x, x, x, x } }; }
    static FourLanes load(const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store(float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    template <int lane>
    float get() const noexcept
    {
        return v[lane];
    }

    friend FourLanes operator+(FourLanes a, FourLanes b) noexcept
    {
        return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } };
    }
    friend FourLanes operator-(FourLanes a, FourLanes b) noexcept
    {
        return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } };
    }
    friend FourLanes operator*(FourLanes a, FourLanes b) noexcept
    {
        return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } };
    }
};
#endif
