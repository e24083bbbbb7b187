/*
 * Builds the plug-in's window around one web view that serves a single embedded HTML page plus a
 * bridge script, and keeps a trace log of what crosses between page and processor. Each of the
 * page's three events runs through guardBridgeEvent, so no exception reaches the engine's
 * callback. After the page reports ready, handleUiReady sends the full parameter state, and from
 * then on the timer polls changed parameters and the output peak while the editor is on screen.
 * Host resizes pass through WindowSizeGuard, which may post one aspect correction or stop
 * editor-initiated resizing; caps on page loads and ready events stop reload loops.
 */
#include "PluginEditor.h"

#include <climits>
#include <cmath>

#include "BuildIdentity.h"
#include "EditorData.h"
#include "X11Windows.h"
#include "LogFolder.h"
#include "LogText.h"
#include "PageContract.h"
#include "PageScripts.h"
#include "WebDataFolder.h"

namespace
{
// Both sides are halved, so the default size keeps the design aspect up to integer rounding.
constexpr int defaultWidth = MVTAudioProcessorEditor::designWidth / 2;
constexpr int defaultHeight = MVTAudioProcessorEditor::designHeight / 2;
constexpr int minimumWidth = 344;
constexpr int minimumHeight = 192;

// About 30 ticks a second for the parameter poll and the level meter.
constexpr int timerIntervalMs = 33;
// While the editor is off screen the timer only looks out for its return.
constexpr int offScreenIntervalMs = 500;
// Loads or ready events beyond these counts are refused or ignored, so a page that keeps reloading
// or re-announcing itself cannot repeat the full sync forever.
constexpr int pageLoadCap = 3;
constexpr int uiReadyCap = 3;

// Text from the page other than an error's message and source (a path, an
// address) is cut with its line, so a page cannot hold the message thread
// writing megabytes or fill the disk.
constexpr int maxTraceLineLength = 4 * PageContract::maxErrorTextLength;
// The page's events are a few hundred bytes; only a page that goes around
// the bridge sends more.
constexpr std::size_t maxPageEventBytes = 64 * 1024;

// The trace line keeps the wording of the Windows build, whose engine was
// WebView2; here the version is the one the engine reports when it starts.
juce::String webRuntimeVersionText(const std::optional<juce::String>& version)
{
    return version.has_value() ? *version : juce::String("not installed / unavailable");
}

// Used by the destructor when the engine never answered, so the editor line and the lines queued
// behind it still reach the log.
constexpr const char* runtimeNotYetKnown = "unknown (editor closed before the engine answered)";

juce::String primaryDisplayScaleText()
{
    // Falls back to 1.0 with no primary display; printed with two decimals, e.g. 1.5 gives "1.50".
    double scale = 1.0;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = display->scale;
    return PageScripts::fixed(scale, 2);
}

int toIntSaturated(double value)
{
    // NaN or infinity from the page gives 0, which handleUiJsError leaves out since it prints only
    // lines from 1 up; finite values clamp, e.g. 1e12 becomes INT_MAX.
    if (! std::isfinite(value))
        return 0;
    return int(juce::jlimit(double(INT_MIN), double(INT_MAX), value));
}
} // namespace

// A static member, so the splash plays only for the first editor in the process to become ready;
// later editors hide it.
std::atomic<bool> MVTAudioProcessorEditor::splashAlreadyPlayed { false };

MVTAudioProcessorEditor::MVTAudioProcessorEditor(MVTAudioProcessor& processor)
    : MVTAudioProcessorEditor(processor, EditorPlatform {})
{
}

