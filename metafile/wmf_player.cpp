#include "metafile/wmf_player.h"

#include "metafile/dib.h"
#include "metafile/text_encoding.h"

#include <algorithm>

namespace platform::metafile {

namespace {

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr std::size_t PlaceableSize = 22;
constexpr std::size_t StandardHeaderSize = 18;

// An escape whose data is a comment; writers carry a copy of the enhanced metafile they converted
// in a series of these, each with a header of this size before its part of the bytes.
constexpr std::uint16_t MfComment = 0x000F;
constexpr std::uint32_t EmbeddedEmfIdentifier = 0x43464D57;
constexpr std::uint32_t EmbeddedEmfType = 1;
constexpr std::size_t EmbeddedEmfHeaderSize = 34;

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

// Bitmap records (and escapes, which draw nothing) keep a held blit waiting for its pair.
bool isBlit(std::uint16_t function) {
    return function == BitBlt || function == DibBitBlt || function == StretchBlt ||
           function == DibStretchBlt || function == StretchDib || function == SetDibToDev ||
           function == Escape;
}

bool isDrawing(std::uint16_t function) {
    switch (function) {
    case LineTo:
    case Polygon:
    case Polyline:
    case Ellipse:
    case Rectangle:
    case SetPixel:
    case TextOut:
    case PolyPolygon:
    case RoundRect:
    case PatBlt:
    case Arc:
    case Pie:
    case Chord:
    case BitBlt:
    case DibBitBlt:
    case ExtTextOut:
    case StretchBlt:
    case DibStretchBlt:
    case SetDibToDev:
    case StretchDib:
    case FillRegion:
    case PaintRegion:
        return true;
    default:
        return false;
    }
}

QRgb colorRef(ByteReader& r, std::size_t at) {
    return qRgb(r.u8(at), r.u8(at + 1), r.u8(at + 2));
}

// A point stored y first, as the records that take one coordinate pair do.
QPointF pointYX(ByteReader& r, std::size_t at) {
    return QPointF(r.i16(at + 2), r.i16(at));
}

// A rectangle stored bottom, right, top, left.
QRectF rectBRTL(ByteReader& r, std::size_t at) {
    const double bottom = r.i16(at);
    const double right = r.i16(at + 2);
    const double top = r.i16(at + 4);
    const double left = r.i16(at + 6);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPolygonF points(ByteReader& r, std::size_t at, std::size_t count) {
    QPolygonF poly;
    if (!r.need(at, count, 4))
        return poly;
    poly.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        poly.append(QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)));
    return poly;
}

Region readRegion(ByteReader& r, std::size_t at) {
    Region region;
    const int scanCount = r.i16(at + 10);
    const QRectF box(QPointF(r.i16(at + 14), r.i16(at + 16)),
                     QPointF(r.i16(at + 18), r.i16(at + 20)));
    std::size_t scan = at + 22;
    for (int i = 0; i < scanCount && r.ok(); ++i) {
        const std::size_t count = r.u16(scan);
        const double top = r.i16(scan + 2);
        const double bottom = r.i16(scan + 4);
        if (!r.need(scan + 6, count, 2))
            break;
        for (std::size_t k = 0; k + 1 < count; k += 2) {
            const double left = r.i16(scan + 6 + 2 * k);
            const double right = r.i16(scan + 8 + 2 * k);
            if (right > left && bottom > top)
                region.path.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
        }
        scan += 6 + 2 * count + 2;
    }
    if (scanCount <= 0 && box.isValid())
        region.path.addRect(box);
    region.path.setFillRule(Qt::WindingFill);
    return region;
}

LogFont readFont(ByteReader& r, std::size_t at, std::size_t end) {
    LogFont f;
    f.height = r.i16(at);
    f.width = r.i16(at + 2);
    f.escapement = r.i16(at + 4);
    f.weight = r.i16(at + 8);
    f.italic = r.u8(at + 10) != 0;
    f.underline = r.u8(at + 11) != 0;
    f.strikeOut = r.u8(at + 12) != 0;
    f.charSet = r.u8(at + 13);
    QByteArray face;
    for (std::size_t i = at + 18; i < end && i < at + 18 + 32; ++i) {
        const char c = char(r.u8(i));
        if (c == 0)
            break;
        face.append(c);
    }
    f.face = decodeAnsi(face, f.charSet == 2 ? 0 : f.charSet);
    return f;
}

class WmfPlayer {
public:
    WmfPlayer(ByteReader bytes, GdiDevice& device)
        : bytes_(bytes)
        , dev_(device) {}

