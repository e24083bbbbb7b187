#pragma once

#include "VariantTable.h"

namespace TapeVariants
{
// The table row that Tape Machine and Tape Variant select. A variant past the
// machine's last selects the last; a fractional one is truncated after it is
// added to the machine's first row.
inline int selectedVariant(float tapeMachine, float tapeVariant) noexcept
{
    int machine = 0;
    for (int k = 1; k < machineCount; ++k)
        if (tapeMachine >= float(k))
            machine = k;
    const Machine& m = machines[machine];
    const float last = float(m.variants - 1);
    const float variant = tapeVariant <= last ? tapeVariant : last;
    const float row = float(m.firstRow) + variant;
    // Below the first row (a negative variant) the machine's first row plays:
    // the row indexes the table and must stay inside the machine's rows.
    return row >= float(m.firstRow) ? int(row) : m.firstRow;
}
} // namespace TapeVariants
