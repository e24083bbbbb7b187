/*
 * Moves the equaliser's active sections into and out of the eight-lane wavefront registers, and
 * exists only in SSE builds. load packs each active section's coefficients, weights and running
 * states into consecutive lanes in section order. It records which section each lane came from and
 * clears the in-flight state. store writes the running states back through that record, after the
 * steps in between.
 */
#include "EqualiserWavefront.h"

#if MVT_FOUR_LANES_SSE
namespace
{
using Mix = EqualiserSection::Mix;

__m128 lanesOf(const float* v, int r) noexcept
{
    // Lanes 4r to 4r + 3. The staging arrays are plain float arrays, so the load is unaligned.
    return _mm_loadu_ps(v + 4 * r);
}
} // namespace

void EqualiserWavefront::load(const EqualiserSection* states, const EqualiserSection::Coefficients* sections,
                              int count) noexcept
{
    // Lanes past the last active section compute what nobody reads: zero
    // coefficients and the low-pass mix keep them quiet.
    float c1[lanes] = {}, c2[lanes] = {}, c3[lanes] = {}, w0[lanes] = {}, w1[lanes] = {}, w2[lanes] = {};
    float s1[lanes] = {}, s2[lanes] = {};
    std::uint32_t kinds[4][lanes] = {};
    used = 0;
    for (int i = 0; i < count && used < lanes; ++i)
    {
        const EqualiserSection::Coefficients& c = sections[i];
        if (!c.active)
            continue;
        const int k = used++;
        position[k] = i;
        c1[k] = c.a1;
        c2[k] = c.a2;
        c3[k] = c.a3;
        w0[k] = c.m0;
        w1[k] = c.m1;
        w2[k] = -c.m2;
        s1[k] = states[i].ic1;
        s2[k] = states[i].ic2;
        // A bell lane is set in none of the three masks loaded below, which leaves its mix as u +
        // m1 bp.
        kinds[int(c.mix)][k] = ~0u;
    }
    for (int k = used; k < lanes; ++k)
        kinds[int(Mix::lowPass)][k] = ~0u;
    // One bit per used lane. With 3 active sections full is 0b111, and a step is steady only when
    // all three lanes advance.
    full = (1u << used) - 1u;
    busy = 0;

    for (int r = 0; r < 2; ++r)
    {
        a1[r] = lanesOf(c1, r);
        a2[r] = lanesOf(c2, r);
        a3[r] = lanesOf(c3, r);
        m0[r] = lanesOf(w0, r);
        m1[r] = lanesOf(w1, r);
        minusM2[r] = lanesOf(w2, r);
        ic1[r] = lanesOf(s1, r);
        ic2[r] = lanesOf(s2, r);
        _mm_store_ps(y + 4 * r, _mm_setzero_ps());
        const auto maskOf = [&kinds, r](Mix mix) {
            return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds[int(mix)] + 4 * r)));
        };
        weighted[r] = maskOf(Mix::weighted);
        highPass[r] = maskOf(Mix::highPass);
        lowPass[r] = maskOf(Mix::lowPass);
    }
}

void EqualiserWavefront::advancePartly(float in, unsigned advancing) noexcept
{
    advance<true>(in, advancing);
}

void EqualiserWavefront::store(EqualiserSection* states) const noexcept
{
    alignas(16) float s1[lanes], s2[lanes];
    for (int r = 0; r < 2; ++r)
    {
        // Aligned scratch first, then only used lanes are copied back, each to the section it came
        // from.
        _mm_store_ps(s1 + 4 * r, ic1[r]);
        _mm_store_ps(s2 + 4 * r, ic2[r]);
    }
    for (int k = 0; k < used; ++k)
    {
        states[position[k]].ic1 = s1[k];
        states[position[k]].ic2 = s2[k];
    }
}
#endif
