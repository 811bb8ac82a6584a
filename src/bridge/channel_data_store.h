#pragma once

#include "runtime/plugin.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace velmora::bridge {

// Channel payloads too large to travel inside a script, parked until the page fetches them.
// One per application; any thread.
class ChannelDataStore {
public:
    // Stores the body under the next data number that is not in use and returns that number.
    std::uint32_t store(runtime::SuccessBody body);
    // Removes and returns the body stored under the number; a body is fetched once.
    std::optional<runtime::SuccessBody> take(std::uint32_t number);
    // How many bodies wait for their fetch.
    std::size_t size();

private:
    std::mutex m_lock;
    std::map<std::uint32_t, runtime::SuccessBody> m_bodies;
    std::uint32_t m_next = 0;
};

} // namespace velmora::bridge
