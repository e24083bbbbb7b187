#pragma once

#include <array>

#include "ControlTable.h"

// Each control's parameter path, made from its label at compile time by the
// walker's rule: "/" + group + "/" + label, "/" inside a label or the group
// made "_" first, then blank # * , ? [ ] { } ( ) made "_". The processor's
// walker makes the same paths at run time from the declarations it is given.
namespace ControlPaths
{
struct Path
{
    char text[48] {};
};

namespace detail
{
constexpr char pathChar(char c)
{
    switch (c)
    {
    case '/':
    case ' ':
    case '#':
    case '*':
    case ',':
    case '?':
    case '[':
    case ']':
    case '{':
    case '}':
    case '(':
    case ')': return '_';
    default: return c;
    }
}
} // namespace detail

// Too long a path for Path::text is an out-of-bounds write: as a constant,
// a compile error.
constexpr Path pathOf(const char* group, const char* label)
{
    using detail::pathChar;
    Path path;
    int n = 0;
    path.text[n++] = '/';
    for (const char* c = group; *c != 0; ++c)
        path.text[n++] = pathChar(*c);
    path.text[n++] = '/';
    for (const char* c = label; *c != 0; ++c)
        path.text[n++] = pathChar(*c);
    path.text[n] = 0;
    return path;
}

// In the table's order.
inline constexpr std::array<Path, ControlTable::count> all = [] {
    std::array<Path, ControlTable::count> paths {};
    for (int i = 0; i < ControlTable::count; ++i)
        paths[size_t(i)] = pathOf(ControlTable::group, ControlTable::controls[i].label);
    return paths;
}();

// The path of the control that feeds the slot `zone`.
constexpr const char* of(float ControlValues::*zone)
{
    for (int i = 0; i < ControlTable::count; ++i)
        if (ControlTable::controls[i].zone == zone)
            return all[size_t(i)].text;
    return nullptr;
}
} // namespace ControlPaths
