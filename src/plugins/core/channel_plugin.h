#pragma once

#include "bridge/channel_data_store.h"
#include "runtime/plugin.h"

namespace velmora::plugins {

// Serves "fetch": the page collects a channel payload that was too large to travel inline.
class ChannelPlugin final : public runtime::Plugin {
public:
    explicit ChannelPlugin(bridge::ChannelDataStore& store) : m_store(store) {}

    std::string_view name() const override;
    bool handle(runtime::Invocation& call) override;

private:
    bridge::ChannelDataStore& m_store;
};

} // namespace velmora::plugins
