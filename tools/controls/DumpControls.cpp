// Writes the core's control records, their uses and menus, and the tables the
// faceplate shares with the core as JSON: mvt-dump-controls OUT.json

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <faust/gui/PathBuilder.h>
#include <faust/gui/UI.h>

#include "ControlTable.h"
#include "MVTDSP.h"
#include "stages/stretch/SyncRatios.h"

namespace
{
// Shortest text that reads back as the same single-precision value.
std::string number(float v)
{
    char text[32];
    // Tries 6 to 9 significant digits and stops at the first text that strtof reads back as
    // exactly v. Nine digits are enough for any finite float, so at worst the last try is kept.
    // For 0.1f, "%.6g" gives "0.1", which reads back equal, so the loop stops there. A NaN never
    // compares equal and keeps the 9-digit text.
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*g", digits, double(v));
        if (std::strtof(text, nullptr) == v)
            break;
    }
    return text;
}

// Puts a backslash only before '"' and '\\', so a"b becomes "a\"b".
std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The records as the processor's walker makes them: path, range and kind.
struct RecordCollector : UI, PathBuilder
{
    // One control as the walker reports it: the raw label, its full path, the JSON kind and the
    // init, min, max and step values.
    struct Record
    {
        std::string label, path, kind;
        float init, min, max, step;
    };
    std::vector<Record> records;

    // Replaces '/' with '_' so a label cannot add a level to the '/'-separated path; "a/b" becomes
    // "a_b".
    static std::string withoutSlashes(std::string s)
    {
        for (char& c : s)
            if (c == '/')
                c = '_';
        return s;
    }
    void add(const char* label, const char* kind, float init, float min, float max, float step)
    {
        // The label is stored unchanged, while the path is built from the boxes currently open
        // plus the cleaned label.
        records.push_back({ label, buildPath(withoutSlashes(label)), kind, init, min, max, step });
    }
    // Each open pushes a box label that closeBox pops, so a control's path names every box that
    // encloses it. This relies on the walker pairing its opens and closes.
    void openTabBox(const char* label) override { pushLabel(withoutSlashes(label)); }
    void openHorizontalBox(const char* label) override { pushLabel(withoutSlashes(label)); }
    void openVerticalBox(const char* label) override { pushLabel(withoutSlashes(label)); }
    void closeBox() override { popLabel(); }
    // Buttons and check boxes have no range of their own, so they are recorded as init 0, range 0
    // to 1, step 1.
    void addButton(const char* label, float*) override { add(label, "button", 0.0f, 0.0f, 1.0f, 1.0f); }
    void addCheckButton(const char* label, float*) override { add(label, "checkBox", 0.0f, 0.0f, 1.0f, 1.0f); }
    void addVerticalSlider(const char* label, float*, float i, float lo, float hi, float st) override
    {
        add(label, "slider", i, lo, hi, st);
    }
    void addHorizontalSlider(const char* label, float*, float i, float lo, float hi, float st) override
    {
        add(label, "slider", i, lo, hi, st);
    }
    void addNumEntry(const char* label, float*, float i, float lo, float hi, float st) override
    {
        add(label, "numEntry", i, lo, hi, st);
    }
    // Bargraphs and soundfiles add no record, so the JSON lists only the three kinds added above.
    void addHorizontalBargraph(const char*, float*, float, float) override {}
    void addVerticalBargraph(const char*, float*, float, float) override {}
    void addSoundfile(const char*, const char*, Soundfile**) override {}
};

const char* useName(ControlUse use)
{
    switch (use)
    {
    case ControlUse::user: return "user";
    case ControlUse::momentary: return "momentary";
    case ControlUse::hostOnly: return "hostOnly";
    }
    // Reached only for a value outside the three listed uses; it then yields an empty use string.
    return "";
}

// Joins text(item) for each item with ", " inside brackets; an empty container gives "[]".
template <typename T, typename F>
std::string list(const T& items, F&& text)
{
    std::string out = "[";
    bool first = true;
    for (const auto& item : items)
    {
        out += (first ? "" : ", ") + text(item);
        first = false;
    }
    return out + "]";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: mvt-dump-controls OUT.json\n");
        return 2;
    }

    auto core = std::make_unique<MVTDSP>();
    RecordCollector collector;
    // The walker fills collector.records in its own order, which is the order the controls are
    // written.
    core->buildUserInterface(&collector);

    std::ostringstream json;
    json << "{\n  \"controls\": [\n";
    for (size_t i = 0; i < collector.records.size(); ++i)
    {
        const auto& r = collector.records[i];
        std::vector<std::string> options;
        const char* use = "";
        // Matches declarations by label. With no match, use stays "" and options stays empty.
        // Several matches leave the last one's use and the options of all of them.
        for (const ControlDeclaration& c : ControlTable::controls)
            if (r.label == c.label)
            {
                use = useName(c.use);
                for (int o = 0; o < c.menu.count; ++o)
                    options.push_back(c.menu.option(o));
            }
        // The comma is left off after the last record so the array stays valid JSON.
        json << "    { \"path\": " << quoted(r.path) << ", \"label\": " << quoted(r.label)
             << ", \"kind\": " << quoted(r.kind) << ", \"use\": " << quoted(use) << ", \"init\": " << number(r.init)
             << ", \"min\": " << number(r.min) << ", \"max\": " << number(r.max) << ", \"step\": " << number(r.step)
             << ", \"options\": " << list(options, quoted) << " }" << (i + 1 < collector.records.size() ? "," : "")
             << "\n";
    }
    json << "  ],\n";
    json << "  \"syncEdges\": " << list(SyncRatios::edges, number) << ",\n";
    json << "  \"syncRatios\": " << list(SyncRatios::ratios, number) << ",\n";
    json << "  \"machines\": "
         << list(TapeVariants::machines,
                 [](const Machine& m) {
                     return "{ \"name\": " + quoted(m.name) + ", \"variants\": " + std::to_string(m.variants) + " }";
                 })
         << ",\n";
    // Collects one column from every amigaRate row; column 0 is written as PAL and column 1 as
    // NTSC.
    const auto clock = [](int column) {
        std::vector<float> rates;
        for (const auto& row : DeviceTable::amigaRate)
            rates.push_back(row[column]);
        return list(rates, number);
    };
    json << "  \"amigaHz\": { \"PAL\": " << clock(0) << ", \"NTSC\": " << clock(1) << " }\n}\n";

    std::ofstream out(argv[1]);
    out << json.str();
    // Returns 1 when the file could not be opened or written.
    return out.good() ? 0 : 1;
}
