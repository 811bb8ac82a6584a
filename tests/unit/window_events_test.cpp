#include "bridge/bridge_host.h"
#include "bridge/window_events.h"
#include "config/names.h"
#include "plugins/core/core_plugins.h"
#include "support/app_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using bridge::Audience;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(PageEventOf, EveryWindowEventHasItsBuiltInNameAndPayload) {
    bool prevented = false;
    struct Case {
        runtime::WindowEvent event;
        char const* name;
        char const* payload;
        Audience audience;
    };
    Case const cases[] = {
        {runtime::CloseRequested{prevented}, names::EVENT_CLOSE_REQUESTED, "null",
         Audience::Window},
        {runtime::FocusChanged{true}, names::EVENT_FOCUS, "null", Audience::Window},
        {runtime::FocusChanged{false}, names::EVENT_BLUR, "null", Audience::Window},
        {runtime::Created{}, names::EVENT_CREATED, R"({"label":"main"})", Audience::EveryPage},
        {runtime::Destroyed{}, names::EVENT_DESTROYED, R"({"label":"main"})", Audience::EveryPage},
        {runtime::Moved{{-8, 1080}}, names::EVENT_MOVE, R"({"x":-8,"y":1080})", Audience::Window},
        {runtime::Resized{{1920, 1290}}, names::EVENT_RESIZE, R"({"height":1290,"width":1920})",
         Audience::Window},
        {runtime::ScaleChanged{1.5, {1920, 1290}}, names::EVENT_SCALE_CHANGE,
         R"({"scaleFactor":1.5,"size":{"height":1290,"width":1920}})", Audience::Window},
        {runtime::ThemeChanged{platform::Theme::Dark}, names::EVENT_THEME_CHANGED, R"("dark")",
         Audience::Window},
        {runtime::ThemeChanged{platform::Theme::Light}, names::EVENT_THEME_CHANGED, R"("light")",
         Audience::Window},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const page_event = bridge::page_event_of("main", c.event);
        EXPECT_EQ(page_event.name, c.name);
        EXPECT_EQ(page_event.payload.dump(), c.payload);
        EXPECT_EQ(page_event.audience, c.audience);
    }
    EXPECT_FALSE(prevented);
}

// The application with the bridge over the fake desktop, window "main" created and its page
// listening for every built-in window event.
class WindowEventsToPages : public ::testing::Test {
protected:
    WindowEventsToPages() {
        auto builder = test_builder();
        builder.core_plugins(plugins::make_core_plugins(bridge->events(), bridge->channels()));
        builder.extensions(bridge);
        builder.on_window_event([this](runtime::Window& window, runtime::WindowEvent const& event) {
            handled.push_back(window.label() + " " +
                              std::string(bridge::page_event_of(window.label(), event).name));
        });
        fixture.build(std::move(builder));
        fixture.app->ready();
        fixture.desktop.loop->run_queued();
        for (auto const* name :
             {names::EVENT_CREATED, names::EVENT_DESTROYED, names::EVENT_MOVE, names::EVENT_RESIZE,
              names::EVENT_SCALE_CHANGE, names::EVENT_THEME_CHANGED}) {
            EXPECT_TRUE(bridge->events().listen("main", name, 1));
        }
        main_page().evaluated.clear();
        handled.clear();
    }

    FakeWebView& main_page() const { return *fixture.desktop.web_views.at(0); }

    // The event objects delivered to the page of window "main", in order.
    std::vector<std::string> delivered() const {
        std::vector<std::string> events;
        for (auto const& script : main_page().evaluated) {
            auto const at = script.find("dispatch({");
            if (at != std::string::npos) {
                events.push_back(script.substr(at + 9, script.find("}, [", at) - at - 8));
            }
        }
        return events;
    }

    std::shared_ptr<bridge::BridgeHost> bridge = std::make_shared<bridge::BridgeHost>();
    AppFixture fixture;
    std::vector<std::string> handled;
};

TEST_F(WindowEventsToPages, TheBackEndsReportsReachThePageOfTheirWindow) {
    auto& listener = fixture.main_window().listener;
    listener.on_moved({100, -20});
    listener.on_resized({1300, 900});
    listener.on_scale_changed(2, {2600, 1800});
    listener.on_theme_changed(platform::Theme::Dark);
    EXPECT_THAT(delivered(),
                ElementsAre(R"({"event":"velmora://move","payload":{"x":100,"y":-20}})",
                            R"({"event":"velmora://resize","payload":{"height":900,"width":1300}})",
                            R"({"event":"velmora://scale-change","payload":{"scaleFactor":2.0,)"
                            R"("size":{"height":1800,"width":2600}}})",
                            R"({"event":"velmora://theme-changed","payload":"dark"})"));
    // The application-wide handlers see them too.
    EXPECT_THAT(handled,
                ElementsAre("main velmora://move", "main velmora://resize",
                            "main velmora://scale-change", "main velmora://theme-changed"));
}

TEST_F(WindowEventsToPages, AnotherWindowsCreationAndDestructionReachEveryPage) {
    auto definition = main_window_definition();
    definition.label = "second";
    auto second = fixture.app->create_window(definition);
    ASSERT_TRUE(second);
    second->reset();
    fixture.desktop.windows.at(1)->listener.on_destroyed();
    fixture.desktop.loop->run_queued();
    EXPECT_THAT(delivered(),
                ElementsAre(R"({"event":"velmora://created","payload":{"label":"second"}})",
                            R"({"event":"velmora://destroyed","payload":{"label":"second"}})"));
    EXPECT_THAT(handled, ElementsAre("second velmora://created", "second velmora://destroyed"));
    EXPECT_FALSE(fixture.app->has_window("second"));
}

TEST_F(WindowEventsToPages, APageThatDoesNotListenHearsNothing) {
    bridge->events().forget_webview("main");
    auto& listener = fixture.main_window().listener;
    listener.on_moved({1, 2});
    listener.on_theme_changed(platform::Theme::Light);
    listener.on_focus_changed(platform::Focus::Gained);
    EXPECT_TRUE(delivered().empty());
}

} // namespace
} // namespace velmora::testing
