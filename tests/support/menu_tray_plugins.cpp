/*
 * Gives tests a menu plugin and a tray plugin sharing one context, with helpers to send them
 * commands. send returns the responder without waiting, ask also settles the context so the answer
 * has arrived, and make parses that answer and takes its rid.
 */
#include "support/menu_tray_plugins.h"

#include <gtest/gtest.h>

namespace velmora::testing {

using nlohmann::json;

MenuTrayPlugins::MenuTrayPlugins() {
    // Non-fatal checks, so a fixture whose plugins fail to start still builds and its test fails.
    EXPECT_TRUE(menu.initialize(context));
    EXPECT_TRUE(tray.initialize(context));
}

std::shared_ptr<FakeResponder> MenuTrayPlugins::send(runtime::Plugin& plugin, std::string command,
                                                     json arguments) {
    auto responder = std::make_shared<FakeResponder>();
    auto call = make_call(std::move(command), std::move(arguments), responder);
    EXPECT_TRUE(plugin.handle(call));
    return responder;
}

std::string MenuTrayPlugins::ask(runtime::Plugin& plugin, std::string command, json arguments) {
    auto const responder = send(plugin, std::move(command), std::move(arguments));
    context.settle();
    return responder->answer_text();
}

std::uint32_t MenuTrayPlugins::make(runtime::Plugin& plugin, std::string command, json arguments) {
    auto const text = ask(plugin, std::move(command), std::move(arguments));
    // Parsed without exceptions, so a non-JSON answer yields a discarded value that fails the
    // object check.
    auto const answer = json::parse(text, nullptr, false);
    EXPECT_TRUE(answer.is_object()) << text;
    // Answers 0 when the answer is not an object or has no rid.
    return answer.is_object() ? answer.value("rid", 0u) : 0;
}

} // namespace velmora::testing
