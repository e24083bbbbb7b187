#pragma once

#include <array>

// The names the editor and the faceplate page agree on: the page events and
// the window functions on either side. The page's side (the bridge script and
// page/src/scripts/main.js) is held to this list by the page's tests, which
// read this file.
namespace PageContract
{
// Page events: the page sends them through the bridge, the editor listens.
constexpr const char* paramChangeEvent = "uiParamChange";
constexpr const char* jsErrorEvent = "uiJsError";
constexpr const char* readyEvent = "uiReady";
constexpr std::array<const char*, 3> events { paramChangeEvent, jsErrorEvent, readyEvent };

// Window functions the page defines: the editor's scripts call the first
// four, the others are for diagnostics.
constexpr const char* setParamFunction = "setParam";
constexpr const char* setLevelFunction = "setLevel";
constexpr const char* setSplashFunction = "setSplash";
constexpr const char* setBuildInfoFunction = "setBuildInfo";
constexpr const char* getParamFunction = "getParam";
constexpr const char* listParamsFunction = "listParams";
constexpr const char* traceFunction = "__trace";
constexpr std::array<const char*, 7> pageFunctions { setParamFunction,   setLevelFunction,   setSplashFunction,
                                                     setBuildInfoFunction, getParamFunction, listParamsFunction,
                                                     traceFunction };

// Window functions the bridge defines and the page keeps.
constexpr const char* onParamChangeFunction = "onParamChange";
constexpr const char* uiReadyFunction = "uiReady";
constexpr std::array<const char*, 2> bridgeFunctions { onParamChangeFunction, uiReadyFunction };

// The most characters of a page error's message, and of its source, that the
// editor keeps; the bridge sends no more than it needs to show the cut.
constexpr int maxErrorTextLength = 1024;
} // namespace PageContract
