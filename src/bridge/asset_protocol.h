#pragma once

#include "bridge/protocol_message.h"
#include "config/asset_table.h"

#include <string>
#include <string_view>

namespace velmora::bridge {

// The table key of a candidate path: rooted, split at "/" and "\" and joined with "/" ("."
// and ".." stay as they are; empty components vanish), e.g. "a\b" gives "/a/b".
[[nodiscard]] std::string asset_key(std::string_view candidate);

// Answers one request of the local-asset protocol from the compiled-in assets. `address` is the
// request address as the handler receives it ("velmora://localhost/index.html?x"),
// `local_origin` the window's local origin, sent back as the allowed origin. Any thread.
[[nodiscard]] ProtocolAnswer answer_asset_request(config::AssetTable const& assets,
                                                  std::string_view address,
                                                  std::string_view local_origin);

} // namespace velmora::bridge
