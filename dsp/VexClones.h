#pragma once

// Marks a pass loop or a hot step to be built twice, for plain x86-64 and for
// processors with AVX, the right copy chosen once at load time. They are mostly
// SSE arithmetic on values used several times over; the VEX encoding's
// three-operand forms drop the register copies and memory-operand loads the
// two-operand forms need (about a fifth of the converter's own instructions).
// The target has no FMA, so every operation stays the same IEEE operation and
// both copies give the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && !defined(MVT_NO_SSE) \
    && !defined(MVT_NO_VEX_CLONES)
#define MVT_VEX_CLONES __attribute__((target_clones("avx", "default")))
// A third copy for processors with FMA, for code that asks for fused
// multiply-adds itself where their rounding cannot show (the core is built
// with -ffp-contract=off, so the compiler never fuses on its own).
#define MVT_FMA_CLONES __attribute__((target_clones("fma", "avx", "default")))
#define MVT_FMA_CLONES_BUILT 1
#else
#define MVT_VEX_CLONES
#define MVT_FMA_CLONES
#define MVT_FMA_CLONES_BUILT 0
#endif

// Whether the copies built for FMA are the ones chosen at load time. Other
// copies take the separate form: in them a fused multiply-add is a library call.
inline bool fmaClonesChosen() noexcept
{
#if MVT_FMA_CLONES_BUILT
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// For what such a loop calls: a copy that is not inlined is built for plain
// x86-64 only.
#if defined(__GNUC__)
#define MVT_ALWAYS_INLINE __attribute__((always_inline))
#else
#define MVT_ALWAYS_INLINE
#endif
