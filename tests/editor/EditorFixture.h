#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "FakeWebViewBackend.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

namespace juce
{
// JUCE's own one-step message pump on Linux (juce_linux_Messaging.cpp); the
// plug-in's JUCE is built without modal loops, so runDispatchLoopUntil is absent.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Records a parameter's host notifications in order: "begin", "end" and
// the plain value set, as text; into a log of its own or one shared by
// several recorders.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder(juce::RangedAudioParameter& p) : GestureRecorder(p, ownEvents) {}
    GestureRecorder(juce::RangedAudioParameter& p, std::vector<juce::String>& log) : parameter(p), events(log)
    {
        parameter.addListener(this);
    }
    ~GestureRecorder() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float newValue) override
    {
        events.push_back(parameter.getParameterID() + " = "
                         + juce::String(parameter.convertFrom0to1(newValue), 2));
        if (throwOnValue)
            throw std::runtime_error("listener failed");
    }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back(parameter.getParameterID() + (starting ? " begin" : " end"));
    }

    juce::RangedAudioParameter& parameter;
    std::vector<juce::String> ownEvents;
    std::vector<juce::String>& events;
    bool throwOnValue = false;
};

// One processor, a fresh log folder and any number of editors on a scripted
// web engine, per test.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile("mvt-editor");
        folder.createDirectory();
        previousTmp = std::getenv("TMPDIR") != nullptr ? juce::String::fromUTF8(std::getenv("TMPDIR")) : "";
        ::setenv("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_DATA_HOME", folder.getChildFile("data").getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<MVTAudioProcessor>();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        pump();
        if (previousTmp.isEmpty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previousTmp.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // Makes an editor on a new scripted engine, which becomes `engine`.
    std::unique_ptr<MVTAudioProcessorEditor> makeEditor() { return makeEditor(*processor); }
    std::unique_ptr<MVTAudioProcessorEditor> makeEditor(MVTAudioProcessor& owner, bool engineStartsLater = false)
    {
        engine = std::make_shared<FakeWebEngine>();
        engine->startsLater = engineStartsLater;
        EditorPlatform platform;
        platform.webBackend = std::make_unique<FakeWebViewBackend>(engine);
        platform.browserLauncher = [this](const juce::String& url) {
            launched.push_back(url);
            return true;
        };
        platform.millisecondCounter = [this] { return clockMs; };
        platform.isOnScreen = [this](juce::Component&) { return onScreen; };
        return std::make_unique<MVTAudioProcessorEditor>(owner, std::move(platform));
    }

    void open() { editor = makeEditor(); }

    // Lines of ui_trace.log from the editors' writes, without their prefix.
    std::vector<juce::String> trace() const
    {
        std::vector<juce::String> lines;
        for (const auto& line : juce::StringArray::fromLines(traceFile().loadFileAsString()))
            if (line.startsWith("[ed "))
                lines.push_back(line.fromFirstOccurrenceOf("] ", false, false));
        return lines;
    }

    juce::String lastTrace() const
    {
        const auto lines = trace();
        return lines.empty() ? juce::String() : lines.back();
    }

    juce::File traceFile() const { return folder.getChildFile("Thessalind_Morvantine/ui_trace.log"); }

    juce::RangedAudioParameter& param(const juce::String& path) const
    {
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p); ranged && ranged->getParameterID() == path)
                return *ranged;
        throw std::runtime_error("no parameter " + path.toStdString());
    }

    float plain(const juce::String& path) const
    {
        auto& p = param(path);
        return p.convertFrom0to1(p.getValue());
    }

    // As host automation does it: no gesture, straight to the parameter.
    void setPlain(const juce::String& path, float value) const
    {
        auto& p = param(path);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    void sendParam(const juce::String& path, const juce::String& valueJson)
    {
        engine->sendEvent("uiParamChange", "{\"path\":\"" + path + "\",\"value\":" + valueJson + "}");
    }

    // Every "uiReady" of this test binary goes through here, so a test knows
    // whether an earlier one in the process already let the splash play.
    void sendUiReady()
    {
        const auto before = trace().size();
        engine->sendEvent("uiReady", "{}");
        const auto lines = trace();
        for (auto i = before; i < lines.size(); ++i)
            if (lines[i].startsWith("[UI READY]"))
                anyUiReadyAccepted = true;
    }

    void tick() { static_cast<juce::Timer&>(*editor).timerCallback(); }

    static void pump()
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }

    // Runs the message loop, timers included, until the condition holds or
    // the time is up.
    static bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;
            pump();
            juce::Thread::sleep(5);
        }
        return true;
    }

    juce::File folder;
    juce::String previousTmp;
    std::unique_ptr<MVTAudioProcessor> processor;
    std::shared_ptr<FakeWebEngine> engine;
    std::unique_ptr<MVTAudioProcessorEditor> editor;
    std::vector<juce::String> launched;
    juce::uint32 clockMs = 100000;
    bool onScreen = true;

    static inline bool anyUiReadyAccepted = false;
};
