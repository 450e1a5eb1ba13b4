/*
 * Trims straight-lined paths to a rectangle before they are drawn. clippedToReach hands back a
 * path that already fits or holds curves, and splits any other into one point list per subpath. A
 * fill sends each list through clipPolygon as a closed ring; a stroke sends each pair of
 * neighbouring points through clipSegment and links the pieces that still meet. Nothing is kept
 * between calls, and the path given is not changed.
 */
#include "metafile/clip_reach.h"

#include <QList>
#include <QPointF>

#include <functional>

namespace platform::metafile {

namespace {

bool hasCurves(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isCurveTo())
            return true;
    return false;
}

// Takes every element as a vertex, so a path with curves must be kept out: its control points
// would become corners.
QList<QPolygonF> subpaths(const QPainterPath& path) {
    QList<QPolygonF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || out.isEmpty())
            out.append(QPolygonF());
        out.last().append(QPointF(e.x, e.y));
    }
    return out;
}

// One side of the rectangle at a time (Sutherland and Hodgman): the polygon's part inside.
QPolygonF clipPolygon(const QPolygonF& polygon, const QRectF& r) {
    using Inside = std::function<bool(const QPointF&)>;
    using Cross = std::function<QPointF(const QPointF&, const QPointF&)>;
    // The division needs a and b to differ in x, which holds because a crossing is asked for only
    // when one end is inside and the other is not. From (0, 0) to (10, 20), x = 5 gives y = 10.
    const auto atX = [](const QPointF& a, const QPointF& b, qreal x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](const QPointF& a, const QPointF& b, qreal y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    const std::pair<Inside, Cross> sides[] = {
        {[&](const QPointF& p) { return p.x() >= r.left(); },
         [&](const QPointF& a, const QPointF& b) { return atX(a, b, r.left()); }},
        {[&](const QPointF& p) { return p.x() <= r.right(); },
         [&](const QPointF& a, const QPointF& b) { return atX(a, b, r.right()); }},
        {[&](const QPointF& p) { return p.y() >= r.top(); },
         [&](const QPointF& a, const QPointF& b) { return atY(a, b, r.top()); }},
        {[&](const QPointF& p) { return p.y() <= r.bottom(); },
         [&](const QPointF& a, const QPointF& b) { return atY(a, b, r.bottom()); }},
    };
    QPolygonF current = polygon;
    for (const auto& [inside, cross] : sides) {
        QPolygonF next;
        for (int i = 0; i < current.size(); ++i) {
            const QPointF& a = current.at(i);
            // The modulo pairs the last vertex with the first, which closes the ring.
            const QPointF& b = current.at((i + 1) % current.size());
            if (inside(a)) {
                next.append(a);
                if (!inside(b))
                    next.append(cross(a, b));
            } else if (inside(b)) {
                // Only the crossing is added on the way in; b follows on its own turn as a.
                next.append(cross(a, b));
            }
        }
        current = next;
        if (current.isEmpty())
            break;
    }
    return current;
}

// The part of a segment inside the rectangle (Liang and Barsky); false when none is.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    const qreal dx = b.x() - a.x();
    const qreal dy = b.y() - a.y();
    qreal t0 = 0;
    qreal t1 = 1;
    // Each p and q pair is one side: left, right, top, bottom. Negative p means the segment runs
    // inwards there and raises t0; positive p lowers t1. From (-10, 5) to (30, 5) with x from 0 to
    // 20, t0 is 0.25 and t1 is 0.75, giving x = 0 and x = 20.
    const qreal p[] = {-dx, dx, -dy, dy};
    const qreal q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: there is no crossing to divide for, and a negative q puts the
        // whole segment outside.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

} // namespace

QPainterPath clippedToReach(const QPainterPath& path, const QRectF& reach, bool forStroke) {
    if (reach.contains(path.controlPointRect()) || hasCurves(path))
        return path;
    QPainterPath out;
    // A new path starts with the odd-even rule, so a winding fill would change without this.
    out.setFillRule(path.fillRule());
    for (const QPolygonF& sub : subpaths(path)) {
        if (forStroke) {
            // Each visible piece on its own; the joins that go are outside the reach.
            bool open = false;
            QPointF last;
            for (int i = 0; i + 1 < sub.size(); ++i) {
                QPointF a = sub.at(i);
                QPointF b = sub.at(i + 1);
                if (!clipSegment(a, b, reach)) {
                    open = false;
                    continue;
                }
                // Going on without a move keeps the join between two segments that meet inside the
                // reach.
                if (!open || a != last)
                    out.moveTo(a);
                out.lineTo(b);
                // If the end was cut off, the next segment starts from a vertex outside, so it
                // must begin a new piece.
                open = b == sub.at(i + 1);
                last = b;
            }
        } else {
            const QPolygonF inside = clipPolygon(sub, reach);
            if (inside.size() >= 3)
                out.addPolygon(inside);
        }
    }
    return out;
}

} // namespace platform::metafile
