// scripts/test.sh runs the core's tests once per instruction set, naming it
// in MVT_INSTRUCTION_SET: a run that silently took another set would leave
// that set untested.
#include <cstdlib>

#include <gtest/gtest.h>

#include "InstructionSet.h"
#include "dsp/CoreFixture.h"

TEST(InstructionSet, TheCoreRunsTheNamedSet)
{
    const char* named = std::getenv("MVT_INSTRUCTION_SET");
    if (named == nullptr)
        GTEST_SKIP() << "no set named; running " << instructionSetName(chosenInstructionSet());
    EXPECT_STREQ(instructionSetName(chosenInstructionSet()), named) << "the processor lacks the named set";
    EXPECT_EQ(makeCore(48000)->instructionSet, chosenInstructionSet());
}
