/*
 * Finds how far a window manager's frame reaches around a window on X11, as margins in Qt's
 * device-independent pixels. One function asks the window manager by message and polls the
 * property it sets; the other measures a visible window against its ancestor below the root. Both
 * use Qt's own connection, block on the server's replies, and return nothing where no answer can
 * be had.
 */
#include "platform/controls/windowframe.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Creates the atom if the server lacks it, so XCB_ATOM_NONE means the request itself failed.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property of type CARDINAL or ATOM.
std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type) {
    // Reads at most 1024 values. An absent property comes back with no type and format 0, and so
    // yields an empty list.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes make four values. They are copied out before the reply is
    // freed.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace

std::optional<QMargins> frameExtentsAskedOfWindowManager(QWidget* window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    // Only a window manager that lists the request among what it supports answers it; without
    // one nothing frames the window.
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported =
        property(c, screen->root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (request == XCB_ATOM_NONE ||
        std::find(supported.begin(), supported.end(), request) == supported.end())
        return std::nullopt;

    // winId() creates the native window if there is none yet, so the question can be put before
    // the window is shown.
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Sent to the root with both substructure masks, the message reaches the window manager, which
    // selects for those events there.
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    // The window manager sets the property in answer, at once as a rule; it is read again for a
    // little while rather than waited for as an event, which Qt's own reading of the connection
    // takes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        const std::vector<std::uint32_t> v = property(c, id, extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4) {
            // Left, right, top, bottom, in the server's pixels.
            const qreal ratio = window->devicePixelRatioF();
            // The property's order is not that of QMargins: 8, 8, 60, 8 at a ratio of 2 become
            // left 4, top 30, right 4, bottom 4.
            const auto px = [ratio](std::uint32_t n) { return qRound(n / ratio); };
            return QMargins(px(v[0]), px(v[2]), px(v[1]), px(v[3]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

std::optional<QMargins> frameInServerTree(const QWidget* window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !window->isVisible() || !window->windowHandle() || !x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The window manager's frame is the ancestor just below the root.
    xcb_window_t frame = id;
    xcb_window_t root = XCB_WINDOW_NONE;
    // For a window directly inside a frame, the first pass moves up to the frame and the second
    // finds the root above it and stops. The bound limits the round trips to the server.
    for (int depth = 0; depth < 8; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = tree->parent;
    }
    if (frame == id)
        return std::nullopt;
    const Reply<xcb_get_geometry_reply_t> inner(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    const Reply<xcb_get_geometry_reply_t> outer(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, frame, 0, 0), nullptr));
    if (!inner || !outer || !at || root == XCB_WINDOW_NONE)
        return std::nullopt;
    // The server's widths leave out the border, and dst_x counts from inside it. With an outer
    // width of 1010, a border of 1, an inner width of 1000 and dst_x 5, left is 5 + 1 = 6 and
    // right is 1010 + 1 - 1000 - 5 = 6.
    const int left = at->dst_x + outer->border_width;
    const int top = at->dst_y + outer->border_width;
    const int right = outer->width + outer->border_width - inner->width - at->dst_x;
    const int bottom = outer->height + outer->border_width - inner->height - at->dst_y;
    const qreal ratio = window->devicePixelRatioF();
    const auto px = [ratio](int n) { return qRound(n / ratio); };
    return QMargins(px(left), px(top), px(right), px(bottom));
}

} // namespace platform
