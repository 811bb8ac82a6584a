#pragma once

#include "bridge/page_scripts.h"

#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// Web views known by label that record every script evaluated in them. Thread-safe.
class FakePageScripts final : public bridge::PageScripts {
public:
    struct Evaluation {
        std::string webview_label;
        std::string script;
        bool operator==(Evaluation const&) const = default;
    };

    FakePageScripts(std::initializer_list<std::string> webview_labels);

    bool has_webview(std::string_view webview_label) const override;
    // Records the script only when the web view exists.
    bool evaluate(std::string_view webview_label, std::string script) override;

    void remove_webview(std::string_view webview_label);
    std::vector<Evaluation> evaluations() const;
    // The scripts evaluated in one web view, in order.
    std::vector<std::string> scripts_in(std::string_view webview_label) const;

private:
    mutable std::mutex m_mutex;
    std::set<std::string, std::less<>> m_webviews;
    std::vector<Evaluation> m_evaluations;
};

} // namespace velmora::testing