    void play(std::size_t start) {
        std::size_t at = start;
        while (at + 6 <= bytes_.size() && dev_.budget().record()) {
            const std::uint64_t words = bytes_.u32(at);
            const std::uint16_t function = bytes_.u16(at + 4);
            if (function == Eof)
                break;
            // A record shorter than its own header, or longer than the file, ends the playback:
            // the first would loop for ever, the second reads what is not there.
            if (words < 3 || words > (bytes_.size() - at) / 2)
                break;
            ByteReader record = bytes_.sub(at, std::size_t(words * 2));
            if (!isBlit(function))
                dev_.flushBlits();
            dispatch(record, function);
            at += std::size_t(words * 2);
        }
    }

private:
    DcState& dc() { return dev_.dc(); }

    void create(GdiObject object) { dev_.putObjectFirstFree(std::move(object)); }

    const Region* region(std::size_t index) {
        const GdiObject* o = dev_.object(index);
        return o ? std::get_if<Region>(o) : nullptr;
    }

    void dispatch(ByteReader r, std::uint16_t function) {
        constexpr std::size_t p = 6;        // the parameters follow the size and the function
        const std::size_t n = r.size() - p; // bytes of parameters
        switch (function) {
        case SaveDc:
            dev_.save();
            break;
        case RestoreDc:
            dev_.restore(r.i16(p));
            break;
        case SetBkMode:
            dc().bkMode = r.u16(p);
            break;
        case SetMapMode:
            dev_.setMapMode(r.u16(p));
            break;
        case SetRop2:
            dc().rop2 = r.u16(p);
            break;
        case SetPolyFillMode:
            dc().polyFillMode = r.u16(p);
            break;
        case SetTextCharExtra:
            dc().charExtra = r.i16(p);
            break;
        case SetTextAlign:
            dc().textAlign = r.u16(p);
            break;
        case SetBkColor:
            dc().bkColor = colorRef(r, p);
            break;
        case SetTextColor:
            dc().textColor = colorRef(r, p);
            break;
        case SetWindowOrg:
            dev_.setWindowOrg(pointYX(r, p));
            break;
        case SetWindowExt:
            dev_.setWindowExt(pointYX(r, p));
            break;
        case SetViewportOrg:
            dev_.setViewportOrg(pointYX(r, p));
            break;
        case SetViewportExt:
            dev_.setViewportExt(pointYX(r, p));
            break;
        case OffsetWindowOrg:
            dev_.offsetWindowOrg(pointYX(r, p));
            break;
        case OffsetViewportOrg:
            dev_.offsetViewportOrg(pointYX(r, p));
            break;
        case ScaleWindowExt:
        case ScaleViewportExt: {
            const double yDenom = r.i16(p);
            const double yNum = r.i16(p + 2);
            const double xDenom = r.i16(p + 4);
            const double xNum = r.i16(p + 6);
            if (!r.ok())
                break;
            if (function == ScaleWindowExt)
                dev_.scaleWindowExt(xNum, xDenom, yNum, yDenom);
            else
                dev_.scaleViewportExt(xNum, xDenom, yNum, yDenom);
            break;
        }
        case SelectObject:
            dev_.selectObject(r.u16(p));
            break;
        case SelectPalette:
            dev_.selectObject(r.u16(p));
            break;
        case DeleteObject:
            dev_.deleteObject(r.u16(p));
            break;
        case CreatePenIndirect: {
            LogPen pen;
            pen.style = r.u16(p);
            pen.width = std::abs(r.i16(p + 2));
            pen.color = colorRef(r, p + 6);
            create(pen);
            break;
        }
        case CreateBrushIndirect: {
            LogBrush brush;
            brush.style = r.u16(p);
            brush.color = colorRef(r, p + 2);
            brush.hatch = r.u16(p + 6);
            if (brush.style != gdi::BsSolid && brush.style != gdi::BsNull &&
                brush.style != gdi::BsHatched)
                brush.style = gdi::BsSolid;
            create(brush);
            break;
        }
        case CreateFontIndirect:
            create(readFont(r, p, r.size()));
            break;
        case CreatePalette: {
            Palette palette;
            const std::size_t count = r.u16(p + 2);
            if (r.fits(p + 4, count, 4))
                for (std::size_t i = 0; i < count; ++i)
                    palette.append(colorRef(r, p + 4 + 4 * i));
            create(palette);
            break;
        }
        case CreateRegion:
            create(readRegion(r, p));
            break;
        case DibCreatePatternBrush: {
            LogBrush brush;
            brush.style = gdi::BsDibPattern;
            const auto colours = r.u16(p + 2) == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
            brush.pattern =
                decodePackedDib(r.sub(p + 4, n > 4 ? n - 4 : 0), colours, dc().palette).image;
            create(brush);
            break;
        }
        case CreatePatternBrush: {
            LogBrush brush;
            brush.style = gdi::BsPattern;
            brush.pattern = decodeBitmap16(r.sub(p, n), 32, dc().textColor, dc().bkColor);
            create(brush);
            break;
        }
        case SelectClipRegion: {
            const Region* rgn = region(r.u16(p));
            if (!rgn) {
                dev_.selectClipRegion(nullptr, gdi::RgnCopy);
            } else {
                Region device{dev_.toDevice().map(rgn->path)};
                dev_.selectClipRegion(&device, gdi::RgnCopy);
            }
            break;
        }
        case OffsetClipRgn:
            dev_.offsetClip(pointYX(r, p));
            break;
        case ExcludeClipRect:
            dev_.excludeClipRect(rectBRTL(r, p));
            break;
        case IntersectClipRect:
            dev_.intersectClipRect(rectBRTL(r, p));
            break;
        case FillRegion: {
            const Region* rgn = region(r.u16(p));
            const GdiObject* brush = dev_.object(r.u16(p + 2));
            if (rgn && brush && std::holds_alternative<LogBrush>(*brush))
                dev_.fillRegion(*rgn, std::get<LogBrush>(*brush));
            break;
        }
        case FrameRegion: {
            const Region* rgn = region(r.u16(p));
            const GdiObject* brush = dev_.object(r.u16(p + 2));
            const QSizeF stroke(r.i16(p + 6), r.i16(p + 4));
            if (rgn && brush && std::holds_alternative<LogBrush>(*brush))
                dev_.frameRegion(*rgn, std::get<LogBrush>(*brush), stroke);
            break;
        }
        case PaintRegion:
            if (const Region* rgn = region(r.u16(p)))
                dev_.paintRegion(*rgn);
            break;
        case InvertRegion:
            if (const Region* rgn = region(r.u16(p)))
                dev_.invertRegion(*rgn);
            break;
        case MoveTo:
            dev_.moveTo(pointYX(r, p));
            break;
        case LineTo: {
            const QPointF to = pointYX(r, p);
            if (r.ok())
                dev_.lineTo(to);
            break;
        }
        case Polygon:
        case Polyline: {
            const std::size_t count = std::size_t(std::max<int>(0, r.i16(p)));
            const QPolygonF poly = points(r, p + 2, count);
            if (!r.ok())
                break;
            if (function == Polygon)
                dev_.polygon(poly);
            else
                dev_.polyline(poly);
            break;
        }
        case PolyPolygon: {
            const std::size_t polygons = r.u16(p);
            if (!r.need(p + 2, polygons, 2))
                break;
            std::vector<QPolygonF> all;
            std::size_t at = p + 2 + 2 * polygons;
            for (std::size_t i = 0; i < polygons && r.ok(); ++i) {
                const std::size_t count = r.u16(p + 2 + 2 * i);
                all.push_back(points(r, at, count));
                at += 4 * count;
            }
            if (r.ok())
                dev_.polyPolygon(all);
            break;
        }
        case Rectangle:
        case Ellipse: {
            const QRectF box = rectBRTL(r, p);
            if (!r.ok())
                break;
            if (function == Rectangle)
                dev_.rectangle(box);
            else
                dev_.ellipse(box);
            break;
        }
        case RoundRect: {
            const QSizeF corner(r.i16(p + 2), r.i16(p));
            const QRectF box = rectBRTL(r, p + 4);
            if (r.ok())
                dev_.roundRect(box, corner);
            break;
        }
        case Arc:
        case Pie:
        case Chord: {
            const QPointF end = pointYX(r, p);
            const QPointF start = pointYX(r, p + 4);
            const QRectF box = rectBRTL(r, p + 8);
            if (!r.ok())
                break;
            const auto kind = function == Arc   ? GdiDevice::ArcKind::Arc
                              : function == Pie ? GdiDevice::ArcKind::Pie
                                                : GdiDevice::ArcKind::Chord;
            dev_.arc(kind, box, start, end);
            break;
        }
        case SetPixel: {
            const QRgb colour = colorRef(r, p);
            const QPointF at = pointYX(r, p + 4);
            if (r.ok())
                dev_.setPixel(at, colour);
            break;
        }
        case TextOut: {
            const std::size_t length = std::size_t(std::max<int>(0, r.i16(p)));
            if (!r.need(p + 2, length))
                break;
            const QByteArray bytes(reinterpret_cast<const char*>(r.data() + p + 2),
                                   qsizetype(length));
            const std::size_t after = p + 2 + ((length + 1) & ~std::size_t(1));
            const QPointF at = pointYX(r, after);
            if (r.ok())
                dev_.text(at, decodeAnsi(bytes, dc().font.charSet), {}, 0, nullptr);
            break;
        }
        case ExtTextOut:
            extTextOut(r);
            break;
        case PatBlt: {
            const std::uint32_t rop = r.u32(p);
            const QRectF dest(QPointF(r.i16(p + 10), r.i16(p + 8)),
                              QSizeF(r.i16(p + 6), r.i16(p + 4)));
            if (r.ok())
                dev_.blit(dest, {}, rop);
            break;
        }
        case BitBlt:
        case DibBitBlt:
        case StretchBlt:
        case DibStretchBlt:
            blit(r, function);
            break;
        case StretchDib: {
            const std::uint32_t rop = r.u32(p);
            const auto colours = r.u16(p + 4) == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
            const QRectF src(r.i16(p + 12), r.i16(p + 10), r.i16(p + 8), r.i16(p + 6));
            const QRectF dest(r.i16(p + 20), r.i16(p + 18), r.i16(p + 16), r.i16(p + 14));
            if (!r.ok() || n < 22)
                break;
            drawDib(dest, src, decodePackedDib(r.sub(p + 22, n - 22), colours, dc().palette), rop,
                    true);
            break;
        }
        case SetDibToDev: {
            const auto colours = r.u16(p) == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
            const QRectF src(r.i16(p + 8), r.i16(p + 6), r.i16(p + 12), r.i16(p + 10));
            const QRectF dest(r.i16(p + 16), r.i16(p + 14), r.i16(p + 12), r.i16(p + 10));
            if (!r.ok() || n < 18)
                break;
            drawDib(dest, src, decodePackedDib(r.sub(p + 18, n - 18), colours, dc().palette),
                    0x00CC0020, true);
            break;
        }
        default: // records that do not change the picture, or that we do not play
            break;
        }
    }

