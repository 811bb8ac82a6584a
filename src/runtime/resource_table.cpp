#include "runtime/resource_table.h"

namespace velmora::runtime {
namespace {

std::string invalid_id(ResourceId id) {
    return "resource id " + std::to_string(id) + " is invalid";
}

} // namespace

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
    std::scoped_lock lock(m_lock);
    // After a wrap-around, numbers still in use are skipped; 0 is never given.
    while (m_next == 0 || m_resources.contains(m_next)) {
        ++m_next;
    }
    ResourceId const id = m_next++;
    m_resources.emplace(id, std::move(resource));
    return id;
}

Result<void> ResourceTable::close(ResourceId id) {
    std::shared_ptr<Resource> closed;
    {
        std::scoped_lock lock(m_lock);
        auto const found = m_resources.find(id);
        if (found == m_resources.end()) {
            return make_error(invalid_id(id));
        }
        closed = std::move(found->second);
        m_resources.erase(found);
    }
    // Released outside the lock: a resource's destructor may reach the table.
    closed.reset();
    return {};
}

Result<std::shared_ptr<Resource>> ResourceTable::find(ResourceId id) const {
    std::scoped_lock lock(m_lock);
    auto const found = m_resources.find(id);
    if (found == m_resources.end()) {
        return make_error(invalid_id(id));
    }
    return found->second;
}

} // namespace velmora::runtime