// Each empty member of the platform falls back to the real one: the JUCE millisecond counter here,
// the X11 viewability check below, and the system-browser launcher inside TSLWebView.
MVTAudioProcessorEditor::MVTAudioProcessorEditor(MVTAudioProcessor& processor, EditorPlatform platform)
    : juce::AudioProcessorEditor(processor),
      sizeGuard(sizeConstrainer, platform.millisecondCounter
                                     ? std::move(platform.millisecondCounter)
                                     : std::function<juce::uint32()>(juce::Time::getMillisecondCounter)),
      processorRef(processor),
      parameterSync(
          processor,
          [this](const juce::String& script) {
              // Scripts from ParameterSync are dropped once the web view is gone.
              if (webView != nullptr)
                  webView->evaluateJavascript(script);
          },
          [this](const juce::String& text) { writeTrace(text); }),
      isOnScreen(platform.isOnScreen ? std::move(platform.isOnScreen) : [](juce::Component& c) {
          // The peer's viewability is checked on top of isShowing, which alone can report a window
          // that is not actually viewable.
          return c.isShowing() && isPeerWindowViewable(c.getPeer());
      })
{
    // Opened before anything writes a trace; when it cannot be opened, writeTrace does nothing.
    traceLog = openLogFile("ui_trace.log", "Morvantine UI<->DSP trace", LogGrowth::boundedWhileOpen);

    // The last six hex digits of the processor's address tell apart the lines written by editors
    // of different plug-in instances.
    const auto address = juce::String::toHexString(juce::int64(reinterpret_cast<juce::pointer_sized_uint>(&processorRef)));
    tracePrefix = "[ed " + address.getLastCharacters(6) + "] ";

    // Read once here, since the editor line that uses it may be written much later.
    displayScaleText = primaryDisplayScaleText();

    webView = std::make_unique<TSLWebView>(createWebOptions(), std::move(platform.webBackend),
                                           std::move(platform.browserLauncher));
    // The engine's version arrives with its first answer (the engine starts
    // in its own process; nothing here waits for it), and before any page
    // load; lines written before it wait, so this stays the editor's first.
    webView->whenEngineStarted(
        [this](const std::optional<juce::String>& version) { writeEditorLine(webRuntimeVersionText(version)); });
    webView->onExternalLinkOpened = [this](const juce::String& url) { logLinkOpened(url); };
    webView->pageLoadFilter = [this](const juce::String& url) { return allowPageLoad(url); };
    addAndMakeVisible(*webView);

    // Limits always apply; the aspect is applied only during a user drag, by TSLSizeConstrainer.
    sizeConstrainer.setSizeLimits(minimumWidth, minimumHeight, designWidth, designHeight);
    sizeConstrainer.lockedAspectRatio = WindowSizeGuard::designAspect;
    sizeConstrainer.onResizeEnd = [this] { sizeGuard.dragEnded(); };
    // JUCE's own corner would sit under the engine's window: the grip is a
    // window of its own above it.
    setResizable(true, false);
    setConstrainer(&sizeConstrainer);
    // The grip is raised again each time the engine's view is embedded, so it stays above it.
    cornerGrip = std::make_unique<CornerGrip>(*this, &sizeConstrainer, juce::Colour(pageBackgroundArgb));
    webView->onViewEmbedded = [this] { cornerGrip->raise(); };
    setSize(defaultWidth, defaultHeight);

    webView->goToURL(WebViewComponent::getResourceProviderRoot());
    startTimer(timerIntervalMs);
}

// A hidden editor (a host keeps a closed plug-in window's editor) costs next
// to nothing: no polling, and the page stops painting. The first tick after
// it is back pushes whatever changed meanwhile and the peak since.
bool MVTAudioProcessorEditor::followScreenPresence()
{
    const bool onScreen = isOnScreen(*this);
    if (onScreen != pageOnScreen)
    {
        pageOnScreen = onScreen;
        if (webView != nullptr)
            webView->getBackend().setOnScreen(onScreen);
        // Drops to two ticks a second while hidden, enough to notice the return.
        startTimer(onScreen ? timerIntervalMs : offScreenIntervalMs);
    }
    return onScreen;
}