    void extTextOut(ByteReader& r) {
        constexpr std::size_t p = 6;
        const QPointF at(r.i16(p + 2), r.i16(p));
        const std::size_t length = std::size_t(std::max<int>(0, r.i16(p + 4)));
        const std::uint32_t options = r.u16(p + 6);
        std::size_t offset = p + 8;
        QRectF rect;
        const bool hasRect = options & (gdi::EtoOpaque | gdi::EtoClipped);
        if (hasRect) {
            rect = QRectF(QPointF(r.i16(offset), r.i16(offset + 2)),
                          QPointF(r.i16(offset + 4), r.i16(offset + 6)));
            offset += 8;
        }
        if (!r.ok() || !r.need(offset, length))
            return;
        const QByteArray bytes(reinterpret_cast<const char*>(r.data() + offset), qsizetype(length));
        offset += (length + 1) & ~std::size_t(1);
        // Glyph indices, one a byte, are taken as they are, whatever the font's character set.
        QString text;
        if (options & gdi::EtoGlyphIndex) {
            for (const char c : bytes)
                text.append(QChar(char16_t(static_cast<unsigned char>(c))));
        } else {
            text = decodeAnsi(bytes, dc().font.charSet);
        }
        QList<double> advances;
        // The advances are there when the record is long enough to hold them, one a byte.
        if (r.fits(offset, length, 2) && std::size_t(text.size()) == length) {
            advances.reserve(qsizetype(length));
            for (std::size_t i = 0; i < length; ++i)
                advances.append(r.i16(offset + 2 * i));
        }
        dev_.text(at, text, advances, options, hasRect ? &rect : nullptr);
    }

