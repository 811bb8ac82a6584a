/*
 * Evaluates scripts in one JavaScriptCore context held behind a private Context type, which is
 * made at the first run and released by its destructor.
 */
#include "support/script_runner.h"

#include <jsc/jsc.h>

namespace velmora::testing {

struct ScriptRunner::Context {
    JSCContext* context = jsc_context_new();
    ~Context() { g_object_unref(context); }
};

ScriptRunner::ScriptRunner() = default;

ScriptRunner::~ScriptRunner() = default;

std::string ScriptRunner::run(std::string_view script) {
    if (!m_context) {
        m_context = std::make_unique<Context>();
    }
    // The length is passed explicitly, so the view need not end in a null character.
    JSCValue* value =
        jsc_context_evaluate(m_context->context, script.data(), static_cast<gssize>(script.size()));
    if (JSCException* exception = jsc_context_get_exception(m_context->context)) {
        std::string message = std::string("exception: ") + jsc_exception_get_message(exception);
        // Cleared so that the next run does not report the same exception.
        jsc_context_clear_exception(m_context->context);
        g_object_unref(value);
        return message;
    }
    std::string text = "undefined";
    if (!jsc_value_is_undefined(value)) {
        char* json = jsc_value_to_json(value, 0);
        // A null result from the JSON conversion is also reported as "undefined".
        text = json ? json : "undefined";
        g_free(json);
    }
    g_object_unref(value);
    return text;
}

} // namespace velmora::testing
