#pragma once

#include <cstdint>

#include "../../blocks/FourLanes.h"
#include "EqualiserSection.h"

// The equaliser's sections run in series, each waiting on the one before.
// Here lane k holds the k-th active section working on the sample the
// section before it finished one step earlier: one step of eight lanes moves
// every section on by a sample, and a sample leaves the last active lane as
// many steps after it entered as there are active sections. Each lane does
// its own section's operations in the same order, so every output keeps its
// bits; inactive sections pass their input and take no lane.
#if MVT_FOUR_LANES_SSE
struct EqualiserWavefront
{
    static constexpr bool available = true;
    static constexpr int lanes = 8;

    // Lays the active sections out in order, one per lane, with the running
    // states of `states`; nothing is in flight afterwards.
    void load(const EqualiserSection* states, const EqualiserSection::Coefficients* sections, int count) noexcept;

    // Hands the lanes' running states back; nothing may be in flight.
    void store(EqualiserSection* states) const noexcept;

    int depth() const noexcept { return used; }
    bool inFlight() const noexcept { return busy != 0; }

    // One step; `in` enters the first lane when `entering`. True when a
    // sample leaves the last lane, its output in `out`.
    bool step(float in, bool entering, float& out) noexcept
    {
        const unsigned advancing = ((busy << 1) | (entering ? 1u : 0u)) & full;
        if (advancing == full)
            advance<false>(in, advancing);
        else
            advancePartly(in, advancing);
        busy = advancing;
        if ((advancing >> (used - 1) & 1u) == 0)
            return false;
        out = y[used - 1];
        return true;
    }

private:
    // Filling or draining: a lane with no sample keeps its state. Out of
    // line, so that the steady step keeps its registers to itself.
    void advancePartly(float in, unsigned advancing) noexcept;

    template <bool masked>
    void advance(float in, unsigned advancing) noexcept
    {
        const __m128 y0 = _mm_load_ps(y);
        const __m128 y1 = _mm_load_ps(y + 4);
        const __m128 shifted = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y0), 4));
        const __m128 carried = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y1), 4));
        const __m128 u0 = _mm_move_ss(shifted, _mm_set_ss(in));
        const __m128 u1 = _mm_move_ss(carried, _mm_shuffle_ps(y0, y0, _MM_SHUFFLE(3, 3, 3, 3)));
        run<masked>(0, u0, advancing & 15u);
        run<masked>(1, u1, advancing >> 4);
    }

    template <bool masked>
    void run(int r, __m128 u, unsigned advancing) noexcept
    {
        const __m128 s1 = ic1[r];
        const __m128 s2 = ic2[r];
        FourLanes next1 { s1 }, next2 { s2 };
        const auto responses = EqualiserSection::advance(next1, next2, FourLanes { u }, FourLanes { a1[r] },
                                                         FourLanes { a2[r] }, FourLanes { a3[r] }, FourLanes::all(2.0f));
        const __m128 bp = responses.bandPass.v;
        const __m128 lp = responses.lowPass.v;
        __m128 n1 = next1.v;
        __m128 n2 = next2.v;
        if constexpr (masked)
        {
            const __m128 keep = laneMask(advancing);
            n1 = _mm_or_ps(_mm_and_ps(keep, n1), _mm_andnot_ps(keep, s1));
            n2 = _mm_or_ps(_mm_and_ps(keep, n2), _mm_andnot_ps(keep, s2));
        }
        ic1[r] = n1;
        ic2[r] = n2;

        // Each lane's own mix: m0 u + m1 bp + m2 lp (weighted), u + m1 bp
        // (bell), that minus lp (high-pass), or lp alone (low-pass), the
        // choices made by mask. The last term goes in as a difference for
        // all three: s - (-m2) lp is s + m2 lp to the bit, and s - 0 is s
        // (with denormals read as zero, s is a flushed sum, never denormal).
        const __m128 w = weighted[r];
        const __m128 first = _mm_or_ps(_mm_and_ps(w, _mm_mul_ps(m0[r], u)), _mm_andnot_ps(w, u));
        const __m128 s = _mm_add_ps(first, _mm_mul_ps(m1[r], bp));
        const __m128 last = _mm_or_ps(_mm_and_ps(w, _mm_mul_ps(minusM2[r], lp)), _mm_and_ps(highPass[r], lp));
        const __m128 l = lowPass[r];
        const __m128 mixed = _mm_or_ps(_mm_and_ps(l, lp), _mm_andnot_ps(l, _mm_sub_ps(s, last)));
        _mm_store_ps(y + 4 * r, mixed);
    }

    static __m128 laneMask(unsigned bits) noexcept
    {
        const auto on = [bits](unsigned lane) { return (bits >> lane & 1u) != 0 ? -1 : 0; };
        return _mm_castsi128_ps(_mm_setr_epi32(on(0), on(1), on(2), on(3)));
    }

    __m128 a1[2] {}, a2[2] {}, a3[2] {}, m0[2] {}, m1[2] {}, minusM2[2] {};
    __m128 weighted[2] {}, highPass[2] {}, lowPass[2] {};
    __m128 ic1[2] {}, ic2[2] {};
    alignas(16) float y[lanes] = {}; // each lane's output of the last step
    int position[lanes] = {};        // lane -> section
    int used = 0;
    unsigned full = 0;
    unsigned busy = 0; // lanes that hold a sample in flight
};
#else
// Without SSE the equaliser runs section by section only.
struct EqualiserWavefront
{
    static constexpr bool available = false;
    static constexpr int lanes = 8;
    void load(const EqualiserSection*, const EqualiserSection::Coefficients*, int) noexcept {}
    void store(EqualiserSection*) const noexcept {}
    int depth() const noexcept { return 0; }
    bool inFlight() const noexcept { return false; }
    bool step(float, bool, float&) noexcept { return false; }
};
#endif