    void blit(ByteReader& r, std::uint16_t function) {
        constexpr std::size_t p = 6;
        const std::size_t n = r.size() - p;
        const bool stretch = function == StretchBlt || function == DibStretchBlt;
        // Without a bitmap the record holds exactly its usual parameter count, one of them unused.
        const std::size_t plainWords = function >> 8;
        const bool withBitmap = n != plainWords * 2;
        const std::uint32_t rop = r.u32(p);
        std::size_t at = p + 4;
        QSizeF srcSize;
        if (stretch) {
            srcSize = QSizeF(r.i16(at + 2), r.i16(at));
            at += 4;
        }
        const QPointF srcPos(r.i16(at + 2), r.i16(at));
        at += 4;
        if (!withBitmap)
            at += 2;
        const QSizeF destSize(r.i16(at + 2), r.i16(at));
        const QPointF destPos(r.i16(at + 6), r.i16(at + 4));
        at += 8;
        if (!stretch)
            srcSize = destSize;
        if (!r.ok())
            return;
        const QRectF dest(destPos, destSize);
        if (!withBitmap) {
            dev_.blit(dest, {}, rop);
            return;
        }
        ByteReader bitmap = r.sub(at, n + p > at ? n + p - at : 0);
        if (function == BitBlt || function == StretchBlt) {
            BlitSource source{decodeBitmap16(bitmap, 10, dc().textColor, dc().bkColor),
                              QRectF(srcPos, srcSize)};
            dev_.blit(dest, source, rop);
        } else {
            drawDib(dest, QRectF(srcPos, srcSize), decodePackedDib(bitmap), rop, false);
        }
    }

