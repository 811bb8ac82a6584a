#include "platform/web_view.h"

#include "platform/gtk/window_gtk.h"

#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmora::platform {
namespace {

// Posted messages reach the shell from the top frame only. The engine cannot tell which frame
// posted, so the message handler lives in a script world of our own, where only the top frame
// runs a script: no frame's page script can reach it. The page's frozen window.ipc hands each
// message to that world through a node that both worlds hold and that is never in the document
// once the page's own scripts run; both start-up scripts meet at that node in whichever order
// the engine runs them.
constexpr char MESSAGE_WORLD[] = "velmora-ipc";
constexpr char MESSAGE_HANDLER[] = "ipc";

// Whichever of the two scripts runs first puts the node into the document, the second takes it
// out again; both keep it.
constexpr char MEET_AT_THE_CHANNEL[] = R"(
  const found = document.querySelector('velmora-ipc-channel');
  if (found) {
    found.remove();
  } else {
    (document.documentElement || document)
      .appendChild(document.createElement('velmora-ipc-channel'));
  }
  const channel = found || document.querySelector('velmora-ipc-channel');
)";

// The engine queues what a page posts inside the page's own process, without bound, while the
// shell reads it: a page posting faster than the shell reads would keep its own later calls
// waiting behind its backlog. Beyond a budget of characters a second the rest is dropped here,
// and only how many were dropped goes on, as a number, once a second.
constexpr char MESSAGE_WORLD_PART[] = R"(
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage.bind(handler);
  const now = performance.now.bind(performance);
  const later = setTimeout.bind(window);
  const BUDGET = 4 * 1024 * 1024;
  let secondStart = -Infinity;
  let spent = 0;
  let dropped = 0;
  function reportDropped() {
    post(dropped);
    dropped = 0;
  }
  channel.addEventListener('velmora-ipc-message', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') {
      return;
    }
    const at = now();
    if (at - secondStart >= 1000) {
      secondStart = at;
      spent = 0;
    }
    if (spent > 0 && spent + text.length > BUDGET) {
      if (dropped++ === 0) {
        later(reportDropped, 1000);
      }
      return;
    }
    spent += text.length;
    post(text);
  });
)";

// The event's options have no prototype and the engine's own functions are kept at document
// start, so no getter or replacement that the page defines ever sees a message.
constexpr char PAGE_PART[] = R"(
  const send = EventTarget.prototype.dispatchEvent.bind(channel);
  const connected = Object.getOwnPropertyDescriptor(Node.prototype, 'isConnected').get.bind(channel);
  const NativeCustomEvent = CustomEvent;
  const stringify = JSON.stringify;
  function postMessage(message) {
    // Only a node that has left the document is out of the page's reach.
    if (!connected()) {
      const detail = typeof message === 'string' ? message : stringify(message);
      send(new NativeCustomEvent('velmora-ipc-message', { __proto__: null, detail }));
    }
  }
  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage }) });
)";

// The message world counts what it drops; only that world posts numbers.
std::size_t dropped_count(double posted) {
    constexpr double MOST = 1e9;
    return posted >= 1 && posted <= MOST ? static_cast<std::size_t>(posted) : 0;
}

std::string meeting_script(char const* part) {
    return std::string("(function () {\n  'use strict';") + MEET_AT_THE_CHANNEL + part + "})();\n";
}

std::vector<std::uint8_t> read_all(GInputStream* stream) {
    std::vector<std::uint8_t> bytes;
    if (!stream) {
        return bytes;
    }
    std::uint8_t chunk[16384];
    while (true) {
        gssize const got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

// The engine hands a request's body over only as a stream it makes on demand, and making it
// for some bodies (a Blob from the page) ends the process: nothing asks for it before the
// handler has decided that the request deserves it.
BodyReader body_reader(WebKitURISchemeRequest* request) {
    std::shared_ptr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                                 [](auto* held) { g_object_unref(held); });
    return [held] {
        GInputStream* body = webkit_uri_scheme_request_get_http_body(held.get());
        auto bytes = read_all(body);
        if (body) {
            g_object_unref(body);
        }
        return bytes;
    };
}

ProtocolRequest read_request(WebKitURISchemeRequest* request) {
    ProtocolRequest read;
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    read.method = method ? method : "GET";
    read.uri = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](char const* name, char const* value, gpointer out) {
                static_cast<HttpHeaders*>(out)->push_back({name, value});
            },
            &read.headers);
    }
    read.read_body = body_reader(request);
    return read;
}

