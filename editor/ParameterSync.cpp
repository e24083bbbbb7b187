/*
 * Maps each ranged parameter of the processor by its ID once, at construction, and moves values
 * between those parameters and the page. A page event goes through handleUiParamChange, which sets
 * the parameter inside a PageGesture and records the resulting plain value in lastSentValues. The
 * poll in pushChangedParamsToPage pushes only parameters whose plain value differs from that
 * record by more than echoTolerance, so the page's own change is not sent back to it. Host-only
 * IDs are skipped both ways, and momentary IDs still pressed are tracked so releaseHeldMomentaries
 * can set them back to 0.
 */
#include "ParameterSync.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "PageScripts.h"
#include "ParameterIds.h"

namespace
{
float plainValueOf(const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1(parameter.getValue());
}

// A double beyond float's range would be undefined behaviour to convert; the
// parameter clamps to its own range anyway.
float toFloatSaturated(double value)
{
    return float(juce::jlimit(double(-FLT_MAX), double(FLT_MAX), value));
}
} // namespace

ParameterSync::ParameterSync(juce::AudioProcessor& processor, ScriptSink evaluateInPageSink, TraceSink traceSink)
    : evaluateInPage(std::move(evaluateInPageSink)),
      writeTrace(std::move(traceSink))
{
    // Parameters that are not ranged get no entry, so the page's events for their IDs are treated
    // as unknown paths.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            paramsById[ranged->getParameterID()] = ranged;
}

void ParameterSync::releaseHeldMomentaries()
{
    for (const auto& path : heldMomentaryPaths)
    {
        const auto found = paramsById.find(path);
        if (found == paramsById.end())
            continue;
        auto* parameter = found->second;
        // Each release is a gesture of its own, so the host records the return to 0.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(0.0f);
        parameter->endChangeGesture();
    }
}

void ParameterSync::handleUiParamChange(const juce::var& payload)
{
    const auto path = payload.getProperty("path", juce::var()).toString();

    const auto found = paramsById.find(path);
    if (found == paramsById.end() || ParameterIds::isHostOnly(path))
    {
        writeTrace("[UI->DSP] ignored unknown/host-only path " + path);
        return;
    }

    // A missing value reads as 0.0; NaN or infinity from the page is dropped without a trace line.
    const double value = payload.getProperty("value", 0.0);
    if (! std::isfinite(value))
        return;

    auto* parameter = found->second;
    // Opened before the write, so the host sees the touch before the value.
    pageGesture.begin(*parameter);
    try
    {
        parameter->setValueNotifyingHost(parameter->convertTo0to1(toFloatSaturated(value)));
    }
    catch (...)
    {
        // An unbalanced gesture would leave the host's automation write latched.
        pageGesture.end();
        throw;
    }
    // Read back after the parameter's own clamping and snapping, so the next poll compares against
    // what the parameter holds and does not echo a different value to the page.
    lastSentValues[path] = plainValueOf(*parameter);

    // A press or a release is a whole gesture; a drag's run stays one touch.
    if (ParameterIds::isMomentary(path))
    {
        pageGesture.end();
        // A value of 0.5 or more counts as a press, and the set keeps it until a release arrives
        // or releaseHeldMomentaries runs.
        if (value >= 0.5)
            heldMomentaryPaths.insert(path);
        else
            heldMomentaryPaths.erase(path);
    }
    else
    {
        pageGesture.endWhenQuiet();
    }

    writeTrace("[UI->DSP] path=" + path + " value=" + PageScripts::fixed(value, 4));
}

int ParameterSync::pushedParamCount() const
{
    return int(std::count_if(paramsById.begin(), paramsById.end(),
                             [](const auto& entry) { return ! ParameterIds::isHostOnly(entry.first); }));
}

void ParameterSync::pushParamToPage(const juce::String& path, float plainValue)
{
    evaluateInPage(PageScripts::setParam(path, plainValue));
}

void ParameterSync::pushAllParamsToPage()
{
    for (const auto& [path, parameter] : paramsById)
    {
        if (ParameterIds::isHostOnly(path))
            continue;
        const float plainValue = plainValueOf(*parameter);
        pushParamToPage(path, plainValue);
        lastSentValues[path] = plainValue;
    }
}

void ParameterSync::pushChangedParamsToPage()
{
    for (const auto& [path, parameter] : paramsById)
    {
        if (ParameterIds::isHostOnly(path))
            continue;
        const float plainValue = plainValueOf(*parameter);
        const auto last = lastSentValues.find(path);
        // A parameter with no record yet is always pushed.
        if (last != lastSentValues.end() && std::abs(last->second - plainValue) <= echoTolerance)
            continue;
        pushParamToPage(path, plainValue);
        lastSentValues[path] = plainValue;
        writeTrace("[DSP->UI] path=" + path + " value=" + PageScripts::fixed(double(plainValue), 4));
    }
}