    // srcFromBottom: the source rectangle of a bottom-up bitmap counts its rows from the bottom.
    void drawDib(const QRectF& dest, QRectF src, const Dib& dib, std::uint32_t rop,
                 bool srcFromBottom) {
        if (dib.image.isNull())
            return;
        if (srcFromBottom && dib.bottomUp)
            src.moveTop(dib.image.height() - src.top() - src.height());
        dev_.blit(dest, BlitSource{dib.image, src}, rop);
    }

    ByteReader bytes_;
    GdiDevice& dev_;
};

} // namespace

bool looksLikeWmf(ByteReader head) {
    if (head.u32(0) == PlaceableKey)
        return head.ok();
    const std::uint16_t type = head.u16(0);
    const std::uint16_t headerWords = head.u16(2);
    const std::uint16_t version = head.u16(4);
    return head.ok() && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0100 || version == 0x0300);
}

std::optional<WmfHeader> readWmfHeader(ByteReader r) {
    if (!looksLikeWmf(r))
        return std::nullopt;
    WmfHeader h;
    std::size_t at = 0;
    if (r.u32(0) == PlaceableKey) {
        h.placeable = true;
        const double left = r.i16(6);
        const double top = r.i16(8);
        const double right = r.i16(10);
        const double bottom = r.i16(12);
        h.bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        h.unitsPerInch = r.u16(14);
        at = PlaceableSize;
        if (!looksLikeWmf(r.sub(at, r.size() >= at ? r.size() - at : 0)))
            return std::nullopt;
    }
    const std::size_t headerBytes = std::size_t(r.u16(at + 2)) * 2;
    h.objects = r.u16(at + 10);
    h.recordsStart = at + std::max(headerBytes, StandardHeaderSize);
    if (!r.ok() || h.recordsStart > r.size())
        return std::nullopt;
    return h;
}

