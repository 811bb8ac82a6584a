#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::platform {

// One element of a toast document: a name, attributes in the order they were first set, inner
// text when it is set (an element may hold the empty text) and child elements. A plain value, so
// portable code builds it and a back end reads it.
struct ToastElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::optional<std::string> text;
    std::vector<ToastElement> children;

    explicit ToastElement(std::string element_name) : name(std::move(element_name)) {}

    // Sets the attribute, replacing the value of one already set under that name.
    void set_attribute(std::string const& attribute, std::string value) {
        for (auto& [existing, existing_value] : attributes) {
            if (existing == attribute) {
                existing_value = std::move(value);
                return;
            }
        }
        attributes.emplace_back(attribute, std::move(value));
    }

    // The attribute's value, or nullptr when it is not set.
    std::string const* attribute(std::string const& attribute_name) const {
        for (auto const& [existing, value] : attributes) {
            if (existing == attribute_name) {
                return &value;
            }
        }
        return nullptr;
    }

    void append_child(ToastElement child) { children.push_back(std::move(child)); }

    bool operator==(ToastElement const&) const = default;
};

// A toast document: its root element, "toast".
struct ToastDocument {
    std::vector<ToastElement> roots;

    void append_child(ToastElement child) { roots.push_back(std::move(child)); }

    bool operator==(ToastDocument const&) const = default;
};

} // namespace velmora::platform