MVTAudioProcessorEditor::~MVTAudioProcessorEditor()
{
    // Stopped first, so no tick reaches the web view while it is being torn down.
    stopTimer();

    if (! editorLineWritten)
        writeEditorLine(runtimeNotYetKnown);

    // A press whose release never arrives from a closing page is released here.
    parameterSync.releaseHeldMomentaries();

    // The grip goes before the web view it sits above, and the constrainer is detached before the
    // member it points to is destroyed.
    cornerGrip.reset();
    webView.reset();
    setConstrainer(nullptr);
}

void MVTAudioProcessorEditor::writeEditorLine(const juce::String& runtimeText)
{
    // Set before writing, so the line below goes straight to the log instead of into the queue.
    editorLineWritten = true;
    writeTrace("[EDITOR] constructed; WebView2 runtime " + runtimeText + "; primary display scale " + displayScaleText
               + "; build " + BuildIdentity::version + "-" + BuildIdentity::buildStamp);
    // The queue is emptied by the exchange, so its lines are written once and in their original
    // order.
    for (const auto& line : std::exchange(linesBeforeEditorLine, {}))
        writeTrace(line);
}

void MVTAudioProcessorEditor::writeTrace(const juce::String& text)
{
    if (traceLog == nullptr)
        return;
    // Lines are cut before they are queued as well, so lines waiting for the engine are bounded
    // too.
    const auto line = cutForLog(text, maxTraceLineLength);
    if (! editorLineWritten)
        linesBeforeEditorLine.add(line);
    else
        traceLog->logMessage(tracePrefix + line);
}

//==============================================================================
// Web view and page serving

WebViewOptions MVTAudioProcessorEditor::createWebOptions()
{
    // Static, so the bridge text is decoded once per process and shared by every editor.
    static const juce::String bridgeScript = juce::String::fromUTF8(EditorData::bridge_js, EditorData::bridge_jsSize);

    return WebViewOptions {}
        .withUserDataFolder(getWebViewDataFolder())
        .withBackgroundColour(juce::Colour(pageBackgroundArgb))
        .withMaxEventPayloadBytes(maxPageEventBytes)
        .withNativeIntegrationEnabled(true)
        .withKeepPageLoadedWhenBrowserIsHidden()
        .withResourceProvider([this](const juce::String& path) -> std::optional<WebResource> {
            // A failure while serving becomes a missing resource instead of an exception inside
            // the engine's callback.
            try
            {
                return provideResource(path);
            }
            catch (...)
            {
                return std::nullopt;
            }
        })
        .withUserScript(bridgeScript)
        .withEventListener(PageContract::paramChangeEvent,
                           [this](juce::var payload) {
                               guardBridgeEvent(PageContract::paramChangeEvent,
                                                [&] { parameterSync.handleUiParamChange(payload); });
                           })
        .withEventListener(PageContract::jsErrorEvent,
                           [this](juce::var payload) {
                               guardBridgeEvent(PageContract::jsErrorEvent, [&] { handleUiJsError(payload); });
                           })
        .withEventListener(PageContract::readyEvent, [this](juce::var payload) {
            guardBridgeEvent(PageContract::readyEvent, [&] { handleUiReady(payload); });
        });
}

std::optional<WebResource> MVTAudioProcessorEditor::provideResource(const juce::String& path)
{
    // Logged before the check, so a refused request shows twice: here and as UNRECOGNISED.
    writeTrace("[ResourceRequest] " + (path.isEmpty() ? juce::String("/") : path));

    // Only an empty path, "/" and "/index.html" are served, all with the same embedded page; e.g.
    // "/style.css" gets nothing.
    if (path.isNotEmpty() && path != "/" && path != "/index.html")
    {
        writeTrace("[ResourceRequest] UNRECOGNISED path (not served): " + path);
        return std::nullopt;
    }

    const auto* bytes = reinterpret_cast<const std::byte*>(EditorData::index_html);
    // The page's bytes are copied for each request, so the returned resource owns its data.
    return WebResource { std::vector<std::byte>(bytes, bytes + EditorData::index_htmlSize), "text/html" };
}

