// The floor for the bridge benchmark: the same engine with nothing of the shell in it, doing the
// shell's share of the work on each route. One window, one web view showing the address given as
// the only argument.
//
//   echo://localhost/echo              the request's body back
//   echo://localhost/<anything else>   a refusal-sized JSON error
//     Both read the request headers the shell reads and answer with the shell's answer headers.
//   window.webkit.messageHandlers.echo.postMessage(envelope)
//     →  a new script per call, window.floorAnswer(<the envelope's callback id>, refusal)
//   await window.webkit.messageHandlers.reply.postMessage(text)  →  the refusal, by the engine's
//     script-message reply (a reference only: the shell answers posted messages by script)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char REFUSAL[] = "\"Command plugin:window|show not allowed by ACL\"";

std::vector<char> read_body(WebKitURISchemeRequest* request) {
    std::vector<char> body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) {
        return body;
    }
    char chunk[65536];
    gssize got = 0;
    while ((got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
        body.insert(body.end(), chunk, chunk + got);
    }
    g_object_unref(stream);
    return body;
}

// What the shell looks at before it answers: its five headers. A missing one is a bad request.
bool has_shell_headers(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!headers) {
        return false;
    }
    for (char const* name :
         {"Content-Type", "Velmora-Invoke-Key", "Origin", "Velmora-Callback", "Velmora-Error"}) {
        if (!soup_message_headers_get_one(headers, name)) {
            return false;
        }
    }
    return true;
}

void finish(WebKitURISchemeRequest* request, std::vector<char>* body, char const* verdict) {
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer data) { delete static_cast<std::vector<char>*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Velmora-Response", verdict);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Velmora-Response");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void on_echo_request(WebKitURISchemeRequest* request, gpointer) {
    if (!has_shell_headers(request)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "headers");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* body = new std::vector<char>(read_body(request));
    if (std::strcmp(webkit_uri_scheme_request_get_path(request), "/echo") == 0) {
        finish(request, body, "ok");
        return;
    }
    body->assign(REFUSAL, REFUSAL + sizeof REFUSAL - 1);
    finish(request, body, "error");
}

// The callback id of a posted envelope: the number after its "callback" member's name.
unsigned long callback_id(char const* envelope) {
    char const* member = std::strstr(envelope, "\"callback\":");
    return member ? std::strtoul(member + std::strlen("\"callback\":"), nullptr, 10) : 0;
}

void on_echo_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::string const script =
        "window.floorAnswer(" + std::to_string(callback_id(text)) + ", " + REFUSAL + ")";
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

gboolean on_reply_message(WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* reply, gpointer) {
    // Read like the posted envelope, so that only the answer route differs.
    char* text = jsc_value_to_string(value);
    g_free(text);
    JSCValue* answer = jsc_value_new_from_json(jsc_value_get_context(value), REFUSAL);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        g_printerr("usage: %s URL\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    gchar* data_folder = g_dir_make_tmp("velmora-floor-XXXXXX", nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_folder, "base-cache-directory", data_folder, nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_register_uri_scheme(context, "echo", on_echo_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "echo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "echo");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::echo", G_CALLBACK(on_echo_message), view);
    webkit_user_content_manager_register_script_message_handler(content, "echo");
    g_signal_connect(content, "script-message-with-reply-received::reply",
                     G_CALLBACK(on_reply_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "reply",
                                                                           nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bridge floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, argv[1]);
    gtk_main();
    g_free(data_folder);
    return 0;
}
