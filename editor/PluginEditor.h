#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "CornerGrip.h"
#include "LevelMeter.h"
#include "ParameterSync.h"
#include "PluginProcessor.h"
#include "TSLSizeConstrainer.h"
#include "TSLWebView.h"
#include "WindowSizeGuard.h"

// What the editor takes from the platform. The defaults are the real ones;
// tests hand in a scripted web engine, a browser launcher and a clock.
struct EditorPlatform
{
    std::unique_ptr<WebViewBackend> webBackend;
    TSLWebView::BrowserLauncher browserLauncher;
    std::function<juce::uint32()> millisecondCounter;
    // Whether the editor is really on screen (not only shown in JUCE's eyes).
    std::function<bool(juce::Component&)> isOnScreen;
};

// The faceplate window: one web view showing the embedded page, kept in step
// with the processor's parameters by page events one way and polling the other.
class MVTAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit MVTAudioProcessorEditor(MVTAudioProcessor& processor);
    MVTAudioProcessorEditor(MVTAudioProcessor& processor, EditorPlatform platform);
    ~MVTAudioProcessorEditor() override;

    void resized() override;

    void handleUiJsError(const juce::var& payload);
    void writeTrace(const juce::String& text);

    std::optional<WebResource> provideResource(const juce::String& path);

    // Design size of the faceplate page; the editor opens at half of it.
    static constexpr int designWidth = WindowSizeGuard::designWidth;
    static constexpr int designHeight = WindowSizeGuard::designHeight;
    // The page's own background (body in base.css), shown until it paints.
    static constexpr juce::uint32 pageBackgroundArgb = 0xff101316;

private:
    void timerCallback() override;

    WebViewOptions createWebOptions();
    void handleUiReady(const juce::var& payload);
    void writeEditorLine(const juce::String& runtimeText);
    bool followScreenPresence();
    void guardBridgeEvent(const juce::String& eventId, const std::function<void()>& handler);
    static void logProbeResult(juce::Component::SafePointer<MVTAudioProcessorEditor> editor,
                               const EvaluationResult& result);

    bool allowPageLoad(const juce::String& url);
    void logLinkOpened(const juce::String& url);
    void logResizeStorm(int w, int h);
    void postSizeCorrection(int w, int h, juce::Rectangle<int> corrected);
    void applyCorrectedSize(int width, int height);
    void fitWebView(int w, int h);
    void updateLevelMeter();

    int pageLoadCount = 0;
    int uiReadyCount = 0;
    bool pageLoadCapLogged = false;
    bool uiReadyCapLogged = false;
    juce::Rectangle<int> lastWebViewBounds;
    TSLSizeConstrainer sizeConstrainer;
    WindowSizeGuard sizeGuard;
    juce::String tracePrefix;
    // Lines written before the "[EDITOR]" line, which waits for the engine's
    // version, follow it.
    bool editorLineWritten = false;
    juce::StringArray linesBeforeEditorLine;
    MVTAudioProcessor& processorRef;
    bool splashPlays = true;
    ParameterSync parameterSync;
    bool uiReadySeen = false;
    LevelMeter levelMeter;
    std::unique_ptr<TSLWebView> webView;
    std::unique_ptr<juce::FileLogger> traceLog;
    std::unique_ptr<CornerGrip> cornerGrip;
    bool pageOnScreen = true;
    juce::String displayScaleText;

    std::function<bool(juce::Component&)> isOnScreen;

    static std::atomic<bool> splashAlreadyPlayed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MVTAudioProcessorEditor)
};
