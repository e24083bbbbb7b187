/*
 * Routes every widget callback to addControl or addBargraph, which build the widget's path and
 * append one record. Buttons and check buttons become 0..1 bool controls with an initial value of
 * 0. Sliders and number entries keep their declared initial value, range and step, while bargraph
 * ranges are dropped.
 */
#include "FaustWalker.h"

#include <algorithm>
#include <cstring>

namespace
{
std::string slashesToUnderscores(std::string text)
{
    // For example, "Gain/Left" becomes "Gain_Left", so the label stays one path level.
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}
} // namespace

std::string FaustWalker::buildControlPath(const std::string& label)
{
    return buildPath(slashesToUnderscores(label));
}

void FaustWalker::openBox(const char* label)
{
    // Group labels are cleaned the same way as control labels, so a group named "A/B" adds only
    // one level.
    pushLabel(slashesToUnderscores(label));
}

void FaustWalker::addButton(const char* label, float* zone)
{
    // A button differs from a check button only by isButton.
    addControl(label, zone, 0.0f, 0.0f, 1.0f, 1.0f, true, true);
}

void FaustWalker::addCheckButton(const char* label, float* zone)
{
    addControl(label, zone, 0.0f, 0.0f, 1.0f, 1.0f, true, false);
}

void FaustWalker::addVerticalSlider(const char* label, float* zone, float init, float min, float max, float step)
{
    addControl(label, zone, init, min, max, step, false, false);
}

void FaustWalker::addHorizontalSlider(const char* label, float* zone, float init, float min, float max, float step)
{
    addControl(label, zone, init, min, max, step, false, false);
}

void FaustWalker::addNumEntry(const char* label, float* zone, float init, float min, float max, float step)
{
    addControl(label, zone, init, min, max, step, false, false);
}

void FaustWalker::addHorizontalBargraph(const char* label, float* zone, float, float)
{
    // The bargraph's range arguments go unused: the record keeps only a path and a zone.
    addBargraph(label, zone);
}

void FaustWalker::addVerticalBargraph(const char* label, float* zone, float, float)
{
    addBargraph(label, zone);
}

void FaustWalker::addBargraph(const char* label, float* zone)
{
    outputRecords.push_back({ juce::String::fromUTF8(buildControlPath(label).c_str()), zone });
}

void FaustWalker::declare(float* zone, const char* key, const char* /*value*/)
{
    // Only the key "hidden" counts, and its value is ignored. Calls with a null zone carry
    // metadata for the whole DSP and are skipped.
    if (zone != nullptr && key != nullptr && std::strcmp(key, "hidden") == 0)
        hiddenZones.insert(zone);
}

void FaustWalker::addControl(const char* label, float* zone, float init, float min, float max, float step,
                             bool isBool, bool isButton)
{
    const auto path = juce::String::fromUTF8(buildControlPath(label).c_str());
    // A hidden control is filed as an output, so it never becomes a parameter. This works only
    // because its declare call came before this add call.
    if (hiddenZones.count(zone) != 0)
        outputRecords.push_back({ path, zone });
    else
        controlRecords.push_back({ path, zone, init, min, max, step, isBool, isButton });
}
