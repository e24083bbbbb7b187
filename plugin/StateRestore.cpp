/*
 * Turns a parsed saved-state document into parameter values. apply copies each usable "PARAM"
 * child into a caller-supplied copy of the parameter tree. It records every root attribute, child
 * and PARAM it cannot use in Outcome::dropped, and describe turns that Outcome into one log line.
 * Numbers are read by leadingNumber and leadingInteger, which only ever produce a value (0, NaN or
 * infinity at worst) and never throw or overflow, so apply can decide for itself what to do with a
 * bad one.
 */
#include "StateRestore.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

#include "LogText.h"
#include "ParameterIds.h"
#include "StateDocument.h"

namespace StateRestore
{
namespace
{
bool isAsciiDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// The number text is plain ASCII in C notation whatever locale the host runs in.
double parseCNumber(const std::string& number)
{
    // Built once and kept for the process, so the C locale is not created on every parse. strtod_l
    // then reads '.' as the decimal point even in a host running a comma locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(number.c_str(), nullptr, cLocale);
}
} // namespace

double leadingNumber(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    std::string number;
    // The sign is kept in the text so strtod_l applies it; it also decides the sign of an infinity
    // below.
    if (*p == '-' || *p == '+')
        number += char(p.getAndAdvance());

    const auto first = juce::CharacterFunctions::toLowerCase(*p);
    // Only the first three letters are checked, and any sign is ignored for NaN. "nan", "NaNx" and
    // "-nan" give NaN, while "no" gives 0.
    if (first == 'n')
        return juce::CharacterFunctions::toLowerCase(p[1]) == 'a' && juce::CharacterFunctions::toLowerCase(p[2]) == 'n'
                   ? std::numeric_limits<double>::quiet_NaN()
                   : 0.0;
    if (first == 'i')
        return juce::CharacterFunctions::toLowerCase(p[1]) == 'n' && juce::CharacterFunctions::toLowerCase(p[2]) == 'f'
                   ? (number == "-" ? -1.0 : 1.0) * std::numeric_limits<double>::infinity()
                   : 0.0;

    // Collects digits and at most one point. "  -3.5e2xyz" leaves number "-3.5" here with p on
    // 'e'. "." or "-." have no digit and return 0.
    bool anyDigit = false;
    bool pointSeen = false;
    for (;; ++p)
    {
        const auto c = *p;
        if (isAsciiDigit(c))
            anyDigit = true;
        else if (c == '.' && ! pointSeen)
            pointSeen = true;
        else
            break;
        number += char(c);
    }
    if (! anyDigit)
        return 0.0;

    // The exponent is added only if a digit follows, so "2e" and "2e+x" read as 2. A huge exponent
    // such as "1e999999999" reaches strtod_l as text and comes back as infinity rather than
    // overflowing an int; apply then drops it as non-finite.
    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        std::string exponent = "e";
        if (*q == '-' || *q == '+')
            exponent += char(q.getAndAdvance());
        if (isAsciiDigit(*q))
        {
            while (isAsciiDigit(*q))
                exponent += char(q.getAndAdvance());
            number += exponent;
        }
    }
    return parseCNumber(number);
}

int leadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    // The magnitude is capped at INT_MAX + 1 at every step, so a long run of digits cannot
    // overflow long long. Negated, that cap is exactly INT_MIN: "-99999999999" gives INT_MIN, and
    // "3000000000" is cut to INT_MAX by the jlimit below.
    long long magnitude = 0;
    for (; isAsciiDigit(*p); ++p)
        magnitude = juce::jmin(magnitude * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);

    const long long value = negative ? -magnitude : magnitude;
    return int(juce::jlimit(static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX), value));
}

Outcome apply(const juce::XmlElement& root, juce::ValueTree& newState, const RangeLookup& rangeOf)
{
    Outcome outcome;

    for (int i = 0, n = root.getNumAttributes(); i < n; ++i)
    {
        const auto& name = root.getAttributeName(i);
        if (name != StateDocument::versionAttribute)
            outcome.dropped.add("@" + name);
    }

    for (const auto* child : root.getChildIterator())
    {
        const auto& tag = child->getTagName();
        if (! tag.equalsIgnoreCase("PARAM"))
        {
            outcome.dropped.add("<" + tag + ">");
            continue;
        }

        const auto id = child->getStringAttribute("id");
        const auto range = rangeOf(id);
        // A PARAM whose id has no range (no such parameter) or that has no "value" attribute is
        // reported, not applied.
        if (! range.has_value() || ! child->hasAttribute("value"))
        {
            outcome.dropped.add("PARAM " + id);
            continue;
        }

        double value = leadingNumber(child->getStringAttribute("value"));
        if (! std::isfinite(value))
        {
            outcome.dropped.add("PARAM " + id + " (non-finite)");
            continue;
        }

        // A saved press must not come back as a control held down.
        if (ParameterIds::isMomentary(id))
            value = 0.0;
        // Clamped after a momentary control is zeroed, so a range that starts above 0 turns that 0
        // into its start. With range 20..200, "500" becomes 200 and "-3" becomes 20.
        value = value < range->getStart() ? range->getStart() : juce::jmin(range->getEnd(), value);

        auto parameterTree = newState.getChildWithProperty("id", id);
        // An id that has a range but no matching child in newState is neither applied nor listed
        // as dropped.
        if (parameterTree.isValid())
        {
            parameterTree.setProperty("value", value, nullptr);
            ++outcome.applied;
        }
    }

    // Without the attribute the version stays 0, which describe then logs as "v0".
    if (root.hasAttribute(StateDocument::versionAttribute))
        outcome.version = leadingInteger(root.getStringAttribute(StateDocument::versionAttribute));
    return outcome;
}

juce::String describe(const Outcome& outcome, int sizeInBytes)
{
    juce::String line = "[STATE] restored v" + juce::String(outcome.version) + " state (" + juce::String(sizeInBytes)
                        + " bytes): " + juce::String(outcome.applied) + " params by ID";
    if (! outcome.dropped.isEmpty())
        line << "; dropped: " << visibleControls(outcome.dropped.joinIntoString(", "));
    return line;
}
} // namespace StateRestore
