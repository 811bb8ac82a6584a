/*
 * Keeps channel bodies under 32-bit numbers behind one mutex: store picks an unused number, and
 * take hands each body out once and erases it.
 */
#include "bridge/channel_data_store.h"

namespace velmora::bridge {

std::uint32_t ChannelDataStore::store(runtime::SuccessBody body) {
    std::scoped_lock guard(m_lock);
    // The counter wraps; numbers still waiting for their fetch are skipped.
    while (m_bodies.contains(m_next)) {
        ++m_next;
    }
    // Post-increment hands out the free number and starts the next search after it: with 6 waiting
    // and m_next at 6, the body gets 7 and m_next becomes 8.
    std::uint32_t number = m_next++;
    m_bodies.emplace(number, std::move(body));
    return number;
}

std::optional<runtime::SuccessBody> ChannelDataStore::take(std::uint32_t number) {
    std::scoped_lock guard(m_lock);
    auto found = m_bodies.find(number);
    if (found == m_bodies.end()) {
        return std::nullopt;
    }
    auto body = std::move(found->second);
    m_bodies.erase(found);
    return body;
}

std::size_t ChannelDataStore::size() {
    std::scoped_lock guard(m_lock);
    return m_bodies.size();
}

} // namespace velmora::bridge
