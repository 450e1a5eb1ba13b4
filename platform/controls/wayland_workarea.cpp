/*
 * Learns how large a maximized window may be by acting as a second, minimal Wayland client. The
 * listeners record what arrives in one Probe owned by waylandMaximizedSize, while dispatchUntil
 * pumps the connection until the wanted flag is set. Two waits follow each other, first for the
 * globals and then for the configure, and both draw on one clock, so the time limit covers them
 * together.
 */
#include "platform/controls/wayland_workarea.h"

#include "xdg-shell-client-protocol.h"

#include <QElapsedTimer>

#include <poll.h>
#include <wayland-client.h>

#include <cstring>

namespace platform {

namespace {

// What the registry and the configure events bring.
struct Probe {
    wl_compositor* compositor = nullptr;
    xdg_wm_base* shell = nullptr;
    QSize size;
    bool configured = false;
};

// Keeps the first global of each kind. The shell is bound at no more than version 2, so an offer
// of 5 binds 2 and an offer of 1 binds 1; toplevelListener's null entries depend on that cap.
void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* p = static_cast<Probe*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !p->compositor)
        p->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !p->shell)
        p->shell = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min(version, 2u)));
}

// Has nothing to do, but libwayland aborts on an event whose listener entry is null.
void globalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemoved};

void ping(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}

const xdg_wm_base_listener shellListener = {ping};

void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    static_cast<Probe*>(data)->size = QSize(width, height);
}

void toplevelClose(void*, xdg_toplevel*) {}

// Bound at version 2: the later events (the bounds, the capabilities) never come.
const xdg_toplevel_listener toplevelListener = {toplevelConfigure, toplevelClose, nullptr, nullptr};

void surfaceConfigure(void* data, xdg_surface*, uint32_t) {
    // The toplevel's configure comes first; this one ends the sequence.
    static_cast<Probe*>(data)->configured = true;
}

const xdg_surface_listener surfaceListener = {surfaceConfigure};

// Dispatches the display's events until done() holds, for at most until the deadline; false when
// the time ran out or the connection failed.
template <class Done>
bool dispatchUntil(wl_display* display, const QElapsedTimer& clock, int patienceMs, Done done) {
    while (!done()) {
        // Preparing a read fails while events are still queued, so those are dispatched first.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        // That dispatching may have met the condition already; polling now could wait for an event
        // that never comes. Each exit before the read must cancel it.
        if (done()) {
            wl_display_cancel_read(display);
            return true;
        }
        // Requests sit in a client buffer until flushed, and the compositor cannot answer what it
        // has not received.
        if (wl_display_flush(display) < 0) {
            wl_display_cancel_read(display);
            return false;
        }
        // With a patience of 1000 ms and 300 ms gone, the poll sleeps for at most 700 ms.
        const qint64 left = patienceMs - clock.elapsed();
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        // Reading uses up the prepared read, even when it fails, so nothing is cancelled here.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace

std::optional<QSize> waylandMaximizedSize(int patienceMs) {
    // With neither variable set, wl_display_connect would still try the default socket name.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return std::nullopt;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    Probe probe;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &probe);
    // The globals come in answer to the registry's creation: a sync marks their end.
    bool synced = false;
    wl_callback* sync = wl_display_sync(display);
    static const wl_callback_listener syncListener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(sync, &syncListener, &synced);
    std::optional<QSize> size;
    if (dispatchUntil(display, clock, patienceMs, [&] { return synced; }) && probe.compositor &&
        probe.shell) {
        xdg_wm_base_add_listener(probe.shell, &shellListener, nullptr);
        wl_surface* surface = wl_compositor_create_surface(probe.compositor);
        xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(probe.shell, surface);
        xdg_surface_add_listener(shellSurface, &surfaceListener, &probe);
        xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
        xdg_toplevel_add_listener(toplevel, &toplevelListener, &probe);
        // Asked before the first commit, so that the first configure can already carry the
        // maximized size.
        xdg_toplevel_set_maximized(toplevel);
        // The first commit, without a picture, asks for the first configure.
        wl_surface_commit(surface);
        if (dispatchUntil(display, clock, patienceMs, [&] { return probe.configured; }) &&
            probe.size.width() > 0 && probe.size.height() > 0)
            size = probe.size;
        // The protocol wants the role object gone before its xdg_surface, and that before the
        // wl_surface; the shell goes after its surfaces.
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(shellSurface);
        wl_surface_destroy(surface);
    }
    wl_callback_destroy(sync);
    if (probe.shell)
        xdg_wm_base_destroy(probe.shell);
    if (probe.compositor)
        wl_compositor_destroy(probe.compositor);
    wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
    return size;
}

} // namespace platform
