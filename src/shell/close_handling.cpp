/*
 * Holds two close-request reactions for window "main". The application-wide handler hides it, and
 * the attached listener cancels the close. Every other event, and every other window, passes
 * through untouched.
 */
#include "shell/close_handling.h"

#include "shell/texts.h"

namespace velmora::shell {

void handle_window_event(runtime::Window& window, runtime::WindowEvent const& event) {
    if (!std::holds_alternative<runtime::CloseRequested>(event)) {
        return;
    }
    if (window.label() != MAIN_WINDOW_LABEL) {
        return;
    }
    (void)runtime::hide_window(window);
}

void prevent_main_window_close(runtime::WindowEvent const& event) {
    if (auto const* close = std::get_if<runtime::CloseRequested>(&event)) {
        close->prevent_close();
    }
}

} // namespace velmora::shell
