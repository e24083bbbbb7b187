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
#else
#define MVT_VEX_CLONES
#endif

// For what such a loop calls: a copy that is not inlined is built for plain
// x86-64 only.
#if defined(__GNUC__)
#define MVT_ALWAYS_INLINE __attribute__((always_inline))
#else
#define MVT_ALWAYS_INLINE
#endif
