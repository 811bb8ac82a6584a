#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::config {

// Orders texts by the byte values of their UTF-8 form: the first differing byte decides and a
// prefix comes before its longer forms. char_traits<char> compares as unsigned char, so bytes
// from 0x80 up sort after every ASCII byte even where char is signed. Transparent, so lookups
// take a string_view without building a string.
struct ByteLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const {
        return left.compare(right) < 0;
    }
};

template <typename Value> using SortedMap = std::map<std::string, Value, ByteLess>;

// Adds a new key; for a present key keeps the stored key, stores the new value and hands the
// previous value back.
template <typename Value>
std::optional<Value> insert_or_replace(SortedMap<Value>& map, std::string&& key, Value&& value) {
    auto const [position, inserted] = map.try_emplace(std::move(key), std::move(value));
    if (inserted) {
        return std::nullopt;
    }
    return std::exchange(position->second, std::move(value));
}

} // namespace velmora::config
