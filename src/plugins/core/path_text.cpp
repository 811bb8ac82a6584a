/*
 * Implements the text-only path helpers on std::filesystem::path's lexical operations, without
 * touching the file system. Trailing separators are stripped before the last component or the
 * parent is found. normalize_path puts one back when its input had one. join_paths and
 * resolve_paths both end in normalize_path.
 */
#include "plugins/core/path_text.h"

namespace velmora::plugins {
namespace {

using std::filesystem::path;

// Accepts '/' on every platform as well as the preferred separator, which is a backslash on
// Windows.
bool is_separator(char c) {
    return c == '/' || c == path::preferred_separator;
}

bool ends_with_separator(std::string_view text) {
    return !text.empty() && is_separator(text.back());
}

// Drops trailing separators, but never the root's own.
std::string_view without_trailing_separators(std::string_view text) {
    // The root's length is the floor for trimming, and that floor is never below one character. So
    // "/" stays "/" and "C:\" keeps its backslash, while "a//" becomes "a".
    auto const root = path(text).root_path().string().size();
    while (text.size() > std::max<std::size_t>(root, 1) && ends_with_separator(text)) {
        text.remove_suffix(1);
    }
    return text;
}

std::string without_trailing_separators(std::string text) {
    return std::string(without_trailing_separators(std::string_view(text)));
}

// The last component of the path, when it names something.
Result<std::string> last_component(std::string_view text) {
    // Trailing separators go first, so "dir/file.txt/" names file.txt. A bare root has no relative
    // path and gives an empty name, which is refused like "." and "..".
    path const trimmed(without_trailing_separators(text));
    std::string name = trimmed.has_relative_path() ? trimmed.filename().string() : "";
    if (name.empty() || name == "." || name == "..") {
        return make_error("path does not have a basename");
    }
    return name;
}

} // namespace

std::string normalize_path(std::string_view text) {
    std::string normal = without_trailing_separators(path(text).lexically_normal().string());
    if (normal.empty()) {
        normal = ".";
    }
    // The trailing separator comes back only when the input had one; for example "a/./b/"
    // normalizes to "a/b" and then gains the separator again.
    if (ends_with_separator(text) && !ends_with_separator(normal)) {
        normal += path::preferred_separator;
    }
    return normal;
}

std::string join_paths(std::vector<std::string> const& parts) {
    std::string joined;
    for (auto const& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!joined.empty()) {
            // Empty parts are skipped before any separator is added, so "a", "", "b" joins to "a"
            // and "b" with a single separator between them.
            joined += path::preferred_separator;
        }
        joined += part;
    }
    return normalize_path(joined);
}

std::string resolve_paths(path const& start, std::vector<std::string> const& parts) {
    path resolved = start;
    for (auto const& part : parts) {
        if (!part.empty()) {
            resolved /= part;
        }
    }
    // Operator /= discards what came before when a part is absolute. The trailing separator that
    // normalize_path may restore is stripped again here.
    return without_trailing_separators(normalize_path(resolved.string()));
}

Result<std::string> path_dirname(std::string_view text) {
    path const trimmed(without_trailing_separators(text));
    // An empty text, or a root alone, has no relative path and so no parent.
    if (!trimmed.has_relative_path()) {
        return make_error("path does not have a parent");
    }
    auto const parent = trimmed.parent_path().string();
    // A lone relative name such as "file" has an empty parent and yields ".".
    return parent.empty() ? "." : without_trailing_separators(parent);
}

Result<std::string> path_basename(std::string_view text, std::string_view ext) {
    auto name = last_component(text);
    // The suffix is stripped only from a strictly longer name, so ".txt" with ext ".txt" stays
    // ".txt".
    if (name && !ext.empty() && name->size() > ext.size() && name->ends_with(ext)) {
        name->resize(name->size() - ext.size());
    }
    return name;
}

Result<std::string> path_extname(std::string_view text) {
    auto const name = last_component(text);
    // A failed last_component becomes an empty extension, so both cases end in the same error. A
    // dot-file such as ".bashrc" has no extension under std::filesystem's rules.
    auto const extension = name ? path(*name).extension().string() : "";
    if (extension.empty()) {
        return make_error("path does not have an extension");
    }
    return extension.substr(1);
}

bool path_is_absolute(std::string_view text) {
    return path(text).is_absolute();
}

} // namespace velmora::plugins
