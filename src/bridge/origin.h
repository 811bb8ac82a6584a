#pragma once

#include "config/url.h"

namespace velmora::bridge {

enum class OriginKind { Local, Remote };

// A call is local when its page has the scheme, host and port of the application's local origin
// (which is also its base address; the application registers no protocol hosts of its own).
OriginKind classify_origin(config::Url const& page, config::Url const& local_origin);

} // namespace velmora::bridge
