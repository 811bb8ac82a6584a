/*
 * Parses an accelerator such as "Ctrl+Shift+A" into a set of modifier bits and one canonical key
 * name. The text is split at each '+'. Every part before the last must name a modifier, in any
 * case, and the last part must be a key: a single printable ASCII character, an alias from the
 * table, or F1 to F24. The first part that fails gives an error quoting the whole text.
 */
#include "plugins/core/accelerator.h"

#include <array>
#include <optional>
#include <string>

namespace velmora::plugins {
namespace {

using platform::Modifier;

struct Name {
    std::string_view text;
    std::string_view canonical;
};

// Several aliases map to each canonical name. "plus" is the only way to make the key '+', because
// a '+' after a separator leaves an empty part.
constexpr std::array<Name, 22> KEY_NAMES{{
    {"enter", "Enter"},      {"return", "Enter"},        {"tab", "Tab"},
    {"space", "Space"},      {"backspace", "Backspace"}, {"delete", "Delete"},
    {"escape", "Escape"},    {"esc", "Escape"},          {"up", "Up"},
    {"arrowup", "Up"},       {"down", "Down"},           {"arrowdown", "Down"},
    {"left", "Left"},        {"arrowleft", "Left"},      {"right", "Right"},
    {"arrowright", "Right"}, {"home", "Home"},           {"end", "End"},
    {"pageup", "PageUp"},    {"pagedown", "PageDown"},   {"insert", "Insert"},
    {"plus", "+"},
}};

// Folds ASCII letters only; every other byte passes through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::optional<Modifier> modifier_of(std::string const& name) {
    if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol" ||
        name == "cmdorcontrol" || name == "commandorctrl") {
        return Modifier::Control;
    }
    if (name == "shift") {
        return Modifier::Shift;
    }
    if (name == "alt" || name == "option") {
        return Modifier::Alt;
    }
    if (name == "super" || name == "cmd" || name == "command" || name == "meta") {
        return Modifier::Super;
    }
    return std::nullopt;
}

std::optional<std::string> key_of(std::string_view token) {
    // A single printable ASCII character stands for itself, with letters upper-cased: "a" gives
    // "A", and "/" stays "/".
    if (token.size() == 1 && token[0] > ' ' && token[0] < 0x7f) {
        char const c = token[0];
        return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    std::string const name = lower(token);
    for (auto const& key : KEY_NAMES) {
        if (key.text == name) {
            return std::string(key.canonical);
        }
    }
    // Only "f" followed by one or two digits, with no leading zero, reaches the number. So "f0"
    // and "f01" are refused, "F12" lowers to "f12" and yields "F12", and "f25" fails the range
    // check.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        name.find_first_not_of("0123456789", 1) == std::string::npos && name[1] != '0') {
        int const number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 24) {
            return "F" + std::to_string(number);
        }
    }
    return std::nullopt;
}

} // namespace

Result<platform::Accelerator> parse_accelerator(std::string_view text) {
    auto refuse = [text](std::string const& why) {
        return make_error("invalid accelerator `" + std::string(text) + "`: " + why);
    };
    platform::Accelerator accelerator;
    std::size_t start = 0;
    while (true) {
        std::size_t const plus = text.find('+', start);
        std::string_view const token =
            text.substr(start, plus == text.npos ? text.npos : plus - start);
        // With no '+' left, the remaining part, or the whole text when it has no '+', is the key.
        if (plus == text.npos) {
            auto key = key_of(token);
            if (!key) {
                // An empty last part, as in "ctrl+", reports that there is no key.
                return refuse(token.empty() ? "no key"
                                            : "unknown key `" + std::string(token) + "`");
            }
            accelerator.key = std::move(*key);
            return accelerator;
        }
        // An empty part, as in "ctrl++", is an unknown modifier.
        auto const modifier = modifier_of(lower(token));
        if (!modifier) {
            return refuse("unknown modifier `" + std::string(token) + "`");
        }
        // Modifiers are OR-ed in, so "ctrl+ctrl+a" parses the same as "ctrl+a".
        accelerator.modifiers |= static_cast<std::uint8_t>(*modifier);
        start = plus + 1;
    }
}

} // namespace velmora::plugins