bool MVTAudioProcessorEditor::allowPageLoad(const juce::String& url)
{
    // The count rises even for refused loads, but the refusal is traced once; with a cap of 3,
    // loads 1 to 3 pass, and load 4 and later return false with only #4 traced.
    const int n = ++pageLoadCount;
    if (n > pageLoadCap)
    {
        if (! pageLoadCapLogged)
        {
            pageLoadCapLogged = true;
            writeTrace("[LOOP GUARD] page load #" + juce::String(n) + " refused (cap " + juce::String(pageLoadCap)
                       + "); the panel stays as it is");
        }
        return false;
    }
    writeTrace("[PAGE] load #" + juce::String(n) + " " + url);
    return true;
}

void MVTAudioProcessorEditor::logLinkOpened(const juce::String& url)
{
    writeTrace("[LINK] opened in system browser: " + url);
}

//==============================================================================
// Page events

void MVTAudioProcessorEditor::guardBridgeEvent(const juce::String& eventId, const std::function<void()>& handler)
{
    try
    {
        handler();
    }
    catch (...)
    {
        // The trace write is guarded too, since building or writing the line can itself throw.
        try
        {
            writeTrace("[BRIDGE] exception in " + eventId + " (ignored; state kept)");
        }
        catch (...)
        {
            // Nothing may reach the web engine's callback: it would take the host down.
        }
    }
}

void MVTAudioProcessorEditor::handleUiJsError(const juce::var& payload)
{
    const auto message = cutForLog(payload.getProperty("message", juce::var()).toString(),
                                   PageContract::maxErrorTextLength);
    const auto source = cutForLog(payload.getProperty("source", juce::var()).toString(),
                                  PageContract::maxErrorTextLength);
    const int line = toIntSaturated(payload.getProperty("line", 0));

    auto text = "[UI JS ERROR] " + message;
    // Source and line appear only together: e.g. "msg (page.js:12)", "msg (page.js)" or just "msg"
    // when the source is empty, whatever the line.
    if (source.isNotEmpty())
    {
        text << " (" << source;
        if (line >= 1)
            text << ":" << juce::String(line);
        text << ")";
    }
    writeTrace(text);
}

void MVTAudioProcessorEditor::handleUiReady(const juce::var&)
{
    // Counted even when ignored, like pageLoadCount; ready events 1 to 3 each resend the full
    // state, later ones are traced once and dropped.
    ++uiReadyCount;
    if (uiReadyCount > uiReadyCap)
    {
        if (! uiReadyCapLogged)
        {
            uiReadyCapLogged = true;
            writeTrace("[LOOP GUARD] uiReady #" + juce::String(uiReadyCount) + " ignored (cap "
                       + juce::String(uiReadyCap) + "); the panel keeps what it has");
        }
        return;
    }

    // Any accepted ready enables the timer's poll.
    uiReadySeen = true;

    // Only this editor's first ready claims the process-wide flag; later ready events keep its
    // answer.
    if (uiReadyCount == 1)
        splashPlays = ! splashAlreadyPlayed.exchange(true);

    // Hidden here unless this editor claimed the splash.
    if (! splashPlays && webView != nullptr)
        webView->evaluateJavascript(PageScripts::hideSplash());

    // Sends every parameter that is not host-only and overwrites lastSentValues, so the next poll
    // starts from what the page now shows.
    parameterSync.pushAllParamsToPage();

    const auto buildText = PageScripts::buildText();
    if (webView != nullptr)
    {
        webView->evaluateJavascript(PageScripts::setBuildInfo(buildText));
        // The probe's answer may arrive after the editor is gone; the SafePointer lets
        // logProbeResult drop it then.
        webView->evaluateJavascript(PageScripts::probeControls(),
                                    [editor = juce::Component::SafePointer<MVTAudioProcessorEditor>(this)](
                                        const EvaluationResult& result) { logProbeResult(editor, result); });
    }

    writeTrace("[UI READY] full state sync sent (" + juce::String(parameterSync.pushedParamCount())
               + " params; BPM host-only), build info " + buildText
               + (splashPlays ? ", splash plays (first open)" : ", splash skipped (setSplash false)"));
}

