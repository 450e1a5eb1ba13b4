#include "metafile/emf_player.h"

#include "metafile/dib.h"
#include "metafile/emfplus_player.h"
#include "metafile/text_encoding.h"

#include <algorithm>
#include <cmath>

namespace platform::metafile {

namespace {

constexpr std::uint32_t EmfSignature = 0x464D4520;     // " EMF"
constexpr std::uint32_t EmfPlusSignature = 0x2B464D45; // "EMF+"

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

constexpr std::uint32_t StockObject = 0x80000000;

QRgb colorRef(ByteReader& r, std::size_t at) {
    return qRgb(r.u8(at), r.u8(at + 1), r.u8(at + 2));
}

QPointF pointL(ByteReader& r, std::size_t at) {
    return QPointF(r.i32(at), r.i32(at + 4));
}

QRectF rectL(ByteReader& r, std::size_t at) {
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

QPolygonF points(ByteReader& r, std::size_t at, std::size_t count, bool small) {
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

QTransform xform(ByteReader& r, std::size_t at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

// Region data: a header of 32 bytes, then its rectangles.
std::optional<Region> readRegion(ByteReader& r, std::size_t at, std::size_t size) {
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

// Bitmap records (and comments, which draw nothing) keep a held blit waiting for its pair.
bool isBlit(std::uint32_t type) {
    return type == BitBlt || type == StretchBlt || type == StretchDiBits ||
           type == SetDiBitsToDevice || type == GdiComment;
}

class EmfPlayer {
public:
    EmfPlayer(ByteReader bytes, GdiDevice& device)
        : bytes_(bytes)
        , dev_(device) {
        const EmfPlusUse use = emfPlusUse(bytes);
        if (use != EmfPlusUse::None)
            plus_ = std::make_unique<EmfPlusPlayer>(device);
        dual_ = use == EmfPlusUse::Dual;
    }

    void play() {
        std::size_t at = 0;
        while (at + 8 <= bytes_.size() && dev_.budget().record()) {
            const std::uint32_t type = bytes_.u32(at);
            const std::uint32_t size = bytes_.u32(at + 4);
            // A record shorter than its own header, or longer than the file, ends the playback:
            // the first would loop for ever, the second reads what is not there.
            if (size < 8 || size > bytes_.size() - at)
                break;
            if (type == Eof)
                break;
            ByteReader record = bytes_.sub(at, size);
            // A dual file's EMF records repeat the EMF+ drawing, save where EMF+ hands over.
            if (dual_ && !handedOver_ && type != GdiComment) {
                at += size;
                continue;
            }
            if (!isBlit(type))
                dev_.flushBlits();
            dispatch(record, type);
            at += size;
        }
    }

private:
    DcState& dc() { return dev_.dc(); }

    void select(std::uint32_t index) {
        if (index & StockObject)
            dev_.selectStockObject(index & ~StockObject);
        else
            dev_.selectObject(index);
    }

    Dib bitmap(ByteReader& r, std::size_t offInfo, std::size_t cbInfo, std::size_t offBits,
               std::size_t cbBits, std::uint32_t usage, bool withAlpha = false) {
        if (cbInfo == 0)
            return {};
        const DibColours colours = usage == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
        return decodeDib(r.sub(offInfo, cbInfo), r.sub(offBits, cbBits), colours, dc().palette,
                         withAlpha);
    }

    void dispatch(ByteReader r, std::uint32_t type) {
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
        case PolylineTo16: {
            const bool small = type >= PolyBezier16;
            const std::uint32_t kind = small ? type - PolyBezier16 + PolyBezier : type;
            const QPolygonF poly = points(r, 28, r.u32(24), small);
            if (!r.ok())
                break;
            switch (kind) {
            case PolyBezier:
                dev_.polyBezier(poly);
                break;
            case Polygon:
                dev_.polygon(poly);
                break;
            case Polyline:
                dev_.polyline(poly);
                break;
            case PolyBezierTo:
                dev_.polyBezierTo(poly);
                break;
            default:
                dev_.polylineTo(poly);
                break;
            }
            break;
        }
        case PolyPolyline:
        case PolyPolygon:
        case PolyPolyline16:
        case PolyPolygon16: {
            const bool small = type == PolyPolyline16 || type == PolyPolygon16;
            const std::size_t polys = r.u32(24);
            const std::size_t total = r.u32(28);
            if (!r.need(32, polys, 4))
                break;
            std::size_t at = 32 + 4 * polys;
            if (!r.need(at, total, small ? 4 : 8))
                break;
            std::vector<QPolygonF> all;
            std::size_t used = 0;
            for (std::size_t i = 0; i < polys && r.ok(); ++i) {
                const std::size_t count = r.u32(32 + 4 * i);
                if (count > total - used)
                    break;
                all.push_back(points(r, at, count, small));
                at += count * (small ? 4 : 8);
                used += count;
            }
            if (!r.ok())
                break;
            if (type == PolyPolygon || type == PolyPolygon16)
                dev_.polyPolygon(all);
            else
                dev_.polyPolyline(all);
            break;
        }
        case PolyDraw:
        case PolyDraw16: {
            const bool small = type == PolyDraw16;
            const std::size_t count = r.u32(24);
            const QPolygonF poly = points(r, 28, count, small);
            const std::size_t typesAt = 28 + count * (small ? 4 : 8);
            if (!r.ok() || !r.need(typesAt, count))
                break;
            QList<std::uint8_t> types;
            types.reserve(qsizetype(count));
            for (std::size_t i = 0; i < count; ++i)
                types.append(r.u8(typesAt + i));
            dev_.polyDraw(poly, types);
            break;
        }
        case SetWindowExtEx:
            dev_.setWindowExt(pointL(r, 8));
            break;
        case SetWindowOrgEx:
            dev_.setWindowOrg(pointL(r, 8));
            break;
        case SetViewportExtEx:
            dev_.setViewportExt(pointL(r, 8));
            break;
        case SetViewportOrgEx:
            dev_.setViewportOrg(pointL(r, 8));
            break;
        case ScaleViewportExtEx:
        case ScaleWindowExtEx: {
            const double xNum = r.i32(8), xDenom = r.i32(12), yNum = r.i32(16), yDenom = r.i32(20);
            if (!r.ok())
                break;
            if (type == ScaleWindowExtEx)
                dev_.scaleWindowExt(xNum, xDenom, yNum, yDenom);
            else
                dev_.scaleViewportExt(xNum, xDenom, yNum, yDenom);
            break;
        }
        case SetPixelV: {
            const QPointF p = pointL(r, 8);
            const QRgb c = colorRef(r, 16);
            if (r.ok())
                dev_.setPixel(p, c);
            break;
        }
        case SetMapMode:
            dev_.setMapMode(int(r.u32(8)));
            break;
        case SetBkMode:
            dc().bkMode = int(r.u32(8));
            break;
        case SetPolyFillMode:
            dc().polyFillMode = int(r.u32(8));
            break;
        case SetRop2:
            dc().rop2 = int(r.u32(8));
            break;
        case SetTextAlign:
            dc().textAlign = r.u32(8);
            break;
        case SetTextColor:
            dc().textColor = colorRef(r, 8);
            break;
        case SetBkColor:
            dc().bkColor = colorRef(r, 8);
            break;
        case SetArcDirection:
            dc().arcDirection = int(r.u32(8));
            break;
        case SetMiterLimit:
            dc().miterLimit = r.u32(8);
            break;
        case OffsetClipRgn:
            dev_.offsetClip(pointL(r, 8));
            break;
        case MoveToEx:
            dev_.moveTo(pointL(r, 8));
            break;
        case LineTo: {
            const QPointF p = pointL(r, 8);
            if (r.ok())
                dev_.lineTo(p);
            break;
        }
        case ExcludeClipRect:
            dev_.excludeClipRect(rectL(r, 8));
            break;
        case IntersectClipRect:
            dev_.intersectClipRect(rectL(r, 8));
            break;
        case SaveDc:
            dev_.save();
            break;
        case RestoreDc:
            dev_.restore(r.i32(8));
            break;
        case SetWorldTransform: {
            const QTransform t = xform(r, 8);
            if (r.ok())
                dev_.setWorldTransform(t);
            break;
        }
        case ModifyWorldTransform: {
            const QTransform t = xform(r, 8);
            const int mode = int(r.u32(32));
            if (r.ok())
                dev_.modifyWorldTransform(t, mode);
            break;
        }
        case SelectObject:
        case SelectPalette:
            select(r.u32(8));
            break;
        case DeleteObject:
            dev_.deleteObject(r.u32(8));
            break;
        case CreatePen: {
            LogPen pen;
            pen.style = r.u32(12);
            pen.width = std::abs(double(r.i32(16)));
            pen.color = colorRef(r, 24);
            if (r.ok())
                dev_.putObject(r.u32(8), pen);
            break;
        }
        case ExtCreatePen:
            extCreatePen(r);
            break;
        case CreateBrushIndirect: {
            LogBrush brush;
            brush.style = r.u32(12);
            brush.color = colorRef(r, 16);
            brush.hatch = r.u32(20);
            if (brush.style != gdi::BsSolid && brush.style != gdi::BsNull &&
                brush.style != gdi::BsHatched)
                brush.style = gdi::BsSolid;
            if (r.ok())
                dev_.putObject(r.u32(8), brush);
            break;
        }
        case CreateMonoBrush:
        case CreateDibPatternBrushPt: {
            LogBrush brush;
            brush.style = gdi::BsDibPattern;
            brush.pattern = bitmap(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), r.u32(12)).image;
            if (type == CreateMonoBrush && !brush.pattern.isNull()) {
                // A monochrome pattern takes the text colour for 0 and the background for 1.
                brush.pattern = brush.pattern.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < brush.pattern.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(brush.pattern.scanLine(y));
                    for (int x = 0; x < brush.pattern.width(); ++x)
                        line[x] = qGray(line[x]) < 128 ? dc().textColor : dc().bkColor;
                }
            }
            dev_.putObject(r.u32(8), brush);
            break;
        }
        case CreatePalette: {
            Palette palette;
            const std::size_t count = r.u16(14);
            if (r.fits(16, count, 4))
                for (std::size_t i = 0; i < count; ++i)
                    palette.append(colorRef(r, 16 + 4 * i));
            if (r.ok())
                dev_.putObject(r.u32(8), palette);
            break;
        }
        case ExtCreateFontIndirectW:
            extCreateFont(r);
            break;
        case AngleArc: {
            const QPointF c = pointL(r, 8);
            const double radius = r.u32(16);
            const double start = r.f32(20);
            const double sweep = r.f32(24);
            if (r.ok())
                dev_.angleArc(c, radius, start, sweep);
            break;
        }
        case Ellipse:
        case Rectangle: {
            const QRectF box = rectL(r, 8);
            if (!r.ok())
                break;
            if (type == Ellipse)
                dev_.ellipse(box);
            else
                dev_.rectangle(box);
            break;
        }
        case RoundRect: {
            const QRectF box = rectL(r, 8);
            const QSizeF corner(r.i32(24), r.i32(28));
            if (r.ok())
                dev_.roundRect(box, corner);
            break;
        }
        case Arc:
        case Chord:
        case Pie:
        case ArcTo: {
            const QRectF box = rectL(r, 8);
            const QPointF start = pointL(r, 24);
            const QPointF end = pointL(r, 32);
            if (!r.ok())
                break;
            const auto kind = type == Arc     ? GdiDevice::ArcKind::Arc
                              : type == Chord ? GdiDevice::ArcKind::Chord
                              : type == Pie   ? GdiDevice::ArcKind::Pie
                                              : GdiDevice::ArcKind::ArcTo;
            dev_.arc(kind, box, start, end);
            break;
        }
        case BeginPath:
            dev_.beginPath();
            break;
        case EndPath:
            dev_.endPath();
            break;
        case AbortPath:
            dev_.abortPath();
            break;
        case CloseFigure:
            dev_.closeFigure();
            break;
        case FillPath:
            dev_.fillPath();
            break;
        case StrokePath:
            dev_.strokePath();
            break;
        case StrokeAndFillPath:
            dev_.strokeAndFillPath();
            break;
        case WidenPath:
            dev_.widenPath();
            break;
        case SelectClipPath:
            dev_.selectClipPath(int(r.u32(8)));
            break;
        case FillRgn:
        case FrameRgn: {
            const std::size_t cb = r.u32(24);
            const std::uint32_t brushIndex = r.u32(28);
            const std::size_t dataAt = type == FillRgn ? 32 : 40;
            const std::optional<Region> rgn = readRegion(r, dataAt, cb);
            const GdiObject* o = dev_.object(brushIndex);
            LogBrush brush;
            if (brushIndex & StockObject) {
                const LogBrush keep = dc().brush;
                dev_.selectStockObject(brushIndex & ~StockObject);
                brush = dc().brush;
                dc().brush = keep;
            } else if (o && std::holds_alternative<LogBrush>(*o)) {
                brush = std::get<LogBrush>(*o);
            } else {
                break;
            }
            if (!rgn || !r.ok())
                break;
            if (type == FillRgn)
                dev_.fillRegion(*rgn, brush);
            else
                dev_.frameRegion(*rgn, brush, QSizeF(r.i32(32), r.i32(36)));
            break;
        }
        case InvertRgn:
        case PaintRgn: {
            const std::optional<Region> rgn = readRegion(r, 28, r.u32(24));
            if (!rgn)
                break;
            if (type == InvertRgn)
                dev_.invertRegion(*rgn);
            else
                dev_.paintRegion(*rgn);
            break;
        }
        case ExtSelectClipRgn: {
            const std::size_t cb = r.u32(8);
            const int mode = int(r.u32(12));
            if (!r.ok())
                break;
            const std::optional<Region> rgn = cb >= 32 ? readRegion(r, 16, cb) : std::nullopt;
            dev_.selectClipRegion(rgn ? &*rgn : nullptr, mode);
            break;
        }
        case BitBlt:
        case StretchBlt:
        case AlphaBlend:
        case TransparentBlt:
            blit(r, type);
            break;
        case MaskBlt:
            maskBlt(r);
            break;
        case StretchDiBits: {
            const QRectF dest(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
            QRectF src(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
            const std::uint32_t rop = r.u32(68);
            if (!r.ok())
                break;
            const Dib dib = bitmap(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
            drawDib(dest, src, dib, rop);
            break;
        }
        case SetDiBitsToDevice: {
            const QRectF src(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
            const QRectF dest(QPointF(r.i32(24), r.i32(28)), src.size());
            if (!r.ok())
                break;
            const Dib dib = bitmap(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
            drawDib(dest, src, dib, 0x00CC0020);
            break;
        }
        case ExtTextOutA:
        case ExtTextOutW:
            textRecord(r, 36, type == ExtTextOutW);
            break;
        case PolyTextOutA:
        case PolyTextOutW: {
            const std::size_t count = r.u32(36);
            if (!r.fits(40, count, 40))
                break;
            for (std::size_t i = 0; i < count && dev_.budget().spend(1); ++i)
                textRecord(r, 40 + 40 * i, type == PolyTextOutW);
            break;
        }
        case SmallTextOut:
            smallTextOut(r);
            break;
        case GradientFill:
            gradientFill(r);
            break;
        case GdiComment: {
            // EMF+ records draw when the file is played through them; other comments draw
            // nothing.
            const std::size_t length = r.u32(8);
            if (plus_ && r.u32(12) == EmfPlusSignature && r.ok() && length >= 4 &&
                length <= r.size() - 12) {
                dev_.flushBlits();
                handedOver_ = plus_->play(r.sub(16, length - 4));
            }
            break;
        }
        default:
            break;
        }
    }

    void extCreatePen(ByteReader& r) {
        LogPen pen;
        pen.style = r.u32(28);
        pen.width = r.u32(32);
        const std::uint32_t brushStyle = r.u32(36);
        pen.color = colorRef(r, 40);
        const std::size_t entries = r.u32(48);
        if (!r.ok())
            return;
        if (brushStyle == gdi::BsNull)
            pen.style = (pen.style & ~gdi::PsStyleMask) | gdi::PsNull;
        if ((pen.style & gdi::PsStyleMask) == gdi::PsUserStyle && r.fits(52, entries, 4))
            for (std::size_t i = 0; i < entries && i < 64; ++i)
                pen.dashes.append(r.u32(52 + 4 * i));
        dev_.putObject(r.u32(8), pen);
    }

    void extCreateFont(ByteReader& r) {
        LogFont f;
        f.height = r.i32(12);
        f.width = r.i32(16);
        f.escapement = r.i32(20);
        f.weight = r.i32(28);
        f.italic = r.u8(32) != 0;
        f.underline = r.u8(33) != 0;
        f.strikeOut = r.u8(34) != 0;
        f.charSet = r.u8(35);
        if (!r.ok())
            return;
        for (std::size_t i = 0; i < 32 && r.fits(40 + 2 * i, 1, 2); ++i) {
            const char16_t c = r.u16(40 + 2 * i);
            if (c == 0)
                break;
            f.face.append(QChar(c));
        }
        dev_.putObject(r.u32(8), f);
    }

    // The text part of the text records: reference, count, string, options, rectangle, advances.
    void textRecord(ByteReader& r, std::size_t at, bool wide) {
        const QPointF reference = pointL(r, at);
        const std::size_t count = r.u32(at + 8);
        const std::size_t offString = r.u32(at + 12);
        const std::uint32_t options = r.u32(at + 16);
        const QRectF rect = rectL(r, at + 20);
        const std::size_t offDx = r.u32(at + 36);
        if (!r.ok() || !r.fits(offString, count, wide ? 2 : 1))
            return;
        QString text;
        // Glyph indices are taken as they are, whatever the font's character set.
        if (wide || (options & gdi::EtoGlyphIndex)) {
            text.reserve(qsizetype(count));
            for (std::size_t i = 0; i < count; ++i)
                text.append(QChar(char16_t(wide ? r.u16(offString + 2 * i) : r.u8(offString + i))));
        } else {
            text = decodeAnsi(
                QByteArray(reinterpret_cast<const char*>(r.data() + offString), qsizetype(count)),
                dc().font.charSet);
        }
        QList<double> advances;
        const std::size_t step = (options & gdi::EtoPdy) ? 8 : 4;
        if (offDx != 0 && r.fits(offDx, count, step) && std::size_t(text.size()) == count) {
            advances.reserve(qsizetype(count));
            for (std::size_t i = 0; i < count; ++i)
                advances.append(r.i32(offDx + step * i));
        }
        const bool hasRect = rect.width() != 0 && rect.height() != 0;
        dev_.text(reference, text, advances, options, hasRect ? &rect : nullptr);
    }

    void smallTextOut(ByteReader& r) {
        enum { NoRect = 0x100, SmallChars = 0x200 };
        const QPointF reference = pointL(r, 8);
        const std::size_t count = r.u32(16);
        const std::uint32_t options = r.u32(20);
        std::size_t at = 36;
        QRectF rect;
        if (!(options & NoRect)) {
            rect = rectL(r, at);
            at += 16;
        }
        const bool small = options & SmallChars;
        if (!r.ok() || !r.fits(at, count, small ? 1 : 2))
            return;
        QString text;
        for (std::size_t i = 0; i < count; ++i)
            text.append(QChar(char16_t(small ? r.u8(at + i) : r.u16(at + 2 * i))));
        dev_.text(reference, text, {}, options, (options & NoRect) ? nullptr : &rect);
    }

    void blit(ByteReader& r, std::uint32_t type) {
        const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const std::uint32_t rop = r.u32(40);
        const QPointF srcPos(r.i32(44), r.i32(48));
        const std::uint32_t usage = r.u32(80);
        const std::size_t offInfo = r.u32(84), cbInfo = r.u32(88);
        const std::size_t offBits = r.u32(92), cbBits = r.u32(96);
        if (!r.ok())
            return;
        const bool stretch = type != BitBlt;
        const QSizeF srcSize = stretch ? QSizeF(r.i32(100), r.i32(104)) : dest.size();
        if (!r.ok())
            return;
        const bool blend = type == AlphaBlend;
        // The blend function: operation, flags, constant alpha, and whether the bits carry alpha.
        const bool perPixel = blend && ((rop >> 24) & 0xff) == 1;
        const Dib dib = bitmap(r, offInfo, cbInfo, offBits, cbBits, usage, perPixel);
        const BlitSource source{dib.image, QRectF(srcPos, srcSize)};
        if (blend) {
            dev_.alphaBlend(dest, source, ((rop >> 16) & 0xff) / 255.0);
        } else if (type == TransparentBlt) {
            dev_.transparentBlit(dest, source,
                                 qRgb(rop & 0xff, (rop >> 8) & 0xff, (rop >> 16) & 0xff));
        } else {
            dev_.blit(dest, source, rop);
        }
    }

    void maskBlt(ByteReader& r) {
        const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const std::uint32_t rop = r.u32(40);
        const QPointF srcPos(r.i32(44), r.i32(48));
        const Dib dib = bitmap(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80));
        const QPointF maskPos(r.i32(100), r.i32(104));
        const Dib mask = bitmap(r, r.u32(112), r.u32(116), r.u32(120), r.u32(124), r.u32(108));
        if (!r.ok())
            return;
        if (dib.image.isNull() || mask.image.isNull()) {
            dev_.blit(dest, BlitSource{dib.image, QRectF(srcPos, dest.size())}, rop);
            return;
        }
        // Where the mask is 0 the background operation applies; it is taken as "keep".
        QImage image = dib.image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const int my = int(y - srcPos.y() + maskPos.y());
            for (int x = 0; x < image.width(); ++x) {
                const int mx = int(x - srcPos.x() + maskPos.x());
                const bool on = mask.image.valid(mx, my) && qGray(mask.image.pixel(mx, my)) >= 128;
                if (!on)
                    line[x] = 0;
            }
        }
        dev_.blit(dest, BlitSource{image, QRectF(srcPos, dest.size())}, (rop & 0x00ffffff));
    }

    void drawDib(const QRectF& dest, QRectF src, const Dib& dib, std::uint32_t rop) {
        if (dib.image.isNull()) {
            dev_.blit(dest, {}, rop);
            return;
        }
        // The source rectangle of a bottom-up bitmap counts its rows from the bottom.
        if (dib.bottomUp)
            src.moveTop(dib.image.height() - src.top() - src.height());
        dev_.blit(dest, BlitSource{dib.image, src}, rop);
    }

    void gradientFill(ByteReader& r) {
        const std::size_t vertices = r.u32(24);
        const std::size_t objects = r.u32(28);
        const std::uint32_t mode = r.u32(32);
        if (!r.ok() || !r.fits(36, vertices, 16))
            return;
        const std::size_t objAt = 36 + 16 * vertices;
        const std::size_t objSize = mode == 2 ? 12 : 8;
        if (!r.fits(objAt, objects, objSize))
            return;
        auto vertex = [&](std::size_t i, QPointF& p, QRgb& c) {
            if (i >= vertices)
                return false;
            const std::size_t at = 36 + 16 * i;
            p = pointL(r, at);
            c = qRgb(r.u16(at + 8) >> 8, r.u16(at + 10) >> 8, r.u16(at + 12) >> 8);
            return true;
        };
        for (std::size_t k = 0; k < objects && dev_.budget().spend(16); ++k) {
            const std::size_t at = objAt + objSize * k;
            QPointF p[3];
            QRgb c[3];
            if (mode == 2) {
                if (!vertex(r.u32(at), p[0], c[0]) || !vertex(r.u32(at + 4), p[1], c[1]) ||
                    !vertex(r.u32(at + 8), p[2], c[2]))
                    continue;
                dev_.gradientTriangle(QPolygonF({p[0], p[1], p[2]}), c);
            } else {
                if (!vertex(r.u32(at), p[0], c[0]) || !vertex(r.u32(at + 4), p[1], c[1]))
                    continue;
                dev_.gradientRect(QRectF(p[0], p[1]), c[0], c[1], mode == 1);
            }
        }
    }

    ByteReader bytes_;
    GdiDevice& dev_;
    std::unique_ptr<EmfPlusPlayer> plus_;
    bool dual_ = false;
    bool handedOver_ = false; // the last EMF+ record was a GetDC
};

} // namespace

bool looksLikeEmf(ByteReader head) {
    return head.u32(0) == Header && head.u32(40) == EmfSignature && head.ok();
}

std::optional<EmfHeader> readEmfHeader(ByteReader r) {
    if (!looksLikeEmf(r))
        return std::nullopt;
    const std::uint32_t size = r.u32(4);
    if (size < 88 || size > r.size())
        return std::nullopt;
    EmfHeader h;
    h.bounds = QRectF(QPointF(r.i32(8), r.i32(12)), QPointF(r.i32(16) + 1.0, r.i32(20) + 1.0));
    h.frame = QRectF(QPointF(r.i32(24), r.i32(28)), QPointF(r.i32(32), r.i32(36)));
    h.handles = r.u16(56);
    const double devX = r.i32(72), devY = r.i32(76);
    double mmX = r.i32(80), mmY = r.i32(84);
    const std::uint32_t offDescription = r.u32(64);
    if (size >= 108 && (offDescription == 0 || offDescription >= 108)) {
        // The micrometre size is the more precise, when it is there and agrees with the other:
        // writers that put the description inside the header leave text in its place.
        const double umX = r.i32(100), umY = r.i32(104);
        auto agrees = [](double um, double mm) { return mm <= 0 || std::abs(um / 1000 - mm) <= 1; };
        if (umX > 0 && umY > 0 && agrees(umX, mmX) && agrees(umY, mmY)) {
            mmX = umX / 1000;
            mmY = umY / 1000;
        }
    }
    if (!r.ok())
        return std::nullopt;
    const double fallback = 96 / 25.4;
    const double ppmX = devX > 0 && mmX > 0 ? devX / mmX : fallback;
    const double ppmY = devY > 0 && mmY > 0 ? devY / mmY : fallback;
    // A reference device of less than a pixel or more than a thousand to the millimetre is
    // nonsense; screen resolution is what such files were drawn for.
    auto sane = [&](double v) { return v >= 0.05 && v <= 1000 ? v : fallback; };
    h.pixelsPerMm = QSizeF(sane(ppmX), sane(ppmY));
    return h;
}

void playEmf(ByteReader bytes, const EmfHeader& header, GdiDevice& device) {
    device.setTableSize(header.handles);
    EmfPlayer(bytes, device).play();
    device.flushBlits();
}

} // namespace platform::metafile
