#pragma once

#include "platform/error.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace velmora::runtime {

using ResourceId = std::uint32_t;

// Something a page made and names by number: an image, a menu, a menu item, a tray icon. Each
// kind names itself for the wrong-kind error ("an image").
class Resource {
public:
    virtual ~Resource() = default;
};

// The application's resources by number, each with the label of the web view whose page made it.
// Numbers count up from 1 and are not reused while their resource lives. Any thread; a resource
// holding desktop objects is closed on the loop thread.
class ResourceTable {
public:
    ResourceId add(std::shared_ptr<Resource> resource, std::string owner);

    // "resource id {} is invalid" for a number that names nothing, "resource id {} is not {}"
    // with the kind's KIND text for one of another kind.
    template <typename T> [[nodiscard]] Result<std::shared_ptr<T>> get(ResourceId id) const {
        auto found = find(id);
        if (!found) {
            return std::unexpected(found.error());
        }
        if (auto typed = std::dynamic_pointer_cast<T>(*found)) {
            return typed;
        }
        return make_error("resource id " + std::to_string(id) + " is not " + T::KIND);
    }

    // Takes the resource out of the table; it goes when its last user lets it go.
    [[nodiscard]] Result<void> close(ResourceId id);
    // Closes every resource that the page of the web view with this label made.
    void close_owned_by(std::string_view owner);

private:
    struct Entry {
        std::shared_ptr<Resource> resource;
        std::string owner;
    };

    [[nodiscard]] Result<std::shared_ptr<Resource>> find(ResourceId id) const;

    mutable std::mutex m_lock;
    std::map<ResourceId, Entry> m_resources;
    ResourceId m_next = 1;
};

} // namespace velmora::runtime
