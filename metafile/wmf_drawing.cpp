// The drawing records of 16-bit metafiles: lines, shapes and regions.
#include "metafile/wmf_records.h"

#include <algorithm>
#include <vector>

namespace platform::metafile::wmf {

// Lines: the current position, polylines and polygons.
bool playLines(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case MoveTo:
        dev.moveTo(pointYX(r, p));
        break;
    case LineTo: {
        const QPointF to = pointYX(r, p);
        if (r.ok())
            dev.lineTo(to);
        break;
    }
    case Polygon:
    case Polyline: {
        // The count is read as signed and clamped at zero, because a negative value turned
        // straight into std::size_t would be enormous: the word 0xFFFF reads as -1 and gives 0
        // points.
        const std::size_t count = std::size_t(std::max<int>(0, r.i16(p)));
        const QPolygonF poly = points(r, p + 2, count);
        if (!r.ok())
            break;
        if (function == Polygon)
            dev.polygon(poly);
        else
            dev.polyline(poly);
        break;
    }
    case PolyPolygon: {
        const std::size_t polygons = r.u16(p);
        // The whole table of counts must fit in the record before the loop trusts any entry of it.
        if (!r.need(p + 2, polygons, 2))
            break;
        std::vector<QPolygonF> all;
        // The points of all the polygons follow the table of counts, end to end. With two polygons
        // of 3 and 4 points the counts lie at p + 2 and p + 4, the first points at p + 6, and the
        // second polygon starts 12 bytes later, at p + 18.
        std::size_t at = p + 2 + 2 * polygons;
        for (std::size_t i = 0; i < polygons && r.ok(); ++i) {
            const std::size_t count = r.u16(p + 2 + 2 * i);
            all.push_back(points(r, at, count));
            at += 4 * count;
        }
        // One polygon that runs past the record drops the whole set, so a partly read shape is not
        // drawn.
        if (r.ok())
            dev.polyPolygon(all);
        break;
    }
    // False means that the function is not one of this group. A record of the group that is too
    // short to draw still returns true, since it has been recognised.
    default:
        return false;
    }
    return true;
}

// Closed shapes and arcs, and single pixels.
bool playShapes(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case Rectangle:
    case Ellipse: {
        const QRectF box = rectBRTL(r, p);
        if (!r.ok())
            break;
        if (function == Rectangle)
            dev.rectangle(box);
        else
            dev.ellipse(box);
        break;
    }
    case RoundRect: {
        // The corner's height is stored before its width, hence the swapped offsets; the box
        // follows at p + 4.
        const QSizeF corner(r.i16(p + 2), r.i16(p));
        const QRectF box = rectBRTL(r, p + 4);
        if (r.ok())
            dev.roundRect(box, corner);
        break;
    }
    case Arc:
    case Pie:
    case Chord: {
        // The record stores the end point first, then the start point, then the box, while arc()
        // takes them in the opposite order. Swapping the two points would draw the complementary
        // part of the ellipse.
        const QPointF end = pointYX(r, p);
        const QPointF start = pointYX(r, p + 4);
        const QRectF box = rectBRTL(r, p + 8);
        if (!r.ok())
            break;
        const auto kind = function == Arc   ? GdiDevice::ArcKind::Arc
                          : function == Pie ? GdiDevice::ArcKind::Pie
                                            : GdiDevice::ArcKind::Chord;
        dev.arc(kind, box, start, end);
        break;
    }
    case SetPixel: {
        const QRgb colour = colorRef(r, p);
        const QPointF at = pointYX(r, p + 4);
        if (r.ok())
            dev.setPixel(at, colour);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Regions of the object table filled, framed, painted or inverted.
bool playRegions(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case FillRegion: {
        const Region* rgn = regionObject(dev, r.u16(p));
        const GdiObject* brush = dev.object(r.u16(p + 2));
        // An index can name an object of another kind, such as a pen, and std::get would throw on
        // it, so the kind is tested first.
        if (rgn && brush && std::holds_alternative<LogBrush>(*brush))
            dev.fillRegion(*rgn, std::get<LogBrush>(*brush));
        break;
    }
    case FrameRegion: {
        const Region* rgn = regionObject(dev, r.u16(p));
        const GdiObject* brush = dev.object(r.u16(p + 2));
        // Height comes before width here too: the stroke's width is the word at p + 6.
        const QSizeF stroke(r.i16(p + 6), r.i16(p + 4));
        if (rgn && brush && std::holds_alternative<LogBrush>(*brush))
            dev.frameRegion(*rgn, std::get<LogBrush>(*brush), stroke);
        break;
    }
    case PaintRegion:
        // The record names only a region, so no brush is looked up or passed on.
        if (const Region* rgn = regionObject(dev, r.u16(p)))
            dev.paintRegion(*rgn);
        break;
    case InvertRegion:
        if (const Region* rgn = regionObject(dev, r.u16(p)))
            dev.invertRegion(*rgn);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::wmf
