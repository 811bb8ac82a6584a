#pragma once

#include "config/url.h"
#include "platform/error.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::bridge {

// Reads the page addresses that calls come with. A page makes call after call from one address,
// and reading a URL costs more than the rest of a refused call, so the last address read is kept
// with its URL. Any thread.
class PageAddresses {
public:
    // The address as a URL, or the URL reader's error (and then nothing is kept).
    [[nodiscard]] Result<config::Url> read(std::string_view address);

private:
    std::mutex m_lock;
    std::string m_address;
    std::optional<config::Url> m_url;
};

} // namespace velmora::bridge
