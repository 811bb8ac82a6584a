#include "platform/window.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <poll.h>

namespace velmora::platform {
namespace {

// How long a window manager that claims to answer may take before the frame counts as none.
constexpr gint64 ANSWER_TIMEOUT_US = 1'000'000;

bool wait_for_readable(Display* display, gint64 deadline) {
    gint64 const remaining = deadline - g_get_monotonic_time();
    if (remaining <= 0) {
        return false;
    }
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    return poll(&descriptor, 1, static_cast<int>(remaining / 1000) + 1) > 0;
}

// Waits for the window manager to set the frame property on the probe window.
bool wait_for_frame_property(Display* display, ::Window probe, Atom property) {
    gint64 const deadline = g_get_monotonic_time() + ANSWER_TIMEOUT_US;
    while (true) {
        XEvent event;
        // Takes only the probe's own events; everything else stays queued for GDK.
        while (XCheckTypedWindowEvent(display, probe, PropertyNotify, &event)) {
            if (event.xproperty.atom == property) {
                return true;
            }
        }
        if (!wait_for_readable(display, deadline)) {
            return false;
        }
        XEventsQueued(display, QueuedAfterReading);
    }
}

FrameExtents read_frame_property(Display* display, ::Window probe, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    int const status = XGetWindowProperty(display, probe, property, 0, 4, False, XA_CARDINAL, &type,
                                          &format, &count, &remaining, &data);
    FrameExtents extents;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        // Format-32 properties arrive as longs whatever their width on the wire.
        auto const* values = reinterpret_cast<unsigned long const*>(data);
        extents = {static_cast<std::uint32_t>(values[0]), static_cast<std::uint32_t>(values[1]),
                   static_cast<std::uint32_t>(values[2]), static_cast<std::uint32_t>(values[3])};
    }
    if (data) {
        XFree(data);
    }
    return extents;
}

void request_frame_extents(Display* display, ::Window root, ::Window probe) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
}

} // namespace

// On X11 the window manager draws the frame outside the window, and only it knows the frame's
// size. A window manager that supports it tells the frame of a window it would manage before that
// window is ever mapped: an unmapped probe window of the standard kind asks for it, so the real
// window is placed right from its first appearance.
FrameExtents frame_extents(Decorations decorations) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (decorations == Decorations::No || !gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) {
        return {};
    }
    GdkScreen* screen = gdk_display_get_default_screen(gdk_display);
    if (!gdk_x11_screen_supports_net_wm_hint(
            screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
        return {};
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    ::Window const root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    ::Window const probe = XCreateWindow(display, root, 0, 0, 100, 100, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWEventMask, &attributes);
    Atom const property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    request_frame_extents(display, root, probe);
    FrameExtents extents;
    if (wait_for_frame_property(display, probe, property)) {
        extents = read_frame_property(display, probe, property);
    }
    XDestroyWindow(display, probe);
    XFlush(display);
    return extents;
}

} // namespace velmora::platform
