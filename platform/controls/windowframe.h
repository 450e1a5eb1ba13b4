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

/// The frame round a top-level window that the window manager has framed, in the widget's
/// pixels, read from the X server's own tree: the window manager's window that holds it, against
/// where the window really lies. For a window manager that announces no extents and tells the
/// program nothing of where it put the window (weston's, through XWayland), whose frame may hold
/// a shadow as well. Empty when the window is not on X or not framed.
std::optional<QMargins> frameInServerTree(const QWidget* window);

} // namespace platform
