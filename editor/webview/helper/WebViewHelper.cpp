// The plug-in's web engine, in a process of its own: one per host process,
// serving every editor's web view, each WebKitGTK view in a GtkPlug that the
// plug-in embeds with XEmbed. Views with the same data folder share one web
// context and are related, so they share one web process and one network
// process. It talks to the plug-in over the socket given on its command line
// and exits as soon as the plug-in side closes it.
//
//   morvantine-webview --socket FD
//   morvantine-webview --version

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include "../HelperProtocol.h"
#include "QuietWebView.h"

using webview_protocol::Message;
using webview_protocol::MessageType;

namespace
{
constexpr const char* messageHandlerName = "mvtNativeBridge";
constexpr double memoryPollSeconds = 300;
// Pages made in advance: only once a second view is open (one editor alone
// costs what it did), and only after the views have been quiet this long.
constexpr std::size_t viewsBeforeSpare = 2;
constexpr guint spareDelayMs = 300;
// How late the first page of a view on a page made in advance starts.
constexpr guint firstPageDelayMs = 25;

std::string engineVersion()
{
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "."
           + std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string jsonStringLiteral(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class Helper;

// One editor's web view: its own page, scripts, message handler, token and
// plug window. Every signal of the view carries it, so page events, requests
// and keys go back to the plug-in under this view's id and no other.
struct View
{
    Helper* helper = nullptr;
    std::uint32_t id = 0;
    std::string root;
    std::string token;
    std::string dataFolder;
    GtkWidget* plug = nullptr;
    WebKitWebView* webView = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::map<std::uint32_t, WebKitPolicyDecision*> navigationDecisions;
    // Made in advance: its page has a document of the engine's, blank until
    // the view's own first page replaces it.
    bool madeInAdvance = false;
    bool onBlankPage = false;
    bool pageCame = false;
    guint firstPageTimer = 0;
    std::string firstPageUrl;
};

class Helper
{
public:
    explicit Helper(int socketFd) : fd(socketFd)
    {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        // WebKit's own processes must not hold our end, or a crash of ours
        // would never reach the plug-in as end of stream.
        fcntl(fd, F_SETFD, FD_CLOEXEC);

        auto* channel = g_io_channel_unix_new(fd);
        g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onReadable, this);
        g_io_channel_unref(channel);
    }

    void post(const Message& message)
    {
        outgoing.push_back(webview_protocol::encode(message));
        if (writeWatch == 0)
        {
            auto* channel = g_io_channel_unix_new(fd);
            writeWatch = g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR),
                                        onWritable, this);
            g_io_channel_unref(channel);
        }
    }

    void post(const View& view, MessageType type, std::uint32_t id, std::vector<std::string> fields)
    {
        post(webview_protocol::makeMessage(type, view.id, id, std::move(fields)));
    }

    std::uint32_t newRequestId() { return nextRequestId++; }

    // Resource requests wait here for the plug-in's answer.
    void holdResourceRequest(std::uint32_t requestId, const View& view, WebKitURISchemeRequest* request)
    {
        resourceRequests[requestId] = { view.id, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)) };
    }

    View* findView(WebKitWebView* webView)
    {
        for (auto& entry : views)
            if (entry.second->webView == webView)
                return entry.second.get();
        return nullptr;
    }

