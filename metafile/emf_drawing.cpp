// The drawing records of enhanced metafiles: lines, curves, shapes, paths and regions.
#include "metafile/emf_records.h"

namespace platform::metafile::emf {

namespace {

// A gradient fill: vertices with 16-bit colours, then rectangles (across or down) or triangles
// that name them by index.
void gradientFill(ByteReader& r, GdiDevice& dev) {
    const std::size_t vertices = r.u32(24);
    const std::size_t objects = r.u32(28);
    const std::uint32_t mode = r.u32(32);
    // Each vertex takes 16 bytes from offset 36: two 32-bit coordinates, then 16-bit colour
    // channels. The count comes from the record, so it is tested before any offset is worked out
    // from it.
    if (!r.ok() || !r.fits(36, vertices, 16))
        return;
    // The objects start right after the last vertex: with 4 vertices at 36 + 64 = 100.
    const std::size_t objAt = 36 + 16 * vertices;
    // A triangle names three vertices by 32-bit index, 12 bytes; a rectangle names two opposite
    // corners, 8 bytes.
    const std::size_t objSize = mode == 2 ? 12 : 8;
    if (!r.fits(objAt, objects, objSize))
        return;
    // Fills p and c from vertex i, or returns false for an index past the table, so that a bad
    // index loses one object and not the whole fill.
    auto vertex = [&](std::size_t i, QPointF& p, QRgb& c) {
        if (i >= vertices)
            return false;
        const std::size_t at = 36 + 16 * i;
        p = pointL(r, at);
        // Only the high byte of each channel is kept: 0xFF00 gives 255 and 0x8000 gives 128.
        c = qRgb(r.u16(at + 8) >> 8, r.u16(at + 10) >> 8, r.u16(at + 12) >> 8);
        return true;
    };
    // Each object costs 16 of the device's budget, so a huge object count stops drawing when that
    // runs out.
    for (std::size_t k = 0; k < objects && dev.budget().spend(16); ++k) {
        const std::size_t at = objAt + objSize * k;
        QPointF p[3];
        QRgb c[3];
        if (mode == 2) {
            if (!vertex(r.u32(at), p[0], c[0]) || !vertex(r.u32(at + 4), p[1], c[1]) ||
                !vertex(r.u32(at + 8), p[2], c[2]))
                continue;
            dev.gradientTriangle(QPolygonF({p[0], p[1], p[2]}), c);
        } else {
            if (!vertex(r.u32(at), p[0], c[0]) || !vertex(r.u32(at + 4), p[1], c[1]))
                continue;
            // Every mode but 2 comes here, and only mode 1 sets the last argument. Each colour
            // stays paired with its own corner.
            dev.gradientRect(QRectF(p[0], p[1]), c[0], c[1], mode == 1);
        }
    }
}

// One polyline, polygon or Bezier curve, of 32-bit points or (the 16 records) of 16-bit ones.
void poly(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    // This test holds only because playLines passes just the ten single-figure types; later record
    // types are also above PolyBezier16.
    const bool small = type >= PolyBezier16;
    // Both runs of five types stand in the same order in the enum, so a shift maps one onto the
    // other: Polyline16 is 87, and 87 - 85 + 2 = 4, which is Polyline. Reordering either run would
    // break this.
    const std::uint32_t kind = small ? type - PolyBezier16 + PolyBezier : type;
    const QPolygonF poly = points(r, 28, r.u32(24), small);
    if (!r.ok())
        return;
    switch (kind) {
    case PolyBezier:
        dev.polyBezier(poly);
        break;
    case Polygon:
        dev.polygon(poly);
        break;
    case Polyline:
        dev.polyline(poly);
        break;
    case PolyBezierTo:
        dev.polyBezierTo(poly);
        break;
    // PolylineTo is the one kind left.
    default:
        dev.polylineTo(poly);
        break;
    }
}

// Several polylines or polygons: their point counts, then all their points.
void polyPoly(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    const bool small = type == PolyPolyline16 || type == PolyPolygon16;
    const std::size_t polys = r.u32(24);
    const std::size_t total = r.u32(28);
    // The counts must fit before the offset behind them is used, and then all the points, at 4 or
    // 8 bytes each.
    if (!r.need(32, polys, 4))
        return;
    std::size_t at = 32 + 4 * polys;
    if (!r.need(at, total, small ? 4 : 8))
        return;
    std::vector<QPolygonF> all;
    std::size_t used = 0;
    for (std::size_t i = 0; i < polys && r.ok(); ++i) {
        const std::size_t count = r.u32(32 + 4 * i);
        // used never exceeds total, so the subtraction cannot wrap. A count larger than what is
        // left ends the loop, but the figures already read are still drawn: with a total of 10 and
        // counts 6 and 5, the second fails against 4 and only the first is kept.
        if (count > total - used)
            break;
        all.push_back(points(r, at, count, small));
        at += count * (small ? 4 : 8);
        used += count;
    }
    if (!r.ok())
        return;
    if (type == PolyPolygon || type == PolyPolygon16)
        dev.polyPolygon(all);
    else
        dev.polyPolyline(all);
}

// Points, then one type a point: a move, a line or a Bezier point, each perhaps closing a figure.
void polyDraw(ByteReader& r, bool small, GdiDevice& dev) {
    const std::size_t count = r.u32(24);
    const QPolygonF poly = points(r, 28, count, small);
    // The type bytes follow the points: three 16-bit points put them at 28 + 12 = 40, three 32-bit
    // ones at 52.
    const std::size_t typesAt = 28 + count * (small ? 4 : 8);
    // Checking the type bytes here also bounds the reserve below by the size of the record.
    if (!r.ok() || !r.need(typesAt, count))
        return;
    QList<std::uint8_t> types;
    types.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        types.append(r.u8(typesAt + i));
    dev.polyDraw(poly, types);
}

} // namespace

// Lines and curves: polylines, polygons, Bezier curves, the current position.
bool playLines(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case PolyBezier:
    case Polygon:
    case Polyline:
    case PolyBezierTo:
    case PolylineTo:
    case PolyBezier16:
    case Polygon16:
    case Polyline16:
    case PolyBezierTo16:
    case PolylineTo16:
        poly(r, type, dev);
        break;
    case PolyPolyline:
    case PolyPolygon:
    case PolyPolyline16:
    case PolyPolygon16:
        polyPoly(r, type, dev);
        break;
    case PolyDraw:
    case PolyDraw16:
        polyDraw(r, type == PolyDraw16, dev);
        break;
    case MoveToEx:
        dev.moveTo(pointL(r, 8));
        break;
    case LineTo: {
        // The point is read before the check, so that a cut-off record draws no line to a made-up
        // position.
        const QPointF p = pointL(r, 8);
        if (r.ok())
            dev.lineTo(p);
        break;
    }
    case AngleArc: {
        const QPointF c = pointL(r, 8);
        const double radius = r.u32(16);
        const double start = r.f32(20);
        const double sweep = r.f32(24);
        if (r.ok())
            dev.angleArc(c, radius, start, sweep);
        break;
    }
    default:
        // False makes the player's dispatch try the next family. A record of this family that is
        // too short to draw still returns true, as nobody else should be offered it.
        return false;
    }
    return true;
}

