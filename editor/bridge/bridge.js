// Morvantine page bridge.
//
// The editor injects this file as a user script, so it runs in every new
// document before any script of the faceplate page. It is the page's only
// road to the native side: three page events, sent through the web view's
// native integration (window.__JUCE__.backend.emitEvent), and the window
// functions onParamChange and uiReady that the page keeps.
//
// Everything is local to one function expression; only the window functions
// it sets are visible to the page.
(function () {
  'use strict';

  function emit(eventId, payload) {
    window.__JUCE__.backend.emitEvent(eventId, payload);
  }

  // The editor keeps 1024 characters of an error's message and of its
  // source, and marks the cut when there are more: a page error carrying
  // megabytes never crosses to the host. A character may take two units of
  // a script's string.
  var MAX_ERROR_TEXT = 1024;
  function errorText(text) {
    return text.slice(0, 2 * (MAX_ERROR_TEXT + 1));
  }

  // A failing backend must never turn an error report into another error.
  function reportJsError(message, source, line) {
    try {
      emit('uiJsError', {
        message: errorText(String(message)),
        source: source ? errorText(String(source)) : '',
        line: typeof line === 'number' && line ? line : 0,
      });
    } catch (e) {
      // dropped on purpose: there is nowhere left to report it
    }
  }

  window.onParamChange = function (path, value) {
    try {
      emit('uiParamChange', { path: path, value: value });
    } catch (e) {
      console.error('MVT native bridge failed:', e);
    }
  };

  // The flag is set before the emit, so a failed emit is never retried in
  // this document: the editor would otherwise get a burst of full syncs.
  var uiReadySent = false;
  function trySignalUiReady() {
    if (uiReadySent || typeof window.setParam !== 'function') return;
    uiReadySent = true;
    try {
      emit('uiReady', {});
    } catch (e) {
      // dropped: the editor simply never syncs this document
    }
  }
  window.uiReady = trySignalUiReady;

  // The page defines setParam only once every control is registered; the
  // poll catches that moment even when the page's own load-event call is late.
  var uiReadyPoll = setInterval(function () {
    trySignalUiReady();
    if (uiReadySent) clearInterval(uiReadyPoll);
  }, 50);

  // Capture phase: load failures of elements do not bubble to the window.
  window.addEventListener('error', function (ev) {
    var target = ev.target;
    var failedLoad = !!target && target !== window && !!(target.src || target.href);
    var message = failedLoad
      ? 'Failed to load resource: ' + (target.src || target.href)
      : (ev.message || 'unknown error');
    var source = ev.filename || (target && target.tagName) || '';
    reportJsError(message, source, ev.lineno);
  }, true);

  window.addEventListener('unhandledrejection', function (ev) {
    reportJsError('Unhandled promise rejection: ' + String(ev.reason), '', 0);
  });
})();