private:
    struct PendingResource
    {
        std::uint32_t view;
        WebKitURISchemeRequest* request;
    };

    int fd;
    webview_protocol::Decoder decoder;
    std::deque<std::string> outgoing;
    std::size_t outgoingOffset = 0;
    guint writeWatch = 0;

    // One web context per data folder, kept for the helper's life.
    std::map<std::string, WebKitWebContext*> contexts;
    std::map<std::uint32_t, std::unique_ptr<View>> views;
    std::uint32_t nextRequestId = 1;
    std::map<std::uint32_t, PendingResource> resourceRequests;

    // Every page made in a web process restyles and repaints every other
    // page there (the engine sets its process-wide theme colour again), tens
    // of milliseconds per shown faceplate. So the next page is made while the
    // views are idle, blank and unseen, and the next view takes it.
    struct SparePage
    {
        std::string dataFolder;
        WebKitWebView* webView = nullptr;
        WebKitUserContentManager* content = nullptr;
    };
    SparePage spare;
    guint spareTimer = 0;

    //==========================================================================
    [[noreturn]] static void quit()
    {
        // The plug-in is gone: nothing is worth tearing down politely, and
        // WebKit's processes end when their connection to us closes.
        _exit(0);
    }

    static gboolean onReadable(GIOChannel*, GIOCondition, gpointer data)
    {
        auto& self = *static_cast<Helper*>(data);
        char chunk[65536];
        for (;;)
        {
            const auto got = read(self.fd, chunk, sizeof chunk);
            if (got > 0)
            {
                self.decoder.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            quit();
        }

        while (auto message = self.decoder.next())
            self.handle(*message);
        if (self.decoder.isBroken())
            quit();
        return G_SOURCE_CONTINUE;
    }

    static gboolean onWritable(GIOChannel*, GIOCondition condition, gpointer data)
    {
        auto& self = *static_cast<Helper*>(data);
        if ((condition & (G_IO_HUP | G_IO_ERR)) != 0)
            quit();

        while (! self.outgoing.empty())
        {
            const auto& front = self.outgoing.front();
            const auto sent = send(self.fd, front.data() + self.outgoingOffset, front.size() - self.outgoingOffset,
                                   MSG_NOSIGNAL);
            if (sent < 0)
            {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return G_SOURCE_CONTINUE;
                quit();
            }
            self.outgoingOffset += static_cast<std::size_t>(sent);
            if (self.outgoingOffset == front.size())
            {
                self.outgoing.pop_front();
                self.outgoingOffset = 0;
            }
        }
        self.writeWatch = 0;
        return G_SOURCE_REMOVE;
    }

    //==========================================================================
    void handle(const Message& message)
    {
        if (message.type == MessageType::createView)
        {
            if (views.count(message.view) == 0)
            {
                if (spareTimer != 0)
                    g_source_remove(std::exchange(spareTimer, 0u));
                createView(message);
            }
            return;
        }
        if (message.type == MessageType::resourceReply)
            return finishResourceRequest(message);

        const auto found = views.find(message.view);
        if (found == views.end())
        {
            // A view that is gone (or never came) still answers its evaluations.
            if (message.type == MessageType::evaluate)
                post(webview_protocol::makeMessage(MessageType::evaluationResult, message.view, message.id,
                                                   { "error", "no page" }));
            return;
        }
        auto& view = *found->second;

        switch (message.type)
        {
            case MessageType::navigate:
                navigate(view, message.field(0));
                break;

            case MessageType::visibility:
                // A hidden view stops the page's animation frames and timers'
                // painting; GTK cannot tell that the embedding window was hidden.
                if (message.field(0) == "1")
                    gtk_widget_show(GTK_WIDGET(view.webView));
                else
                    gtk_widget_hide(GTK_WIDGET(view.webView));
                break;

            case MessageType::evaluate:
                evaluate(view, message.id, message.field(0));
                break;

            case MessageType::navigationReply:
                if (auto decision = view.navigationDecisions.find(message.id);
                    decision != view.navigationDecisions.end())
                {
                    if (message.field(0) == "1")
                        webkit_policy_decision_use(decision->second);
                    else
                        webkit_policy_decision_ignore(decision->second);
                    g_object_unref(decision->second);
                    view.navigationDecisions.erase(decision);
                }
                break;

            case MessageType::destroyView:
                destroyView(found);
                break;

            default:
                break;
        }
    }

    WebKitWebContext* contextFor(const std::string& dataFolder)
    {
        if (auto found = contexts.find(dataFolder); found != contexts.end())
            return found->second;

        auto* dataManager = dataFolder.empty()
                                ? webkit_website_data_manager_new_ephemeral()
                                : webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(),
                                                                  "base-cache-directory",
                                                                  (dataFolder + "/cache").c_str(), nullptr);
        // The web process reads all of /proc/self/smaps at every memory poll,
        // tens of milliseconds of a core each time; pages that never grow
        // need no check every 30 s. System-wide memory pressure still
        // reaches it from the UI process's own monitor.
        auto* pressure = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_poll_interval(pressure, memoryPollSeconds);
        // Related views stay in one web process only while navigations do
        // not swap processes.
        auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager,
                                                        "memory-pressure-settings", pressure,
                                                        "process-swap-on-cross-site-navigation-enabled", FALSE,
                                                        nullptr));
        webkit_memory_pressure_settings_free(pressure);
        g_object_unref(dataManager);
        // Pages from memory, never navigated away from: no cache is worth
        // the web process's memory.
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // A page never saves files: a link with a download attribute would.
        g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
        contexts[dataFolder] = context;
        return context;
    }

    // Every view has the same root; the scheme is the context's, registered
    // once, and each request is answered for the view that made it.
    void serveScheme(WebKitWebContext* context, const std::string& scheme)
    {
        const auto key = std::to_string(reinterpret_cast<std::uintptr_t>(context)) + " " + scheme;
        if (! registeredSchemes.insert(key).second)
            return;
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), onSchemeRequest, this, nullptr);
        auto* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    std::set<std::string> registeredSchemes;

    // One for every view: views share a web process only when their
    // settings agree from the start.
    WebKitSettings* settings()
    {
        if (sharedSettings != nullptr)
            return sharedSettings;
        sharedSettings = webkit_settings_new();
        // Lets window.open reach the plug-in; the window itself is never made.
        webkit_settings_set_javascript_can_open_windows_automatically(sharedSettings, TRUE);
        // Without a GPU (a virtual display, a remote session) the compositing
        // path costs seconds before the first picture and a core while idle.
        webkit_settings_set_hardware_acceleration_policy(sharedSettings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_page_cache(sharedSettings, FALSE);
        webkit_settings_set_enable_webgl(sharedSettings, FALSE);
        webkit_settings_set_enable_webaudio(sharedSettings, FALSE);
        webkit_settings_set_enable_media(sharedSettings, FALSE);
        return sharedSettings;
    }

    WebKitSettings* sharedSettings = nullptr;

    WebKitWebView* relatedViewIn(const std::string& dataFolder) const
    {
        for (const auto& entry : views)
            if (entry.second->dataFolder == dataFolder)
                return entry.second->webView;
        return nullptr;
    }

    WebKitWebView* newWebView(const std::string& dataFolder, WebKitWebContext* context,
                              WebKitUserContentManager* content)
    {
        // A related view shares the first one's web process; its own content
        // manager keeps its scripts and message handler apart.
        auto* related = relatedViewIn(dataFolder);
        return WEBKIT_WEB_VIEW(related != nullptr
                                   ? g_object_new(MVT_TYPE_QUIET_WEB_VIEW, "related-view", related, "settings",
                                                  settings(), "user-content-manager", content, nullptr)
                                   : g_object_new(MVT_TYPE_QUIET_WEB_VIEW, "web-context", context, "settings",
                                                  settings(), "user-content-manager", content, nullptr));
    }

    void scheduleSpare()
    {
        if (spareTimer != 0)
            g_source_remove(spareTimer);
        spareTimer = g_timeout_add(spareDelayMs, onSpareDue, this);
    }

    static gboolean onSpareDue(gpointer data)
    {
        auto& self = *static_cast<Helper*>(data);
        self.spareTimer = 0;
        self.makeSpare();
        return G_SOURCE_REMOVE;
    }

    void makeSpare()
    {
        if (spare.webView != nullptr || views.size() < viewsBeforeSpare)
            return;
        for (const auto& entry : views)
            if (webkit_web_view_is_loading(entry.second->webView))
                return scheduleSpare();
        const auto& dataFolder = views.rbegin()->second->dataFolder;
        auto* content = webkit_user_content_manager_new();
        auto* webView = newWebView(dataFolder, contextFor(dataFolder), content);
        holdAsSpare(dataFolder, WEBKIT_WEB_VIEW(g_object_ref_sink(webView)), content);
        webkit_web_view_load_uri(spare.webView, "about:blank");
    }

    // Takes one reference to each.
    void holdAsSpare(const std::string& dataFolder, WebKitWebView* webView, WebKitUserContentManager* content)
    {
        spare = { dataFolder, webView, content };
        g_signal_connect(webView, "web-process-terminated", G_CALLBACK(onSpareLost), this);
    }

    static void onSpareLost(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        static_cast<Helper*>(data)->dropSpare();
    }

    void dropSpare()
    {
        if (spare.webView == nullptr)
            return;
        g_signal_handlers_disconnect_by_data(spare.webView, this);
        gtk_widget_destroy(GTK_WIDGET(spare.webView));
        g_object_unref(spare.webView);
        g_object_unref(spare.content);
        spare = {};
    }

    // Hands the spare page to a new view of its data folder once it has
    // settled on its blank document; the view's own scripts and handler go
    // on its content manager before its first page is asked for. The view
    // then holds the one reference.
    bool takeSpare(View& view)
    {
        if (spare.webView == nullptr || spare.dataFolder != view.dataFolder
            || webkit_web_view_is_loading(spare.webView))
            return false;
        g_signal_handlers_disconnect_by_data(spare.webView, this);
        view.webView = spare.webView;
        view.content = spare.content;
        view.madeInAdvance = true;
        view.onBlankPage = true;
        spare = {};
        return true;
    }

    // A page made in advance must not keep its blank document to go back
    // to: the first page of its own replaces it, as the document itself
    // would. Other addresses (a data: URL cannot be replaced into) load as
    // usual. That first page starts a moment late: a host that makes an
    // editor only to drop it drops it within milliseconds, and the page,
    // still untouched, goes on to the next view.
    static void navigate(View& view, const std::string& url)
    {
        if (view.firstPageTimer != 0)
        {
            view.firstPageUrl = url;
            return;
        }
        const bool replace = std::exchange(view.onBlankPage, false) && startsWith(url, view.root);
        if (! replace)
            return webkit_web_view_load_uri(view.webView, url.c_str());
        view.firstPageUrl = url;
        view.firstPageTimer = g_timeout_add(firstPageDelayMs, onFirstPageDue, &view);
    }

    static gboolean onFirstPageDue(gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        view.firstPageTimer = 0;
        const auto& url = view.firstPageUrl;
        if (! startsWith(url, view.root))
        {
            webkit_web_view_load_uri(view.webView, url.c_str());
            return G_SOURCE_REMOVE;
        }
        const auto script = "location.replace(" + jsonStringLiteral(url) + ")";
        webkit_web_view_evaluate_javascript(view.webView, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, onReplaceTried,
                                            new PendingReplace { view.helper, view.id, url });
        return G_SOURCE_REMOVE;
    }

    struct PendingReplace
    {
        Helper* helper;
        std::uint32_t view;
        std::string url;
    };

    // A page that could not run the replacement still gets its page.
    static void onReplaceTried(GObject* source, GAsyncResult* result, gpointer data)
    {
        const std::unique_ptr<PendingReplace> pending(static_cast<PendingReplace*>(data));
        GError* error = nullptr;
        if (auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error))
            g_object_unref(value);
        if (error == nullptr)
            return;
        g_error_free(error);
        if (auto found = pending->helper->views.find(pending->view); found != pending->helper->views.end())
            webkit_web_view_load_uri(found->second->webView, pending->url.c_str());
    }

    void createView(const Message& init)
    {
        auto owned = std::make_unique<View>();
        auto& view = *owned;
        view.helper = this;
        view.id = init.view;
        view.root = init.field(0);
        view.dataFolder = init.field(1);
        const bool nativeIntegration = init.field(2) == "1";
        const auto& background = init.field(3);

        auto* context = contextFor(view.dataFolder);
        serveScheme(context, view.root.substr(0, view.root.find(':')));

        const bool fromSpare = takeSpare(view);
        if (! fromSpare)
            view.content = webkit_user_content_manager_new();
        if (nativeIntegration)
        {
            g_signal_connect(view.content, (std::string("script-message-received::") + messageHandlerName).c_str(),
                             G_CALLBACK(onScriptMessage), &view);
            webkit_user_content_manager_register_script_message_handler(view.content, messageHandlerName);
            addNativeIntegrationScript(view);
        }
        for (std::size_t i = 4; i < init.fields.size(); ++i)
        {
            auto* script = webkit_user_script_new(init.fields[i].c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(view.content, script);
            webkit_user_script_unref(script);
        }

        if (view.webView == nullptr)
            view.webView = newWebView(view.dataFolder, context, view.content);

        view.plug = gtk_plug_new(0);
        // GTK destroys a plug whose embedder has gone; the view lives on
        // until the plug-in says it is gone, as other views may relate to it.
        g_signal_connect(view.plug, "delete-event", G_CALLBACK(gtk_true), nullptr);
        GdkRGBA colour {};
        if (! background.empty() && gdk_rgba_parse(&colour, background.c_str()))
        {
            // Until the page paints, the view and its window show this
            // instead of white.
            webkit_web_view_set_background_color(view.webView, &colour);
            auto* css = gtk_css_provider_new();
            const auto rule = "window { background-color: " + background + "; }";
            gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
            gtk_style_context_add_provider(gtk_widget_get_style_context(view.plug), GTK_STYLE_PROVIDER(css),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(css);
        }

        g_signal_connect(view.webView, "decide-policy", G_CALLBACK(onDecidePolicy), &view);
        g_signal_connect(view.webView, "load-changed", G_CALLBACK(onLoadChanged), &view);
        g_signal_connect(view.webView, "create", G_CALLBACK(onCreate), &view);
        // WebKit hands a key press back here only when the page did not use
        // it, and never a release: releases are taken before WebKit's turn.
        g_signal_connect_after(view.webView, "key-press-event", G_CALLBACK(onUnhandledKeyPress), &view);
        g_signal_connect(view.webView, "key-release-event", G_CALLBACK(onKeyRelease), &view);
        g_signal_connect(view.webView, "focus-out-event", G_CALLBACK(onFocusOut), &view);

        gtk_container_add(GTK_CONTAINER(view.plug), GTK_WIDGET(view.webView));
        if (fromSpare)
            g_object_unref(view.webView);
        gtk_widget_show_all(view.plug);

        post(view, MessageType::ready, 0, { std::to_string(gtk_plug_get_id(GTK_PLUG(view.plug))), engineVersion() });
        views[view.id] = std::move(owned);
        // Made with a fresh page, the next one restyles the others only once;
        // beside a single other view that saves less than the page costs.
        if (! fromSpare && views.size() > viewsBeforeSpare)
            makeSpare();
    }

    void destroyView(std::map<std::uint32_t, std::unique_ptr<View>>::iterator found)
    {
        auto owned = std::move(found->second);
        views.erase(found);
        auto& view = *owned;

        for (auto request = resourceRequests.begin(); request != resourceRequests.end();)
        {
            if (request->second.view != view.id)
            {
                ++request;
                continue;
            }
            respondNotFound(request->second.request);
            g_object_unref(request->second.request);
            request = resourceRequests.erase(request);
        }
        for (auto& decision : view.navigationDecisions)
        {
            webkit_policy_decision_ignore(decision.second);
            g_object_unref(decision.second);
        }

        if (view.firstPageTimer != 0)
            g_source_remove(view.firstPageTimer);
        g_signal_handlers_disconnect_by_data(view.content, &view);
        g_signal_handlers_disconnect_by_data(view.webView, &view);
        if (view.madeInAdvance && ! view.pageCame)
            keepAsSpare(view);
        gtk_widget_destroy(view.plug);
    }

    // A view closed before its page came leaves its page to the next view
    // instead of taking it along: some hosts make an editor only to drop it
    // at once (Ardour does, to learn whether there is one, before each
    // window it opens). Nothing of the view stays on it.
    void keepAsSpare(View& view)
    {
        if (spare.webView != nullptr)
            return;
        webkit_web_view_stop_loading(view.webView);
        webkit_user_content_manager_remove_all_scripts(view.content);
        if (! view.token.empty())
            webkit_user_content_manager_unregister_script_message_handler(view.content, messageHandlerName);
        holdAsSpare(view.dataFolder, WEBKIT_WEB_VIEW(g_object_ref(view.webView)), view.content);
        gtk_container_remove(GTK_CONTAINER(view.plug), GTK_WIDGET(view.webView));
    }

    // window.__JUCE__.backend.emitEvent for documents at the root only. The
    // token keeps other frames, which can reach the message handler too,
    // from posting: they cannot read it out of the top document.
    static void addNativeIntegrationScript(View& view)
    {
        char* uuid = g_uuid_string_random();
        view.token = uuid;
        g_free(uuid);

        const std::string source =
            "(function () {\n"
            "  var root = " + jsonStringLiteral(view.root) + ";\n"
            "  if (window.top !== window || location.href.indexOf(root) !== 0) return;\n"
            "  var handler = window.webkit.messageHandlers." + messageHandlerName + ";\n"
            "  var post = handler.postMessage.bind(handler);\n"
            "  var token = " + jsonStringLiteral(view.token) + ";\n"
            "  var juce = window.__JUCE__ = window.__JUCE__ || {};\n"
            "  juce.backend = Object.freeze({\n"
            "    emitEvent: function (eventId, object) {\n"
            "      var json = JSON.stringify(object);\n"
            "      post([token, String(eventId), json === undefined ? 'null' : json]);\n"
            "    }\n"
            "  });\n"
            "})();\n";

        const std::string pattern = view.root + "*";
        const char* allowList[] = { pattern.c_str(), nullptr };
        auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
        webkit_user_content_manager_add_script(view.content, script);
        webkit_user_script_unref(script);
    }

    //==========================================================================
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        auto* value = webkit_javascript_result_get_js_value(result);
        if (! jsc_value_is_array(value))
            return;

        std::string parts[3];
        for (unsigned i = 0; i < 3; ++i)
        {
            auto* item = jsc_value_object_get_property_at_index(value, i);
            const bool isString = jsc_value_is_string(item);
            if (isString)
            {
                char* text = jsc_value_to_string(item);
                parts[i] = text;
                g_free(text);
            }
            g_object_unref(item);
            if (! isString)
                return;
        }

        const char* uri = webkit_web_view_get_uri(view.webView);
        if (parts[0] != view.token || uri == nullptr || ! startsWith(uri, view.root))
            return;

        view.helper->post(view, MessageType::pageEvent, 0, { parts[1], parts[2] });
    }

    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data)
    {
        auto& self = *static_cast<Helper*>(data);
        auto* view = self.findView(webkit_uri_scheme_request_get_web_view(request));
        const std::string uri = webkit_uri_scheme_request_get_uri(request);
        if (view == nullptr || (! startsWith(uri, view->root) && uri + "/" != view->root))
        {
            respondNotFound(request);
            return;
        }

        const char* path = webkit_uri_scheme_request_get_path(request);
        const auto id = self.newRequestId();
        self.holdResourceRequest(id, *view, request);
        self.post(*view, MessageType::resourceRequest, id, { path != nullptr ? path : "" });
    }

    static void respondNotFound(WebKitURISchemeRequest* request)
    {
        auto* stream = g_memory_input_stream_new();
        auto* response = webkit_uri_scheme_response_new(stream, 0);
        webkit_uri_scheme_response_set_status(response, 404, "Not Found");
        webkit_uri_scheme_response_set_content_type(response, "text/plain");
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
    }

    // Answered for the view that asked: a reply under another view's id is
    // not taken.
    void finishResourceRequest(const Message& reply)
    {
        auto found = resourceRequests.find(reply.id);
        if (found == resourceRequests.end() || found->second.view != reply.view)
            return;
        auto* request = found->second.request;
        resourceRequests.erase(found);

        if (reply.fields.size() < 2)
        {
            respondNotFound(request);
        }
        else
        {
            const auto& data = reply.fields[1];
            auto* bytes = g_bytes_new(data.data(), data.size());
            auto* stream = g_memory_input_stream_new_from_bytes(bytes);
            auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(data.size()));
            webkit_uri_scheme_response_set_content_type(response, reply.fields[0].c_str());
            webkit_uri_scheme_response_set_status(response, 200, "OK");
            webkit_uri_scheme_request_finish_with_response(request, response);
            g_object_unref(response);
            g_object_unref(stream);
            g_bytes_unref(bytes);
        }
        g_object_unref(request);
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        switch (type)
        {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                const auto id = view.helper->newRequestId();
                view.navigationDecisions[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
                view.helper->post(view, MessageType::navigationRequest, id, { uri != nullptr ? uri : "" });
                return TRUE;
            }

            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                view.helper->post(view, MessageType::newWindow, 0, { uri != nullptr ? uri : "" });
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }

            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
                // What cannot be shown would otherwise be saved as a download.
                if (! webkit_response_policy_decision_is_mime_type_supported(
                        WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                {
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                return FALSE;

            default:
                return FALSE;
        }
    }

    static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
    {
        webkit_download_cancel(download);
    }

    // window.open comes here without a policy decision first.
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        view.helper->post(view, MessageType::newWindow, 0, { uri != nullptr ? uri : "" });
        return nullptr;
    }

    // The page's answer comes from the web process, after a quick tap's
    // release may already have gone by: whether the key is still down says
    // which came first.
    static gboolean onUnhandledKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        view.helper->post(view, MessageType::unhandledKey, 0,
                          { std::to_string(event->hardware_keycode), std::to_string(event->state),
                            isKeyDown(widget, event->hardware_keycode) ? "1" : "0" });
        return TRUE;
    }

    static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        view.helper->post(view, MessageType::keyReleased, 0,
                          { std::to_string(event->hardware_keycode), std::to_string(event->state) });
        return FALSE;
    }

    static bool isKeyDown(GtkWidget* widget, unsigned keycode)
    {
        char keys[32] {};
        XQueryKeymap(GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget)), keys);
        return keycode < 256 && ((static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1u) != 0;
    }

    static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
    {
        auto& view = *static_cast<View*>(data);
        view.helper->post(view, MessageType::keyboardLost, 0, {});
        return FALSE;
    }

    static void onLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer data)
    {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        auto& view = *static_cast<View*>(data);
        view.pageCame = true;
        view.helper->scheduleSpare();
        const char* uri = webkit_web_view_get_uri(webView);
        view.helper->post(view, MessageType::pageLoaded, 0, { uri != nullptr ? uri : "" });
    }

    //==========================================================================
    struct Evaluation
    {
        Helper* helper;
        std::uint32_t view;
        std::uint32_t id;
    };

    void evaluate(View& view, std::uint32_t id, const std::string& script)
    {
        webkit_web_view_evaluate_javascript(view.webView, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, onEvaluated, new Evaluation { this, view.id, id });
    }

    static void onEvaluated(GObject* source, GAsyncResult* result, gpointer data)
    {
        const auto evaluation = *static_cast<Evaluation*>(data);
        delete static_cast<Evaluation*>(data);

        GError* error = nullptr;
        auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::vector<std::string> fields;

        if (value == nullptr)
        {
            fields = { "error", error != nullptr ? error->message : "evaluation failed" };
            g_clear_error(&error);
        }
        else
        {
            char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
            auto* exception = jsc_context_get_exception(jsc_value_get_context(value));
            if (exception != nullptr)
            {
                char* text = jsc_exception_report(exception);
                fields = { "error", text != nullptr ? text : "result cannot be passed on" };
                g_free(text);
                jsc_context_clear_exception(jsc_value_get_context(value));
            }
            else
            {
                fields = { "ok", json != nullptr ? json : "" };
            }
            g_free(json);
            g_object_unref(value);
        }

        // A view destroyed meanwhile is no longer known to the plug-in,
        // which drops the answer.
        evaluation.helper->post(webview_protocol::makeMessage(MessageType::evaluationResult, evaluation.view,
                                                              evaluation.id, std::move(fields)));
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("%s\n", engineVersion().c_str());
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--socket") != 0)
    {
        std::fprintf(stderr, "usage: %s --socket FD | --version\n", argv[0]);
        return 2;
    }

    signal(SIGPIPE, SIG_IGN);
    const int fd = std::atoi(argv[2]);

    // The settings' policy alone still builds a compositing layer tree in the
    // web process on some versions; this is the engine's documented switch.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);

    // GtkPlug is X11 only.
    gdk_set_allowed_backends("x11");
    if (! gtk_init_check(&argc, &argv))
        return 1;

    Helper helper(fd);
    gtk_main();
    return 0;
}
