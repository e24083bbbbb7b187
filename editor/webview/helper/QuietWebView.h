// A WebKitWebView that tells its web process the theme's accent colour only
// when it changed. The engine sends it at every style update of the view
// (put in a window, shown, the window focused or not), and its web process
// restyles and repaints every page it holds for each one, changed or not:
// tens of milliseconds per shown faceplate, for each of them, whenever any
// view is opened.
#pragma once

#include <webkit2/webkit2.h>

G_BEGIN_DECLS

#define MVT_TYPE_QUIET_WEB_VIEW (mvt_quiet_web_view_get_type())
G_DECLARE_FINAL_TYPE(MvtQuietWebView, mvt_quiet_web_view, MVT, QUIET_WEB_VIEW, WebKitWebView)

G_END_DECLS