// Closed shapes and arcs, single pixels and gradient fills.
bool playShapes(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case Ellipse:
    case Rectangle: {
        // The box is read once for both shapes, whose records share one layout.
        const QRectF box = rectL(r, 8);
        if (!r.ok())
            break;
        if (type == Ellipse)
            dev.ellipse(box);
        else
            dev.rectangle(box);
        break;
    }
    case RoundRect: {
        const QRectF box = rectL(r, 8);
        const QSizeF corner(r.i32(24), r.i32(28));
        if (r.ok())
            dev.roundRect(box, corner);
        break;
    }
    case Arc:
    case Chord:
    case Pie:
    case ArcTo: {
        // The four arc records share a layout: the box, then the two points that give the start
        // and the end of the arc.
        const QRectF box = rectL(r, 8);
        const QPointF start = pointL(r, 24);
        const QPointF end = pointL(r, 32);
        if (!r.ok())
            break;
        const auto kind = type == Arc     ? GdiDevice::ArcKind::Arc
                          : type == Chord ? GdiDevice::ArcKind::Chord
                          : type == Pie   ? GdiDevice::ArcKind::Pie
                                          : GdiDevice::ArcKind::ArcTo;
        dev.arc(kind, box, start, end);
        break;
    }
    case SetPixelV: {
        const QPointF p = pointL(r, 8);
        const QRgb c = colorRef(r, 16);
        if (r.ok())
            dev.setPixel(p, c);
        break;
    }
    case GradientFill:
        gradientFill(r, dev);
        break;
    default:
        return false;
    }
    return true;
}

// The path bracket and what draws it.
bool playPaths(ByteReader& /*r*/, std::uint32_t type, GdiDevice& dev) {
    // These records are read for their type alone; the path itself is built up and kept by the
    // device between calls.
    switch (type) {
    case BeginPath:
        dev.beginPath();
        break;
    case EndPath:
        dev.endPath();
        break;
    case AbortPath:
        dev.abortPath();
        break;
    case CloseFigure:
        dev.closeFigure();
        break;
    case FillPath:
        dev.fillPath();
        break;
    case StrokePath:
        dev.strokePath();
        break;
    case StrokeAndFillPath:
        dev.strokeAndFillPath();
        break;
    case WidenPath:
        dev.widenPath();
        break;
    default:
        return false;
    }
    return true;
}

// Regions filled, framed, inverted or painted.
bool playRegions(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case FillRgn:
    case FrameRgn: {
        const std::size_t cb = r.u32(24);
        const std::uint32_t brushIndex = r.u32(28);
        // A frame record holds the width and height of its stroke at 32 and 36, which pushes its
        // region data 8 bytes further on.
        const std::size_t dataAt = type == FillRgn ? 32 : 40;
        // The result is empty when the rectangles do not fit the data; it is tested only after the
        // brush is found.
        const std::optional<Region> rgn = readRegion(r, dataAt, cb);
        const GdiObject* o = dev.object(brushIndex);
        LogBrush brush;
        if (brushIndex & StockObject) {
            // A stock brush is fetched by selecting it and reading it back from the device
            // context. The brush selected before is then put back, so that filling a region does
            // not change later drawing.
            const LogBrush keep = dev.dc().brush;
            dev.selectStockObject(brushIndex & ~StockObject);
            brush = dev.dc().brush;
            dev.dc().brush = keep;
        } else if (o && std::holds_alternative<LogBrush>(*o)) {
            brush = std::get<LogBrush>(*o);
        } else {
            // The index names nothing, or an object such as a pen, so there is no brush to draw
            // with.
            break;
        }
        if (!rgn || !r.ok())
            break;
        if (type == FillRgn)
            dev.fillRegion(*rgn, brush);
        else
            dev.frameRegion(*rgn, brush, QSizeF(r.i32(32), r.i32(36)));
        break;
    }
    case InvertRgn:
    case PaintRgn: {
        // No brush index is stored in these two records, so the region data starts at 28, right
        // after its size and the bounds.
        const std::optional<Region> rgn = readRegion(r, 28, r.u32(24));
        if (!rgn)
            break;
        if (type == InvertRgn)
            dev.invertRegion(*rgn);
        else
            dev.paintRegion(*rgn);
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::emf