struct PendingAnswer {
    WebKitURISchemeRequest* request;
    ProtocolResponse response;
};

gboolean finish(gpointer data) {
    auto* pending = static_cast<PendingAnswer*>(data);
    auto& response = pending->response;
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& header : response.headers) {
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
        if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer, header.value.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);
    webkit_uri_scheme_request_finish_with_response(pending->request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    return G_SOURCE_REMOVE;
}

void free_pending(gpointer data) {
    auto* pending = static_cast<PendingAnswer*>(data);
    g_object_unref(pending->request);
    delete pending;
}

// The engine keeps an unfinished request, with everything the page sent in it, until the page
// gives up on it: a request the shell will never answer ends as a failed load instead, which
// tells the page nothing but that the load failed.
gboolean abandon(gpointer data) {
    auto* request = static_cast<WebKitURISchemeRequest*>(data);
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no answer");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return G_SOURCE_REMOVE;
}

class GtkProtocolResponder final : public ProtocolResponder {
public:
    explicit GtkProtocolResponder(WebKitURISchemeRequest* request)
        : m_request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
    ~GtkProtocolResponder() override {
        if (m_request) {
            g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, abandon, m_request,
                                       g_object_unref);
        }
    }

    void respond(ProtocolResponse response) override {
        if (!m_request) {
            return;
        }
        auto* pending = new PendingAnswer{std::exchange(m_request, nullptr), std::move(response)};
        // Runs at once on the loop thread, and is queued to it from any other.
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, finish, pending, free_pending);
    }

private:
    WebKitURISchemeRequest* m_request;
};

struct Scheme {
    ProtocolHandler handler;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* scheme = static_cast<Scheme*>(data);
    scheme->handler(read_request(request), std::make_unique<GtkProtocolResponder>(request));
}

struct PendingScript {
    WebKitWebView* view;
    std::string script;
};

gboolean run_script(gpointer data) {
    auto* pending = static_cast<PendingScript*>(data);
    webkit_web_view_evaluate_javascript(pending->view, pending->script.data(),
                                        static_cast<gssize>(pending->script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
}

void free_script(gpointer data) {
    auto* pending = static_cast<PendingScript*>(data);
    g_object_unref(pending->view);
    delete pending;
}

class GtkWebView final : public WebView {
public:
    GtkWebView(GtkTopLevel& window, WebViewOptions options)
        : m_on_message(std::move(options.on_message)),
          m_on_dropped(std::move(options.on_messages_dropped)),
          m_on_page_committed(std::move(options.on_page_committed)) {
        auto const folder = options.data_folder.string();
        auto const cache = (options.data_folder / "cache").string();
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(data),
            (options.data_folder / "cookies.sqlite").c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        m_context = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        register_schemes(options);

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        add_script(content, meeting_script(PAGE_PART).c_str(), InjectInto::MainFrame);
        WebKitUserScript* world_script = webkit_user_script_new_for_world(
            meeting_script(MESSAGE_WORLD_PART).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, MESSAGE_WORLD, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, world_script);
        webkit_user_script_unref(world_script);
        for (auto const& script : options.startup_scripts) {
            add_script(content, script.text.c_str(), script.frames);
        }
        g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), this);
        webkit_user_content_manager_register_script_message_handler_in_world(
            content, MESSAGE_HANDLER, MESSAGE_WORLD);

        m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context,
                                              "user-content-manager", content, nullptr));
        g_object_unref(content);
        g_object_ref_sink(m_view);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
        gtk_container_add(GTK_CONTAINER(window.widget()), GTK_WIDGET(m_view));
        gtk_widget_show(GTK_WIDGET(m_view));
        webkit_web_view_load_uri(m_view, options.url.c_str());
    }

    ~GtkWebView() override {
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(m_view),
                                             this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(m_view), this);
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_object_unref(m_view);
        g_object_unref(m_context);
    }

    GtkWebView(GtkWebView const&) = delete;
    GtkWebView& operator=(GtkWebView const&) = delete;

    void navigate(std::string const& url) override {
        webkit_web_view_load_uri(m_view, url.c_str());
    }

    void evaluate_script(std::string script) override {
        auto* pending = new PendingScript{WEBKIT_WEB_VIEW(g_object_ref(m_view)), std::move(script)};
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_script, pending, free_script);
    }

    std::string current_uri() const override {
        char const* uri = webkit_web_view_get_uri(m_view);
        return uri ? uri : "";
    }

    PixelRect bounds() const override {
        auto* widget = GTK_WIDGET(m_view);
        GtkWidget* top_level = gtk_widget_get_toplevel(widget);
        gint x = 0;
        gint y = 0;
        if (top_level != widget) {
            gtk_widget_translate_coordinates(widget, top_level, 0, 0, &x, &y);
        }
        auto const scale = gtk_widget_get_scale_factor(widget);
        return PixelRect{
            .x = std::int64_t{x} * scale,
            .y = std::int64_t{y} * scale,
            .width = static_cast<std::uint32_t>(gtk_widget_get_allocated_width(widget) * scale),
            .height = static_cast<std::uint32_t>(gtk_widget_get_allocated_height(widget) * scale),
        };
    }

    void toggle_devtools() override {
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(m_view);
        WebKitSettings* settings = webkit_web_view_get_settings(m_view);
        if (m_inspector_open) {
            webkit_web_inspector_close(inspector);
            return;
        }
        // Developer extras stay off until a page asks for the inspector: they also put "Inspect
        // Element" into every page's context menu.
        webkit_settings_set_enable_developer_extras(settings, TRUE);
        if (!m_inspector_watched) {
            g_signal_connect(inspector, "closed", G_CALLBACK(on_inspector_closed), this);
            m_inspector_watched = true;
        }
        webkit_web_inspector_show(inspector);
        m_inspector_open = true;
    }

