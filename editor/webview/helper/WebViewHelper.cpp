// The plug-in's web engine, in a process of its own: WebKitGTK in a GtkPlug
// that the plug-in embeds with XEmbed. It talks to the plug-in over the socket
// given on its command line and exits as soon as the plug-in side closes it.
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
#include <string>

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include "../HelperProtocol.h"

using webview_protocol::Message;
using webview_protocol::MessageType;

namespace
{
constexpr const char* messageHandlerName = "mvtNativeBridge";
constexpr double memoryPollSeconds = 300;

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

private:
    int fd;
    webview_protocol::Decoder decoder;
    std::deque<std::string> outgoing;
    std::size_t outgoingOffset = 0;
    guint writeWatch = 0;

    std::string root;
    std::string token;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;

    std::uint32_t nextRequestId = 1;
    std::map<std::uint32_t, WebKitURISchemeRequest*> resourceRequests;
    std::map<std::uint32_t, WebKitPolicyDecision*> navigationDecisions;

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

    //==========================================================================
    void handle(const Message& message)
    {
        switch (message.type)
        {
            case MessageType::init:
                if (view == nullptr)
                    createView(message);
                break;

            case MessageType::navigate:
                if (view != nullptr)
                    webkit_web_view_load_uri(view, message.field(0).c_str());
                break;

            case MessageType::visibility:
                // A hidden view stops the page's animation frames and timers'
                // painting; GTK cannot tell that the embedding window was hidden.
                if (view != nullptr)
                {
                    if (message.field(0) == "1")
                        gtk_widget_show(GTK_WIDGET(view));
                    else
                        gtk_widget_hide(GTK_WIDGET(view));
                }
                break;

            case MessageType::evaluate:
                evaluate(message.id, message.field(0));
                break;

            case MessageType::resourceReply:
                finishResourceRequest(message);
                break;

            case MessageType::navigationReply:
                if (auto found = navigationDecisions.find(message.id); found != navigationDecisions.end())
                {
                    if (message.field(0) == "1")
                        webkit_policy_decision_use(found->second);
                    else
                        webkit_policy_decision_ignore(found->second);
                    g_object_unref(found->second);
                    navigationDecisions.erase(found);
                }
                break;

            default:
                break;
        }
    }

