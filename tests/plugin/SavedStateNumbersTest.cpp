// The number readers of a restore: the leading number of a value text, the
// way JUCE's getDoubleAttribute reads it, and atoi for the version.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "StateRestore.h"

namespace
{
// Each text must give the value of its longest numeric prefix. "1.2.3" stops at the second dot and
// gives 1.2, "3e+" drops the unfinished exponent and gives 3, and "0x1p4" stops after the 0. A
// text with no numeric prefix, such as "." or "twelve", gives 0, and results beyond double's range
// become an infinity or 0.
TEST(SavedStateNumbers, ValueTextGivesItsLeadingNumber)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        { "0.8500000238418579", 0.8500000238418579 },
        { "  -1.5e1 dB", -15.0 },
        { "+2", 2.0 },
        { ".5", 0.5 },
        { "-.25", -0.25 },
        { "7.", 7.0 },
        { "1.2.3", 1.2 },
        { "3e", 3.0 },
        { "3e+", 3.0 },
        { "3E-2", 0.03 },
        { "0x1p4", 0.0 },
        { "", 0.0 },
        { ".", 0.0 },
        { "-", 0.0 },
        { "twelve", 0.0 },
        { "nonsense", 0.0 },
        { "in", 0.0 },
        { "Inf", inf },
        { "-infinity", -inf },
        { "1e999", inf },
        { "-1e999", -inf },
        { "1e-999", 0.0 },
        // Exponents and digit runs far beyond int: JUCE's own reader overflows here.
        { "1e99999999999999999999", inf },
        { "1e-99999999999999999999", 0.0 },
        { "1" + std::string(400, '0'), inf },
        { "0." + std::string(400, '0') + "1", 0.0 },
    };
    // EXPECT_EQ compares doubles exactly, so leadingNumber must round each text to the same double
    // as the matching literal, e.g. "3E-2" to the double nearest 0.03.
    for (const auto& c : cases)
        EXPECT_EQ(StateRestore::leadingNumber(juce::String(c.text)), c.expected) << '"' << c.text << '"';

    // NaN never equals itself, so the NaN texts are checked with isnan; the second shows that
    // leading spaces are skipped and that a sign and a parenthesised tail are accepted.
    EXPECT_TRUE(std::isnan(StateRestore::leadingNumber("NaN")));
    EXPECT_TRUE(std::isnan(StateRestore::leadingNumber(" -nan(1)")));
}

// Leading spaces and tabs are skipped, one sign is taken and reading stops at the first non-digit,
// so "1.9" gives 1 and "v1" gives 0.
TEST(SavedStateNumbers, VersionTextIsReadLikeAtoi)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Overflow saturates: "99999999999" gives INT_MAX and its negative gives INT_MIN, written as
    // -2147483647 - 1 because 2147483648 does not fit in an int.
    const Case cases[] = {
        { "1", 1 },           { "2", 2 },
        { " \t7b", 7 },       { "+4", 4 },
        { "-3", -3 },         { "v1", 0 },
        { "", 0 },            { "1.9", 1 },
        { "99999999999", 2147483647 }, { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateRestore::leadingInteger(c.text), c.expected) << '"' << c.text << '"';
}
} // namespace
