#pragma once

#include <QSize>

#include <optional>

namespace platform {

/// The size of the area that a Wayland compositor gives its windows: what it makes of a window
/// that asks to be maximized, panels and what else it keeps for itself left out. Asked over a
/// connection of its own to the compositor that WAYLAND_DISPLAY names, with a window that is never
/// shown (it gets no picture, so the compositor never maps it), and given up after at most
/// `patienceMs`. Empty without a compositor, or when it does not answer in time or leaves the size
/// to the window. Wayland tells no client where that area lies.
std::optional<QSize> waylandMaximizedSize(int patienceMs = 1000);

} // namespace platform