void MVTAudioProcessorEditor::logProbeResult(juce::Component::SafePointer<MVTAudioProcessorEditor> editor,
                                             const EvaluationResult& result)
{
    if (editor == nullptr || result.error.has_value() || ! result.result.has_value())
        return;
    editor->writeTrace("[PROBE] data-param controls in the mounted page: " + result.result->toString());
}

//==============================================================================
// Timer: parameter poll and level meter

void MVTAudioProcessorEditor::timerCallback()
{
    // Short-circuit order: before the first ready nothing is pushed, and followScreenPresence,
    // with its slower off-screen timer, is not consulted.
    if (! uiReadySeen || webView == nullptr || ! followScreenPresence())
        return;

    parameterSync.pushChangedParamsToPage();
    updateLevelMeter();
}

void MVTAudioProcessorEditor::updateLevelMeter()
{
    // exchange(0.0f) takes the peak gathered since the last tick and restarts it, so each tick
    // sees only its own interval; when next() returns no value, no script is sent.
    if (const auto level = levelMeter.next(processorRef.outputPeak.exchange(0.0f)))
        webView->evaluateJavascript(PageScripts::setLevel(*level));
}

//==============================================================================
// Window size rules

void MVTAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The guard decides per resize whether a storm has just started and whether one aspect
    // correction is due; the web view is fitted to the current size either way.
    const auto decision = sizeGuard.resized(w, h);

    if (decision.stormStartedNow)
        logResizeStorm(w, h);
    if (const auto corrected = decision.correction)
        postSizeCorrection(w, h, *corrected);
    fitWebView(w, h);
}

void MVTAudioProcessorEditor::logResizeStorm(int w, int h)
{
    writeTrace("[LOOP GUARD] resize storm: " + juce::String(WindowSizeGuard::stormCount) + " resizes within 2 s (now "
               + juce::String(w) + "x" + juce::String(h) + "); editor-initiated resizing stopped");
}

void MVTAudioProcessorEditor::postSizeCorrection(int w, int h, juce::Rectangle<int> corrected)
{
    writeTrace("[SIZE] host size " + juce::String(w) + "x" + juce::String(h) + " is off-aspect: one correction to "
               + juce::String(corrected.getWidth()) + "x" + juce::String(corrected.getHeight()));
    // Posted rather than applied inside resized(), so setSize does not re-enter resized during the
    // host's resize; the SafePointer covers an editor closed meanwhile.
    juce::MessageManager::callAsync(
        [editor = juce::Component::SafePointer<MVTAudioProcessorEditor>(this), size = corrected] {
            if (editor != nullptr)
                editor->applyCorrectedSize(size.getWidth(), size.getHeight());
        });
}

void MVTAudioProcessorEditor::applyCorrectedSize(int width, int height)
{
    // Checked when the correction runs, since a storm may have started after it was posted.
    if (sizeGuard.stormStopped())
        return;
    setSize(width, height);
}

// The web view always covers the editor; a host's one-pixel rounding either
// way does not resize it.
void MVTAudioProcessorEditor::fitWebView(int w, int h)
{
    if (webView == nullptr)
        return;
    // An empty record means no fit yet, so the first call always sets bounds; after 800x450,
    // 801x449 keeps the web view as it is while 802x450 resizes it.
    const bool withinJitter = lastWebViewBounds.getWidth() > 0 && lastWebViewBounds.getHeight() > 0
                              && std::abs(w - lastWebViewBounds.getWidth()) <= 1
                              && std::abs(h - lastWebViewBounds.getHeight()) <= 1;
    if (! withinJitter)
    {
        lastWebViewBounds = { 0, 0, w, h };
        webView->setBounds(lastWebViewBounds);
    }
}
