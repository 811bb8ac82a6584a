/*
 * Keeps numbered resources in one map behind one mutex. `add` hands out the next free number, and
 * `find` (used by the typed `get` in the header) returns a shared copy of the pointer. `close` and
 * `close_owned_by` move the pointers out of the removed entries, so the last release happens only
 * after the lock is dropped.
 */
#include "runtime/resource_table.h"

#include <vector>

namespace velmora::runtime {
namespace {

// Shared by `find` and `close`, so both report an unknown number the same way, e.g. "resource id 7
// is invalid".
std::string invalid_id(ResourceId id) {
    return "resource id " + std::to_string(id) + " is invalid";
}

} // namespace

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource, std::string owner) {
    std::scoped_lock lock(m_lock);
    // After a wrap-around, numbers still in use are skipped; 0 is never given.
    while (m_next == 0 || m_resources.contains(m_next)) {
        ++m_next;
    }
    // Post-increment: with m_next at 4294967295 this id is returned and m_next wraps to 0, which
    // the loop above then steps over on the next call.
    ResourceId const id = m_next++;
    m_resources.emplace(id, Entry{std::move(resource), std::move(owner)});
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
        closed = std::move(found->second.resource);
        m_resources.erase(found);
    }
    // Released outside the lock: a resource's destructor may reach the table.
    closed.reset();
    return {};
}

void ResourceTable::close_owned_by(std::string_view owner) {
    std::vector<std::shared_ptr<Resource>> closed;
    {
        std::scoped_lock lock(m_lock);
        std::erase_if(m_resources, [&](auto& entry) {
            if (entry.second.owner != owner) {
                return false;
            }
            closed.push_back(std::move(entry.second.resource));
            return true;
        });
    }
    // Released outside the lock, as close() does.
    closed.clear();
}

// Returns a copy of the shared pointer, so the caller keeps the resource alive even if it is
// closed from another thread afterwards.
Result<std::shared_ptr<Resource>> ResourceTable::find(ResourceId id) const {
    std::scoped_lock lock(m_lock);
    auto const found = m_resources.find(id);
    if (found == m_resources.end()) {
        return make_error(invalid_id(id));
    }
    return found->second.resource;
}

} // namespace velmora::runtime
