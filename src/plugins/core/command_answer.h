#pragma once

#include "platform/error.h"
#include "runtime/plugin.h"

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// The answer to a page for a command that gives a JSON value or an error text.
inline runtime::InvokeAnswer answer_of(Result<nlohmann::json> const& result) {
    return result ? runtime::json_answer(*result) : runtime::error_answer(result.error().message);
}

} // namespace velmora::plugins
