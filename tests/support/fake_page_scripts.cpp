/*
 * Keeps a set of web-view labels and a log of scripts sent to them, both guarded by one mutex.
 * evaluate logs a script only for a known label and reports whether it did, so removing a label
 * makes later evaluations fail while earlier ones stay in the log.
 */
#include "support/fake_page_scripts.h"

namespace velmora::testing {

FakePageScripts::FakePageScripts(std::initializer_list<std::string> webview_labels)
    : m_webviews(webview_labels) {
}

bool FakePageScripts::has_webview(std::string_view webview_label) const {
    std::lock_guard const lock(m_mutex);
    // The set's transparent comparator lets a string_view be looked up without building a string.
    return m_webviews.contains(webview_label);
}

bool FakePageScripts::evaluate(std::string_view webview_label, std::string script) {
    std::lock_guard const lock(m_mutex);
    if (!m_webviews.contains(webview_label)) {
        return false;
    }
    m_evaluations.push_back({std::string(webview_label), std::move(script)});
    return true;
}

void FakePageScripts::remove_webview(std::string_view webview_label) {
    std::lock_guard const lock(m_mutex);
    if (auto found = m_webviews.find(webview_label); found != m_webviews.end()) {
        m_webviews.erase(found);
    }
}

std::vector<FakePageScripts::Evaluation> FakePageScripts::evaluations() const {
    std::lock_guard const lock(m_mutex);
    return m_evaluations;
}

std::vector<std::string> FakePageScripts::scripts_in(std::string_view webview_label) const {
    std::lock_guard const lock(m_mutex);
    std::vector<std::string> scripts;
    for (auto const& evaluation : m_evaluations) {
        if (evaluation.webview_label == webview_label) {
            scripts.push_back(evaluation.script);
        }
    }
    return scripts;
}

} // namespace velmora::testing
