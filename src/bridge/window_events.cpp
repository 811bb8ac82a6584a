/*
 * Maps each runtime window event to the name and JSON payload that pages receive, through
 * std::visit over the event variant with one lambda per alternative. Creation and destruction go
 * to every page and carry the window label; the other events go only to the window's own pages,
 * with a null, position, size, scale or theme payload.
 */
#include "bridge/window_events.h"

#include "config/names.h"

namespace velmora::bridge {
namespace {

using nlohmann::json;

// Merges the lambdas into one visitor; an event alternative without a lambda here makes std::visit
// fail to compile.
template <typename... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };

json size_json(platform::PixelSize const& size) {
    // The width and height shape is shared by the resize and scale-change payloads.
    return {{"width", size.width}, {"height", size.height}};
}

} // namespace

PageEvent page_event_of(std::string const& label, runtime::WindowEvent const& event) {
    return std::visit(
        Overloaded{
            [](runtime::CloseRequested const&) {
                // nullptr makes the payload JSON null; the audience keeps its default of the
                // window's own pages.
                return PageEvent{names::EVENT_CLOSE_REQUESTED, nullptr};
            },
            [](runtime::FocusChanged const& focus) {
                return PageEvent{focus.focused ? names::EVENT_FOCUS : names::EVENT_BLUR, nullptr};
            },
            [&](runtime::Created const&) {
                // The label is captured by reference, which is enough because the lambda runs only
                // inside this visit call.
                return PageEvent{names::EVENT_CREATED, {{"label", label}}, Audience::EveryPage};
            },
            [&](runtime::Destroyed const&) {
                return PageEvent{names::EVENT_DESTROYED, {{"label", label}}, Audience::EveryPage};
            },
            [](runtime::Moved const& moved) {
                return PageEvent{names::EVENT_MOVE,
                                 {{"x", moved.position.x}, {"y", moved.position.y}}};
            },
            [](runtime::Resized const& resized) {
                return PageEvent{names::EVENT_RESIZE, size_json(resized.size)};
            },
            [](runtime::ScaleChanged const& changed) {
                return PageEvent{
                    names::EVENT_SCALE_CHANGE,
                    {{"scaleFactor", changed.scale}, {"size", size_json(changed.size)}}};
            },
            [](runtime::ThemeChanged const& changed) {
                return PageEvent{names::EVENT_THEME_CHANGED,
                                 changed.theme == platform::Theme::Dark ? "dark" : "light"};
            },
        },
        event);
}

} // namespace velmora::bridge