    void createView(const Message& init)
    {
        root = init.field(0);
        const auto& dataFolder = init.field(1);
        const bool nativeIntegration = init.field(2) == "1";
        const auto& background = init.field(3);
        const auto scheme = root.substr(0, root.find(':'));

        auto* dataManager = dataFolder.empty()
                                ? webkit_website_data_manager_new_ephemeral()
                                : webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(),
                                                                  "base-cache-directory",
                                                                  (dataFolder + "/cache").c_str(), nullptr);
        // The web process reads all of /proc/self/smaps at every memory poll,
        // tens of milliseconds of a core each time; a single page that never
        // grows needs no check every 30 s. System-wide memory pressure still
        // reaches it from the UI process's own monitor.
        auto* pressure = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_poll_interval(pressure, memoryPollSeconds);
        auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager,
                                                        "memory-pressure-settings", pressure, nullptr));
        webkit_memory_pressure_settings_free(pressure);
        g_object_unref(dataManager);
        // One page from memory, never navigated away from: no cache is worth
        // the web process's memory.
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

        webkit_web_context_register_uri_scheme(context, scheme.c_str(), onSchemeRequest, this, nullptr);
        auto* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

        auto* content = webkit_user_content_manager_new();
        if (nativeIntegration)
        {
            g_signal_connect(content, (std::string("script-message-received::") + messageHandlerName).c_str(),
                             G_CALLBACK(onScriptMessage), this);
            webkit_user_content_manager_register_script_message_handler(content, messageHandlerName);
            addNativeIntegrationScript(content);
        }
        for (std::size_t i = 4; i < init.fields.size(); ++i)
        {
            auto* script = webkit_user_script_new(init.fields[i].c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }

        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, nullptr));
        g_object_unref(content);
        g_object_unref(context);

        auto* settings = webkit_web_view_get_settings(view);
        // Lets window.open reach the plug-in; the window itself is never made.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        // Without a GPU (a virtual display, a remote session) the compositing
        // path costs seconds before the first picture and a core while idle.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_page_cache(settings, FALSE);
        webkit_settings_set_enable_webgl(settings, FALSE);
        webkit_settings_set_enable_webaudio(settings, FALSE);
        webkit_settings_set_enable_media(settings, FALSE);

        GdkRGBA colour {};
        if (! background.empty() && gdk_rgba_parse(&colour, background.c_str()))
        {
            // Until the page paints, the view and its window show this
            // instead of white.
            webkit_web_view_set_background_color(view, &colour);
            auto* css = gtk_css_provider_new();
            const auto rule = "window { background-color: " + background + "; }";
            gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
            gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(css);
        }

        g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        // A page never saves files: a link with a download attribute would.
        g_signal_connect(webkit_web_view_get_context(view), "download-started", G_CALLBACK(onDownloadStarted), nullptr);
        g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view, "create", G_CALLBACK(onCreate), this);
        // WebKit hands a key press back here only when the page did not use
        // it, and never a release: releases are taken before WebKit's turn.
        g_signal_connect_after(view, "key-press-event", G_CALLBACK(onUnhandledKeyPress), this);
        g_signal_connect(view, "key-release-event", G_CALLBACK(onKeyRelease), this);
        g_signal_connect(view, "focus-out-event", G_CALLBACK(onFocusOut), this);

        plug = gtk_plug_new(0);
        gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(view));
        gtk_widget_show_all(plug);

        post(webview_protocol::makeMessage(MessageType::ready, 0,
                                           { std::to_string(gtk_plug_get_id(GTK_PLUG(plug))), engineVersion() }));
    }

    // window.__JUCE__.backend.emitEvent for documents at the root only. The
    // token keeps other frames, which can reach the message handler too,
    // from posting: they cannot read it out of the top document.
    void addNativeIntegrationScript(WebKitUserContentManager* content)
    {
        char* uuid = g_uuid_string_random();
        token = uuid;
        g_free(uuid);

        const std::string source =
            "(function () {\n"
            "  var root = " + jsonStringLiteral(root) + ";\n"
            "  if (window.top !== window || location.href.indexOf(root) !== 0) return;\n"
            "  var handler = window.webkit.messageHandlers." + messageHandlerName + ";\n"
            "  var post = handler.postMessage.bind(handler);\n"
            "  var token = " + jsonStringLiteral(token) + ";\n"
            "  var juce = window.__JUCE__ = window.__JUCE__ || {};\n"
            "  juce.backend = Object.freeze({\n"
            "    emitEvent: function (eventId, object) {\n"
            "      var json = JSON.stringify(object);\n"
            "      post([token, String(eventId), json === undefined ? 'null' : json]);\n"
            "    }\n"
            "  });\n"
            "})();\n";

        const std::string pattern = root + "*";
        const char* allowList[] = { pattern.c_str(), nullptr };
        auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    //==========================================================================
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto& self = *static_cast<Helper*>(data);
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

        const char* uri = webkit_web_view_get_uri(self.view);
        if (parts[0] != self.token || uri == nullptr || ! startsWith(uri, self.root))
            return;

        self.post(webview_protocol::makeMessage(MessageType::pageEvent, 0, { parts[1], parts[2] }));
    }

    static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data)
    {
        auto& self = *static_cast<Helper*>(data);
        const std::string uri = webkit_uri_scheme_request_get_uri(request);
        if (! startsWith(uri, self.root) && uri + "/" != self.root)
        {
            respondNotFound(request);
            return;
        }

        const char* path = webkit_uri_scheme_request_get_path(request);
        const auto id = self.nextRequestId++;
        self.resourceRequests[id] = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
        self.post(webview_protocol::makeMessage(MessageType::resourceRequest, id, { path != nullptr ? path : "" }));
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

    void finishResourceRequest(const Message& reply)
    {
        auto found = resourceRequests.find(reply.id);
        if (found == resourceRequests.end())
            return;
        auto* request = found->second;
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
        auto& self = *static_cast<Helper*>(data);
        switch (type)
        {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                const auto id = self.nextRequestId++;
                self.navigationDecisions[id] = WEBKIT_POLICY_DECISION(g_object_ref(decision));
                self.post(webview_protocol::makeMessage(MessageType::navigationRequest, id,
                                                        { uri != nullptr ? uri : "" }));
                return TRUE;
            }

            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                self.post(webview_protocol::makeMessage(MessageType::newWindow, 0, { uri != nullptr ? uri : "" }));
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
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        static_cast<Helper*>(data)->post(
            webview_protocol::makeMessage(MessageType::newWindow, 0, { uri != nullptr ? uri : "" }));
        return nullptr;
    }

    // The page's answer comes from the web process, after a quick tap's
    // release may already have gone by: whether the key is still down says
    // which came first.
    static gboolean onUnhandledKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data)
    {
        static_cast<Helper*>(data)->post(webview_protocol::makeMessage(
            MessageType::unhandledKey, 0,
            { std::to_string(event->hardware_keycode), std::to_string(event->state),
              isKeyDown(widget, event->hardware_keycode) ? "1" : "0" }));
        return TRUE;
    }

    static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        static_cast<Helper*>(data)->post(webview_protocol::makeMessage(
            MessageType::keyReleased, 0, { std::to_string(event->hardware_keycode), std::to_string(event->state) }));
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
        static_cast<Helper*>(data)->post(webview_protocol::makeMessage(MessageType::keyboardLost, 0));
        return FALSE;
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        const char* uri = webkit_web_view_get_uri(view);
        static_cast<Helper*>(data)->post(
            webview_protocol::makeMessage(MessageType::pageLoaded, 0, { uri != nullptr ? uri : "" }));
    }

    //==========================================================================
    struct Evaluation
    {
        Helper* helper;
        std::uint32_t id;
    };

    void evaluate(std::uint32_t id, const std::string& script)
    {
        if (view == nullptr)
        {
            post(webview_protocol::makeMessage(MessageType::evaluationResult, id, { "error", "no page" }));
            return;
        }
        webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, onEvaluated, new Evaluation { this, id });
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

        evaluation.helper->post(
            webview_protocol::makeMessage(MessageType::evaluationResult, evaluation.id, std::move(fields)));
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
