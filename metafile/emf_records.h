// The records of enhanced metafiles, shared by the files that play them: the record types, the
// readers of their fields, and a function a family of records (lines, shapes, paths, regions,
// state, mapping, clipping, objects, bitmaps, text) that plays the records of its family and
// says whether the type was one of them.
#pragma once

#include "metafile/byte_reader.h"
#include "metafile/dib.h"
#include "metafile/gdi_device.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <optional>

namespace platform::metafile::emf {

enum Record : std::uint32_t {
    Header = 1,
    PolyBezier,
    Polygon,
    Polyline,
    PolyBezierTo,
    PolylineTo,
    PolyPolyline,
    PolyPolygon,
    SetWindowExtEx,
    SetWindowOrgEx,
    SetViewportExtEx,
    SetViewportOrgEx,
    SetBrushOrgEx,
    Eof,
    SetPixelV,
    SetMapperFlags,
    SetMapMode,
    SetBkMode,
    SetPolyFillMode,
    SetRop2,
    SetStretchBltMode,
    SetTextAlign,
    SetColorAdjustment,
    SetTextColor,
    SetBkColor,
    OffsetClipRgn,
    MoveToEx,
    SetMetaRgn,
    ExcludeClipRect,
    IntersectClipRect,
    ScaleViewportExtEx,
    ScaleWindowExtEx,
    SaveDc,
    RestoreDc,
    SetWorldTransform,
    ModifyWorldTransform,
    SelectObject,
    CreatePen,
    CreateBrushIndirect,
    DeleteObject,
    AngleArc,
    Ellipse,
    Rectangle,
    RoundRect,
    Arc,
    Chord,
    Pie,
    SelectPalette,
    CreatePalette,
    SetPaletteEntries,
    ResizePalette,
    RealizePalette,
    ExtFloodFill,
    LineTo,
    ArcTo,
    PolyDraw,
    SetArcDirection,
    SetMiterLimit,
    BeginPath,
    EndPath,
    CloseFigure,
    FillPath,
    StrokeAndFillPath,
    StrokePath,
    FlattenPath,
    WidenPath,
    SelectClipPath,
    AbortPath,
    GdiComment = 70,
    FillRgn,
    FrameRgn,
    InvertRgn,
    PaintRgn,
    ExtSelectClipRgn,
    BitBlt,
    StretchBlt,
    MaskBlt,
    PlgBlt,
    SetDiBitsToDevice,
    StretchDiBits,
    ExtCreateFontIndirectW,
    ExtTextOutA,
    ExtTextOutW,
    PolyBezier16,
    Polygon16,
    Polyline16,
    PolyBezierTo16,
    PolylineTo16,
    PolyPolyline16,
    PolyPolygon16,
    PolyDraw16,
    CreateMonoBrush,
    CreateDibPatternBrushPt,
    ExtCreatePen,
    PolyTextOutA,
    PolyTextOutW,
    SmallTextOut = 108,
    AlphaBlend = 114,
    TransparentBlt = 116,
    GradientFill = 118,
};

/// The high bit of an object index names a stock object.
constexpr std::uint32_t StockObject = 0x80000000;

inline QPointF pointL(ByteReader& r, std::size_t at) {
    return QPointF(r.i32(at), r.i32(at + 4));
}

inline QRectF rectL(ByteReader& r, std::size_t at) {
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

inline QPolygonF points(ByteReader& r, std::size_t at, std::size_t count, bool small) {
    QPolygonF poly;
    const std::size_t size = small ? 4 : 8;
    if (!r.need(at, count, size))
        return poly;
    poly.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = at + size * i;
        poly.append(small ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.i32(p), r.i32(p + 4)));
    }
    return poly;
}

inline QTransform xform(ByteReader& r, std::size_t at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

// Region data: a header of 32 bytes, then its rectangles.
inline std::optional<Region> readRegion(ByteReader& r, std::size_t at, std::size_t size) {
    ByteReader data = r.sub(at, size);
    const std::size_t count = data.u32(8);
    if (!data.ok() || !data.fits(32, count, 16))
        return std::nullopt;
    Region region;
    for (std::size_t i = 0; i < count; ++i) {
        const QRectF rect = rectL(data, 32 + 16 * i);
        if (rect.width() > 0 && rect.height() > 0)
            region.path.addRect(rect);
    }
    region.path.setFillRule(Qt::WindingFill);
    return region;
}

/// The device-independent bitmap that a record holds at the offsets and sizes given; usage 1
/// means colour indices into the palette. Empty when the record holds none.
Dib recordDib(ByteReader& r, const Palette& palette, std::size_t offInfo, std::size_t cbInfo,
              std::size_t offBits, std::size_t cbBits, std::uint32_t usage, bool withAlpha = false);

/// A family of records: plays the record when its type is of the family, and says whether it was.
using Family = bool (*)(ByteReader& r, std::uint32_t type, GdiDevice& dev);

bool playLines(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playShapes(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playPaths(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playRegions(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playState(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playMapping(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playClipping(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playObjects(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playBitmaps(ByteReader& r, std::uint32_t type, GdiDevice& dev);
bool playText(ByteReader& r, std::uint32_t type, GdiDevice& dev);

} // namespace platform::metafile::emf
