// The records of 16-bit metafiles, shared by the files that play them: the record functions,
// the readers of their parameters, and a function a family of records (lines, shapes, regions,
// state, mapping, clipping, objects, bitmaps, text) that plays the records of its family and
// says whether the function was one of them.
#pragma once

#include "metafile/byte_reader.h"
#include "metafile/gdi_device.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>

namespace platform::metafile::wmf {

// The record functions we play; the high byte of each is the record's usual parameter count.
enum Function : std::uint16_t {
    Eof = 0x0000,
    SaveDc = 0x001E,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
    Escape = 0x0626,
};

/// The parameters of a record follow its size and its function.
constexpr std::size_t Params = 6;

// A point stored y first, as the records that take one coordinate pair do.
inline QPointF pointYX(ByteReader& r, std::size_t at) {
    return QPointF(r.i16(at + 2), r.i16(at));
}

// A rectangle stored bottom, right, top, left.
inline QRectF rectBRTL(ByteReader& r, std::size_t at) {
    const double bottom = r.i16(at);
    const double right = r.i16(at + 2);
    const double top = r.i16(at + 4);
    const double left = r.i16(at + 6);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

inline QPolygonF points(ByteReader& r, std::size_t at, std::size_t count) {
    QPolygonF poly;
    if (!r.need(at, count, 4))
        return poly;
    poly.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        poly.append(QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)));
    return poly;
}

/// The region in the object table at index; null when the slot holds something else.
inline const Region* regionObject(GdiDevice& dev, std::size_t index) {
    const GdiObject* o = dev.object(index);
    return o ? std::get_if<Region>(o) : nullptr;
}

/// A family of records: plays the record when its function is of the family, and says whether
/// it was.
using Family = bool (*)(ByteReader& r, std::uint16_t function, GdiDevice& dev);

bool playLines(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playShapes(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playRegions(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playState(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playMapping(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playClipping(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playObjects(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playBitmaps(ByteReader& r, std::uint16_t function, GdiDevice& dev);
bool playText(ByteReader& r, std::uint16_t function, GdiDevice& dev);

} // namespace platform::metafile::wmf
