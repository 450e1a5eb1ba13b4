// Asks a window's program whether it is still taking in its input, as a window manager does
// (_NET_WM_PING): e2e_ping WINDOW-ID [MILLISECONDS]. The program answers when its event loop
// reads the ping, which the X server puts after every event it sent the program before, so an
// answer means that the program has read all input made before the call. Ends with 0 on the
// answer, 1 when none comes in time (10 s unless given) or the window is gone, 2 on a bad call.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW-ID [MILLISECONDS]\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    const long limit = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 10000;
    if (*end != '\0' || window == 0 || limit <= 0) {
        std::fprintf(stderr, "%s: bad window id or time\n", argv[0]);
        return 2;
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    // The answer goes to the root window, to those who listen to its structure.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    // The time field carries a number of our own, so that only the answer to this ping counts.
    const auto token = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = token;
    message.data.data32[2] = static_cast<xcb_window_t>(window);
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, static_cast<xcb_window_t>(window), XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&message));
    if (xcb_generic_error_t* error = xcb_request_check(c, sent)) {
        std::free(error);
        std::fprintf(stderr, "%s: no window %s\n", argv[0], argv[1]);
        xcb_disconnect(c);
        return 1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    int result = 1;
    while (result != 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (answer->window == root && answer->type == protocols &&
                    answer->data.data32[0] == ping && answer->data.data32[1] == token)
                    result = 0;
            }
            std::free(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (result == 0 || left <= 0 || xcb_connection_has_error(c))
            break;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
    xcb_disconnect(c);
    if (result != 0)
        std::fprintf(stderr, "%s: window %s did not answer\n", argv[0], argv[1]);
    return result;
}
