/*
 * Picks the instruction set for the core once per process: the widest the processor reports, or a
 * narrower one named by MVT_INSTRUCTION_SET. The result is cached in a function-local static.
 */
#include "InstructionSet.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
InstructionSet widestAvailable() noexcept
{
#if MVT_INSTRUCTION_SETS_BUILT
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx") && __builtin_cpu_supports("fma"))
        return InstructionSet::fma;
    if (__builtin_cpu_supports("avx"))
        return InstructionSet::avx;
#endif
    return InstructionSet::baseline;
}

InstructionSet choose() noexcept
{
    const InstructionSet widest = widestAvailable();
    const char* named = std::getenv("MVT_INSTRUCTION_SET");
    if (named == nullptr)
        return widest;
    // A named set wider than the processor's is not taken: "fma" named on an avx-only processor
    // gives avx, and an unknown name gives the widest.
    for (InstructionSet set : { InstructionSet::baseline, InstructionSet::avx, InstructionSet::fma })
        if (std::strcmp(named, instructionSetName(set)) == 0 && int(set) <= int(widest))
            return set;
    return widest;
}
} // namespace

const char* instructionSetName(InstructionSet set) noexcept
{
    switch (set)
    {
    case InstructionSet::fma: return "fma";
    case InstructionSet::avx: return "avx";
    default: return "baseline";
    }
}

InstructionSet chosenInstructionSet() noexcept
{
    static const InstructionSet chosen = choose();
    return chosen;
}
