#include "QuietWebView.h"

#include <map>

struct _MvtQuietWebView
{
    WebKitWebView parent;
};

G_DEFINE_TYPE(MvtQuietWebView, mvt_quiet_web_view, WEBKIT_TYPE_WEB_VIEW)

namespace
{
// Looked up as the engine looks it up, from the view's style.
GdkRGBA accentColourOf(GtkWidget* widget)
{
    auto* style = gtk_widget_get_style_context(widget);
    GdkRGBA colour {};
    for (const auto* name : { "accent_bg_color", "accent_color", "accentColor", "theme_selected_bg_color" })
        if (gtk_style_context_lookup_color(style, name, &colour))
            return colour;
    return { 52 / 255.0, 132 / 255.0, 228 / 255.0, 1.0 };
}

// The colour is the web process's, not a page's: one per web context.
std::map<WebKitWebContext*, GdkRGBA>& coloursSent()
{
    static std::map<WebKitWebContext*, GdkRGBA> sent;
    return sent;
}

void styleUpdated(GtkWidget* widget)
{
    auto* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget));
    const auto colour = accentColourOf(widget);
    auto& sent = coloursSent();
    if (const auto known = sent.find(context); known != sent.end() && gdk_rgba_equal(&known->second, &colour))
    {
        // The engine's view class adds nothing else to a style update.
        const auto baseType = g_type_parent(WEBKIT_TYPE_WEB_VIEW_BASE);
        GTK_WIDGET_CLASS(g_type_class_peek(baseType))->style_updated(widget);
        return;
    }
    sent[context] = colour;
    GTK_WIDGET_CLASS(mvt_quiet_web_view_parent_class)->style_updated(widget);
}
} // namespace

static void mvt_quiet_web_view_class_init(MvtQuietWebViewClass* viewClass)
{
    GTK_WIDGET_CLASS(viewClass)->style_updated = styleUpdated;
}

static void mvt_quiet_web_view_init(MvtQuietWebView*) {}
