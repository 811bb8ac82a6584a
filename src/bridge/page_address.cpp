/*
 * Keeps the last successfully parsed address and its URL under a mutex. A failed parse leaves the
 * previous entry in place.
 */
#include "bridge/page_address.h"

namespace velmora::bridge {

Result<config::Url> PageAddresses::read(std::string_view address) {
    std::scoped_lock lock(m_lock);
    if (m_url && address == m_address) {
        return *m_url;
    }
    auto url = config::Url::parse(address);
    if (url) {
        m_address = address;
        m_url = *url;
    }
    return url;
}

} // namespace velmora::bridge
