#include "MVTDSP.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Shared texts, used by the fixed entries and again by every credit the loop adds.
const char* const jos = "Julius O. Smith III";
const char* const josCopyright = "Copyright (C) 2003-2019 by Julius O. Smith III <jos@ccrma.stanford.edu>";
const char* const stk = "MIT-style STK-4.3 license";
} // namespace

void MVTDSP::metadata(Meta* m)
{
    std::vector<std::pair<std::string, std::string>> entries {
        { "name", "Morvantine" },
        { "filename", "Morvantine.dsp" },
        { "compile_options",
          "-lang cpp -i -fpga-mem-th 4 -ct 1 -cn MVTDSP -es 1 -mcd 16 -mdd 1024 -mdy 33 -single -ftz 0" },
        { "basics.lib/name", "Faust Basic Element Library" },
        { "basics.lib/version", "1.22.0" },
        { "delays.lib/name", "Faust Delay Library" },
        { "delays.lib/version", "1.2.0" },
        { "filters.lib/name", "Faust Filters Library" },
        { "filters.lib/version", "1.7.1" },
        { "maths.lib/name", "Faust Math Library" },
        { "maths.lib/version", "2.9.0" },
        { "noises.lib/name", "Faust Noise Generator Library" },
        { "noises.lib/version", "1.5.0" },
        { "oscillators.lib/name", "Faust Oscillator Library" },
        { "oscillators.lib/version", "1.7.0" },
        { "platform.lib/name", "Generic Platform Library" },
        { "platform.lib/version", "1.3.0" },
        { "signals.lib/name", "Faust Routing Library" },
        { "signals.lib/version", "1.6.0" },
        { "basics.lib/sAndH:author", "Romain Michon" },
        { "maths.lib/author", "GRAME" },
        { "maths.lib/copyright", "GRAME" },
        { "maths.lib/license", "LGPL with exception" },
        { "filters.lib/lowpass0_highpass1:author", jos },
        { "filters.lib/lowpass0_highpass1", stk },
        { "filters.lib/highpass:author", jos },
        { "filters.lib/highpass:copyright", josCopyright },
    };
    // Eleven function names, three entries each: 33 entries are joined to the fixed list, keyed as
    // filters.lib/<function>:author and so on.
    for (const char* function : { "dcblockerat", "fir", "iir", "lowpass", "lowpass6e", "pole", "tf1", "tf1s",
                                  "tf2", "tf2s", "zero" })
    {
        const std::string prefix = std::string("filters.lib/") + function;
        entries.emplace_back(prefix + ":author", jos);
        entries.emplace_back(prefix + ":copyright", josCopyright);
        entries.emplace_back(prefix + ":license", stk);
    }

    std::sort(entries.begin(), entries.end());
    // The key and value texts live in entries, which is destroyed when metadata returns, so a
    // walker that keeps them must copy them.
    for (const auto& [key, value] : entries)
        m->declare(key.c_str(), value.c_str());
}
