/*
 * Receives the Faust UI callbacks from a DSP's buildUserInterface and sorts every widget into
 * records. Settable inputs go to controlRecords, and bargraphs and controls declared hidden go to
 * outputRecords. Box callbacks push and pop labels on the PathBuilder stack, so each path names
 * the groups that enclose the widget. Hiddenness is looked up when a widget is added, so a zone's
 * declare must come before its widget. Zones point into the DSP object, so the records are usable
 * only while that object lives.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

#include <faust/gui/PathBuilder.h>
#include <faust/gui/UI.h>

#include <juce_core/juce_core.h>

// A settable control: zone is the DSP's float that the parameter value is written into. isBool is
// set for buttons and check buttons, and isButton only for buttons.
struct ControlRecord
{
    juce::String path;
    float* zone = nullptr;
    float init = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    // For buttons the range is 0..1 with step 1; otherwise min, max and step are copied from the
    // declaration.
    float step = 0.0f;
    bool isBool = false;
    bool isButton = false;
};

// A value the DSP writes and others read, such as a bargraph or a hidden control.
struct OutputRecord
{
    juce::String path;
    float* zone = nullptr;
};

// Collects one record per declared control, keyed by its parameter path.
class FaustWalker : public UI, public PathBuilder
{
public:
    std::vector<ControlRecord> controlRecords;
    std::vector<OutputRecord> outputRecords;
    // Filled by declare with the zones marked "hidden", and consulted by addControl.
    std::set<float*> hiddenZones;

    // "/" + group labels + label, with "/" inside any label made "_" first, so
    // a label can never add a path level; then the path characters hosts and
    // OSC dislike become "_".
    std::string buildControlPath(const std::string& label);

    void openTabBox(const char* label) override { openBox(label); }
    void openHorizontalBox(const char* label) override { openBox(label); }
    void openVerticalBox(const char* label) override { openBox(label); }
    void closeBox() override { popLabel(); }

    void addButton(const char* label, float* zone) override;
    void addCheckButton(const char* label, float* zone) override;
    void addVerticalSlider(const char* label, float* zone, float init, float min, float max, float step) override;
    void addHorizontalSlider(const char* label, float* zone, float init, float min, float max, float step) override;
    void addNumEntry(const char* label, float* zone, float init, float min, float max, float step) override;

    void addHorizontalBargraph(const char* label, float* zone, float min, float max) override;
    void addVerticalBargraph(const char* label, float* zone, float min, float max) override;

    // Soundfiles produce no record.
    void addSoundfile(const char*, const char*, Soundfile**) override {}

    void declare(float* zone, const char* key, const char* value) override;

private:
    void openBox(const char* label);
    void addBargraph(const char* label, float* zone);
    void addControl(const char* label, float* zone, float init, float min, float max, float step, bool isBool,
                    bool isButton);
};
