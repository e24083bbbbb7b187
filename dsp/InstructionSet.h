#pragma once

#include <type_traits>

// The core's hot routines are written once, as templates over the
// instruction set, and built for each set a processor may have; the frame
// picks the set once per block (MVTDSP::compute) and hands it down. The
// routines are mostly scalar SSE arithmetic on values used several times
// over: AVX's three-operand VEX forms drop the register copies and
// memory-operand loads the two-operand forms need. The core is built with
// -ffp-contract=off, so every set does the same IEEE operations and gives
// the same bits; the fma set fuses only where the code asks for it and has
// shown that the rounding cannot show. Each set's build is an ordinary
// function chosen by a switch, with no load-time resolver: the sanitizers
// run the core as it is built.
enum class InstructionSet
{
    baseline, // x86-64's SSE2
    avx,
    fma // AVX and FMA
};

template <InstructionSet set>
using InstructionSetTag = std::integral_constant<InstructionSet, set>;

// The widest set this processor has; for tests, the one named by the
// environment variable MVT_INSTRUCTION_SET (baseline, avx or fma) if the
// processor has it. Looked up once per process, off the audio path.
InstructionSet chosenInstructionSet() noexcept;
const char* instructionSetName(InstructionSet set) noexcept;

// Calls run with the set as a compile-time constant: the one dispatch.
template <typename Run>
inline void withInstructionSet(InstructionSet set, Run&& run) noexcept
{
    switch (set)
    {
    case InstructionSet::fma: run(InstructionSetTag<InstructionSet::fma> {}); break;
    case InstructionSet::avx: run(InstructionSetTag<InstructionSet::avx> {}); break;
    default: run(InstructionSetTag<InstructionSet::baseline> {}); break;
    }
}

#if defined(__GNUC__)
#define MVT_ALWAYS_INLINE __attribute__((always_inline))
#else
#define MVT_ALWAYS_INLINE
#endif

#if defined(__GNUC__) && defined(__x86_64__) && !defined(MVT_NO_SSE)
#define MVT_INSTRUCTION_SETS_BUILT 1
#define MVT_TARGET_AVX __attribute__((target("avx")))
#define MVT_TARGET_FMA __attribute__((target("avx,fma")))
#else
#define MVT_INSTRUCTION_SETS_BUILT 0
#define MVT_TARGET_AVX
#define MVT_TARGET_FMA
#endif

// A routine written once, as `source<set>` (a member template marked
// MVT_ALWAYS_INLINE), and built for each set as `routine<set>`: declared
// after its class by MVT_DECLARE_FOR_EACH_SET, defined by
// MVT_DEFINE_FOR_EACH_SET. What it calls without inlining is built for the
// baseline, unless that takes the set itself.
#define MVT_DECLARE_FOR_EACH_SET(Result, routine, parameters)                                                          \
    template <>                                                                                                        \
    Result routine<InstructionSet::baseline> parameters noexcept;                                                      \
    template <>                                                                                                        \
    MVT_TARGET_AVX Result routine<InstructionSet::avx> parameters noexcept;                                            \
    template <>                                                                                                        \
    MVT_TARGET_FMA Result routine<InstructionSet::fma> parameters noexcept;

#define MVT_DEFINE_FOR_EACH_SET(Result, routine, source, parameters, arguments)                                        \
    template <>                                                                                                        \
    Result routine<InstructionSet::baseline> parameters noexcept                                                       \
    {                                                                                                                  \
        return source<InstructionSet::baseline> arguments;                                                             \
    }                                                                                                                  \
    template <>                                                                                                        \
    MVT_TARGET_AVX Result routine<InstructionSet::avx> parameters noexcept                                             \
    {                                                                                                                  \
        return source<InstructionSet::avx> arguments;                                                                  \
    }                                                                                                                  \
    template <>                                                                                                        \
    MVT_TARGET_FMA Result routine<InstructionSet::fma> parameters noexcept                                             \
    {                                                                                                                  \
        return source<InstructionSet::fma> arguments;                                                                  \
    }