std::optional<QRectF> wmfWindow(ByteReader r, const WmfHeader& header) {
    std::optional<QPointF> org;
    std::optional<QPointF> ext;
    std::size_t at = header.recordsStart;
    Budget budget;
    while (at + 6 <= r.size() && budget.record()) {
        const std::uint64_t words = r.u32(at);
        const std::uint16_t function = r.u16(at + 4);
        if (function == Eof || words < 3 || words > (r.size() - at) / 2 || isDrawing(function))
            break;
        if (function == SetWindowOrg)
            org = pointYX(r, at + 6);
        else if (function == SetWindowExt)
            ext = pointYX(r, at + 6);
        at += std::size_t(words * 2);
    }
    if (!ext || ext->x() == 0 || ext->y() == 0 || !r.ok())
        return std::nullopt;
    const QPointF o = org.value_or(QPointF(0, 0));
    return QRectF(o, QSizeF(ext->x(), ext->y())).normalized();
}

QByteArray embeddedEmf(ByteReader r, const WmfHeader& header) {
    QByteArray emf;
    std::uint32_t total = 0;
    std::uint32_t partsExpected = 0;
    std::uint32_t parts = 0;
    std::size_t at = header.recordsStart;
    Budget budget;
    while (at + 6 <= r.size() && budget.record()) {
        const std::uint64_t words = r.u32(at);
        const std::uint16_t function = r.u16(at + 4);
        if (function == Eof || words < 3 || words > (r.size() - at) / 2)
            break;
        ByteReader record = r.sub(at, std::size_t(words * 2));
        at += std::size_t(words * 2);
        // The escape's parameters: its function, the byte count of its data, the data.
        constexpr std::size_t data = 10;
        if (function != Escape || record.u16(6) != MfComment)
            continue;
        const std::size_t byteCount = record.u16(8);
        if (byteCount < EmbeddedEmfHeaderSize || !record.fits(data, byteCount, 1) ||
            record.u32(data) != EmbeddedEmfIdentifier || record.u32(data + 4) != EmbeddedEmfType)
            continue; // a comment of another kind
        const std::uint32_t count = record.u32(data + 18);
        const std::uint32_t partSize = record.u32(data + 22);
        const std::uint32_t remaining = record.u32(data + 26);
        const std::uint32_t size = record.u32(data + 30);
        if (!record.ok())
            return {};
        if (parts == 0) {
            // The total cannot exceed the file that holds it, which bounds the one allocation.
            if (size == 0 || size > r.size() || count == 0)
                return {};
            total = size;
            partsExpected = count;
            emf.reserve(qsizetype(total));
        } else if (size != total || count != partsExpected) {
            return {};
        }
        const std::size_t have = std::size_t(emf.size());
        if (++parts > partsExpected || partSize > byteCount - EmbeddedEmfHeaderSize ||
            partSize > total - have || remaining != total - have - partSize)
            return {};
        emf.append(reinterpret_cast<const char*>(record.data() + data + EmbeddedEmfHeaderSize),
                   qsizetype(partSize));
        if (remaining == 0)
            return parts == partsExpected ? emf : QByteArray();
    }
    return {}; // the series ended before its last part
}

void playWmf(ByteReader bytes, const WmfHeader& header, const QRectF& frame, GdiDevice& device) {
    device.setTableSize(header.objects);
    device.setMapMode(gdi::MmAnisotropic);
    device.setWindowOrg(frame.topLeft());
    device.setWindowExt(QPointF(frame.width(), frame.height()));
    device.setViewportOrg(frame.topLeft());
    device.setViewportExt(QPointF(frame.width(), frame.height()));
    WmfPlayer(bytes, device).play(header.recordsStart);
    device.flushBlits();
}

} // namespace platform::metafile