private:
    void register_schemes(WebViewOptions& options) {
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context);
        for (auto& [name, handler] : options.protocols) {
            m_schemes.push_back(std::make_unique<Scheme>(Scheme{std::move(handler)}));
            webkit_web_context_register_uri_scheme(m_context, name.c_str(), on_scheme_request,
                                                   m_schemes.back().get(), nullptr);
            // Pages served over https reach the scheme only when it counts as secure.
            webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
        }
    }

    static void on_inspector_closed(WebKitWebInspector*, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        self->m_inspector_open = false;
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(self->m_view),
                                                    FALSE);
    }

    static void add_script(WebKitUserContentManager* content, char const* text, InjectInto frames) {
        WebKitUserScript* script = webkit_user_script_new(
            text,
            frames == InjectInto::MainFrame ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                            : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    // The message world posts strings only. The text is taken with its length, so a NUL in it
    // stays part of it, and handed on without a further copy.
    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (jsc_value_is_number(value)) {
            if (self->m_on_dropped) {
                self->m_on_dropped(dropped_count(jsc_value_to_double(value)));
            }
            return;
        }
        if (!self->m_on_message || !jsc_value_is_string(value)) {
            return;
        }
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        auto const* text = static_cast<char const*>(g_bytes_get_data(bytes, &size));
        self->m_on_message(std::string_view(text ? text : "", size), self->current_uri());
        g_bytes_unref(bytes);
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        if (event == WEBKIT_LOAD_COMMITTED && self->m_on_page_committed) {
            self->m_on_page_committed();
        }
    }

    MessageHandler m_on_message;
    DropHandler m_on_dropped;
    PageCommitted m_on_page_committed;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    std::vector<std::unique_ptr<Scheme>> m_schemes;
    bool m_inspector_open = false;
    bool m_inspector_watched = false;
};

} // namespace

Result<std::unique_ptr<WebView>> create_web_view(Window& window, WebViewOptions options) {
    auto* top_level = dynamic_cast<GtkTopLevel*>(&window);
    if (!top_level || !top_level->widget()) {
        return make_error("the window cannot host a web view");
    }
    return std::make_unique<GtkWebView>(*top_level, std::move(options));
}

} // namespace velmora::platform
