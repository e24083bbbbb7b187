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

using StyleUpdated = void (*)(GtkWidget*);

StyleUpdated styleUpdatedOf(GType type)
{
    return GTK_WIDGET_CLASS(g_type_class_peek(type))->style_updated;
}

void styleUpdated(GtkWidget* widget)
{
    const auto engines = styleUpdatedOf(WEBKIT_TYPE_WEB_VIEW);
    // The engine's view base adds only the colour to a style update; an
    // engine that does more there is left to do it.
    const auto beneathEngine = styleUpdatedOf(g_type_parent(WEBKIT_TYPE_WEB_VIEW_BASE));
    const bool onlyColour = engines == styleUpdatedOf(WEBKIT_TYPE_WEB_VIEW_BASE);

    auto* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget));
    const auto colour = accentColourOf(widget);
    auto& sent = coloursSent();
    if (const auto known = sent.find(context);
        onlyColour && known != sent.end() && gdk_rgba_equal(&known->second, &colour))
        return beneathEngine(widget);
    sent[context] = colour;
    engines(widget);
}
} // namespace

static void mvt_quiet_web_view_class_init(MvtQuietWebViewClass* viewClass)
{
    GTK_WIDGET_CLASS(viewClass)->style_updated = styleUpdated;
}

static void mvt_quiet_web_view_init(MvtQuietWebView*) {}
