#pragma once

#include <expected>
#include <string>
#include <utility>

namespace velmora {

// An error as a value: the text that a page, the error stream or a caller must see.
struct Error {
    std::string message;
};

template <typename T> using Result = std::expected<T, Error>;

inline std::unexpected<Error> make_error(std::string message) {
    return std::unexpected(Error{std::move(message)});
}

} // namespace velmora
