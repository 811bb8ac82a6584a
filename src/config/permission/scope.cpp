/*
 * Tells whether no converted scope object is cached yet, reading the map under the mutex.
 */
#include "config/permission/scope.h"

namespace velmora::config {

bool ScopeCache::empty() const {
    std::lock_guard const lock(m_mutex);
    return m_objects.empty();
}

} // namespace velmora::config
