#pragma once

#include <QPainterPath>
#include <QRectF>

namespace platform::metafile {

/// A path of straight lines cut to a rectangle: what lies inside is drawn exactly as before, and
/// nothing outside remains for the rasteriser to walk. Its cost grows with the length of the
/// edges in pixels, so a vertex millions of pixels away (coordinates reach 2^31) takes seconds.
/// For filling, each subpath is cut as a closed polygon; for stroking, each segment is cut on its
/// own. A path with curves is given back unchanged.
QPainterPath clippedToReach(const QPainterPath& path, const QRectF& reach, bool forStroke);

} // namespace platform::metafile
