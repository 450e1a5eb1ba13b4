#pragma once

#include <QMargins>

#include <optional>

class QWidget;

namespace platform {

/// The frame that the window manager will put around a top-level window that is not framed yet,
/// in the widget's pixels, as the window manager itself says when asked: on X, the extents it
/// announces for the window (_NET_REQUEST_FRAME_EXTENTS, answered in _NET_FRAME_EXTENTS). Empty
/// when it cannot tell: no X server (Wayland, offscreen), no window manager, or one that does not
/// answer such requests.
std::optional<QMargins> frameExtentsAskedOfWindowManager(QWidget* window);

} // namespace platform
