// EMF+ records: the drawing that GDI+ writers put into comments of an enhanced metafile. They
// are played instead of the EMF drawing whenever this player can draw all of them; everything is
// read through the bounds-checked view, and every object index is checked against the table.
#include "metafile/emfplus_player.h"

#include "metafile/dib.h"
#include "metafile/text_encoding.h"

#include <QFont>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

namespace platform::metafile {

namespace {

constexpr std::uint32_t EmrComment = 70;
constexpr std::uint32_t EmrEof = 14;
constexpr std::uint32_t EmfPlusSignature = 0x2B464D45; // "EMF+"

// Names without a value count up from the one before, so their order matters: DrawRects is 0x400B,
// DrawString 0x401C and DrawDriverString 0x4036. Inserting a name in the middle would renumber
// those after it. playable() relies on PlusHeader being the lowest and DrawDriverString the
// highest.
enum PlusRecord : std::uint16_t {
    PlusHeader = 0x4001,
    PlusGetDc = 0x4004,
    ObjectRecord = 0x4008,
    FillRects = 0x400A,
    DrawRects,
    FillPolygon,
    DrawLines,
    FillEllipse,
    DrawEllipse,
    FillPie,
    DrawPie,
    DrawArc,
    FillRegion,
    FillPath,
    DrawPath,
    FillClosedCurve,
    DrawClosedCurve,
    DrawCurve,
    DrawBeziers,
    DrawImage,
    DrawImagePoints,
    DrawString,
    Save = 0x4025,
    Restore,
    BeginContainer,
    BeginContainerNoParams,
    EndContainer,
    SetWorldTransform,
    ResetWorldTransform,
    MultiplyWorldTransform,
    TranslateWorldTransform,
    ScaleWorldTransform,
    RotateWorldTransform,
    SetPageTransform,
    ResetClip,
    SetClipRect,
    SetClipPath,
    SetClipRegion,
    OffsetClip,
    DrawDriverString,
};

// Record flags.
constexpr std::uint16_t ColourGiven = 0x8000; // the brush field is a colour, not an object
constexpr std::uint16_t ShortPoints = 0x4000; // points and rectangles of 16-bit integers
// This bit has the same value as Winding. Its meaning depends on the record type, so test it only
// inside the case of a record that defines it.
constexpr std::uint16_t Closed = 0x2000;      // lines: closed; transforms: applied after
constexpr std::uint16_t Winding = 0x2000;     // closed curves: the winding fill rule
// Takes precedence over ShortPoints when both bits are set; see readPoints.
constexpr std::uint16_t RelativePoints = 0x0800;
constexpr std::uint32_t RleTypes = 0x1000; // in a path object's flags

// Valid indices are 0 to 63. The value 64 itself also serves in pendingId_ as the mark for "no
// object being assembled".
constexpr std::size_t TableSize = 64;
// Limit for the total size that a multi-part object announces, tested before its bytes are
// collected.
constexpr std::size_t MaxObjectBytes = 64 * 1024 * 1024;
constexpr std::size_t MaxSaved = 4096;
// readRegionNode calls itself for combined nodes, so this bounds the stack that a deeply nested
// region can take.
constexpr int MaxRegionDepth = 64;
constexpr std::size_t MaxStringLength = 32768;

// EMF records that draw: when one of them stands beside EMF+ records, the file is dual.
bool drawsInEmf(std::uint32_t type) {
    return (type >= 2 && type <= 8) || type == 15 || (type >= 41 && type <= 47) ||
           (type >= 53 && type <= 56) || (type >= 62 && type <= 64) || (type >= 71 && type <= 74) ||
           (type >= 76 && type <= 81) || (type >= 83 && type <= 92) || type == 96 || type == 97 ||
           type == 108 || type == 114 || type == 116 || type == 118;
}

// The records of an EMF+ comment: the bytes after its identifier, or a failed view.
ByteReader plusRecordsOf(ByteReader& comment) {
    // The length counts the 4-byte identifier and the records behind it: a length of 104 gives 100
    // bytes of records from byte 16. Testing ok() first shows that the comment has at least 12
    // bytes, so the subtraction in the test below cannot wrap. The out-of-range sub() is how a
    // failed view is made for the caller to see through ok().
    const std::size_t length = comment.u32(8);
    if (!comment.ok() || comment.u32(12) != EmfPlusSignature || length < 4 ||
        length > comment.size() - 12)
        return comment.sub(comment.size() + 1, 0);
    return comment.sub(16, length - 4);
}

QColor argb(std::uint32_t v) {
    // The value is 0xAARRGGBB, so 0x80FF0000 is red at about half opacity. fromRgba keeps the
    // alpha byte, which fromRgb would replace by full opacity.
    return QColor::fromRgba(v);
}

bool finite(const QTransform& t) {
    // Six values are enough: matrices here are affine, and the third column stays 0, 0, 1.
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

QTransform matrixAt(ByteReader& r, std::size_t at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

QRectF rectFAt(ByteReader& r, std::size_t at) {
    return QRectF(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12));
}

bool finiteRect(const QRectF& q) {
    return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.width()) &&
           std::isfinite(q.height());
}

// Device pixels to one unit: world and display units count as pixels of the reference device.
double pixelsPer(std::uint32_t unit, double dpi) {
    // At 96 dpi a unit of case 3 is 96 / 72 = 1.33 pixels, so 72 of them make 96 pixels, the same
    // as one unit of case 4. Unknown units fall into the default and count as pixels.
    switch (unit) {
    case 3:
        return dpi / 72;
    case 4:
        return dpi;
    case 5:
        return dpi / 300;
    case 6:
        return dpi / 25.4;
    default:
        return 1;
    }
}

// One colour to stand for a brush where a gradient is not used: pens and text. The stops are
// averaged without regard to their positions, so opaque black and opaque white give a middle grey
// wherever they lie. Other brushes return their own colour.
QColor meanColour(const QBrush& b) {
    if (const QGradient* g = b.gradient(); g && !g->stops().isEmpty()) {
        double r = 0, gr = 0, bl = 0, a = 0;
        for (const auto& stop : g->stops()) {
            r += stop.second.redF();
            gr += stop.second.greenF();
            bl += stop.second.blueF();
            a += stop.second.alphaF();
        }
        const double n = double(g->stops().size());
        return QColor::fromRgbF(float(r / n), float(gr / n), float(bl / n), float(a / n));
    }
    return b.color();
}

QColor mix(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2,
                  (a.alpha() + b.alpha()) / 2);
}

struct PlusPen {
    // Width and unit stay apart from the QPen because a length in points or inches depends on the
    // page transform in force when the pen is used. stroke() combines them.
    QPen pen; ///< everything but the width
    double width = 0;
    std::uint32_t unit = 0;
};
// As with the pen, em is in the given unit and becomes world units when the text is drawn, in
// scaledFont.
struct PlusFont {
    double em = 0;
    std::uint32_t unit = 0;
    std::int32_t style = 0;
    QString family;
};
// The zero defaults also serve a string that names no format object: left, top, and wrapped in its
// box. For align and lineAlign, 1 is the centre and 2 the right or bottom edge.
struct PlusFormat {
    std::uint32_t flags = 0;
    std::uint32_t align = 0;
    std::uint32_t lineAlign = 0;
};
// A type of its own around the path, so that a region and a path are different alternatives of
// PlusObject. std::get_if needs every type it looks up to occur once, and a record asking for a
// path must not be handed a region.
struct PlusRegion {
    QPainterPath path;
};
using PlusObject = std::variant<std::monostate, QBrush, PlusPen, QPainterPath, PlusRegion, PlusFont,
                                PlusFormat, QImage>;

// The outlines of text laid out in a box as QPainter::drawText lays it out: lines broken at
// line feeds (and at words, when asked), aligned both ways.
QPainterPath outlinesInBox(const QFont& font, const QRectF& box, int align, QString text) {
    // QTextLayout does not break lines at a line feed, but it does at the line separator
    // character.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option(Qt::Alignment(align) & Qt::AlignHorizontal_Mask);
    option.setWrapMode((align & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    // createLine returns an invalid line once the text is used up. The width has to be set before
    // the height is read, since it decides which characters the line takes.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // The text height is known only after layout, so the vertical alignment is applied here. In a
    // box 100 high, centred text 40 high starts 30 below the top; text taller than the box gets a
    // negative shift and sticks out.
    double top = box.top();
    if (align & Qt::AlignVCenter)
        top += (box.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top += box.height() - height;
    QPainterPath outlines;
    const QPointF origin(box.left(), top);
    // Glyph positions are relative to the layout and glyph outlines to their own origin, so both
    // offsets are added to bring them into the box's coordinates.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }
    return outlines;
}

// The bitmap pixel formats that readImage draws, as Qt's format and the bytes of a pixel.
struct PixelFormat {
    QImage::Format format;
    int bytesPerPixel;
};
// Both readImage and imageReadable go through this list, so the choice between EMF+ and EMF made
// beforehand agrees with what can later be read. A format added here is accepted in both places.
std::optional<PixelFormat> pixelFormat(std::uint32_t format) {
    switch (format) {
    case 0x0026200A:
        return PixelFormat{QImage::Format_ARGB32, 4};
    case 0x000E200B:
        return PixelFormat{QImage::Format_ARGB32_Premultiplied, 4};
    case 0x00022009:
        return PixelFormat{QImage::Format_RGB32, 4};
    case 0x00021808:
        return PixelFormat{QImage::Format_BGR888, 3};
    default:
        return std::nullopt;
    }
}

// Bitmaps: compressed (PNG, JPEG, GIF, ...) or 24- and 32-bit pixels; metafiles are not drawn.
QImage readImage(ByteReader& r) {
    if (r.u32(4) != 1)
        return {};
    const std::int32_t width = r.i32(8), height = r.i32(12), stride = r.i32(16);
    const std::uint32_t format = r.u32(20);
    const std::uint32_t kind = r.u32(24);
    // Besides catching failed reads, this keeps the subtraction below from wrapping for data
    // shorter than the 28-byte header.
    if (!r.ok() || r.size() < 28)
        return {};
    ByteReader data = r.sub(28, r.size() - 28);
    // A compressed image carries its own size and format, so the header's width, height, stride
    // and format are not consulted.
    if (kind == 1)
        return decodeEmbeddedFile(data);
    // The product is taken in 64 bits; two large 32-bit sides would overflow an int before the
    // comparison.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > MaxBitmapPixels)
        return {};
    const std::optional<PixelFormat> pf = pixelFormat(format);
    if (!pf)
        return {};
    const int bytesPerPixel = pf->bytesPerPixel;
    // A row may be padded but not shorter than its pixels: 5 pixels of 3 bytes need 15, and a
    // stride of 16 passes. A negative stride fails the same test, since the right side is
    // positive. Then height times stride must lie inside the data.
    if (stride < std::int64_t(width) * bytesPerPixel ||
        !data.fits(0, std::size_t(height), std::size_t(stride)))
        return {};
    QImage image(width, height, pf->format);
    if (image.isNull())
        return {};
    // Copied row by row because QImage pads its scan lines by its own rule, which need not match
    // the stride of the record.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), data.data() + std::size_t(y) * std::size_t(stride),
                    std::size_t(width) * std::size_t(bytesPerPixel));
    return image;
}

// A hatch as a cell of eight device pixels, lines of the fore colour on the back colour. Styles
// that Qt has no pattern for take the nearest one by their look or by their share of ink.
// The key that marks a hatch's cell among the textures.
QString hatchKey() {
    return QStringLiteral("hatch");
}

// Maps a hatch style to a Qt pattern and bakes it into a texture with both colours, since a Qt
// pattern brush has no colour for the gaps. Style 3 is firstSix[3], BDiagPattern; style 9 is
// percent[3], Dense6Pattern. A style that no branch names keeps Dense4Pattern, set at the start.
QBrush hatchBrush(std::uint32_t style, const QColor& fore, const QColor& back) {
    Qt::BrushStyle pattern = Qt::Dense4Pattern;
    static constexpr Qt::BrushStyle firstSix[] = {Qt::HorPattern,   Qt::VerPattern,
                                                  Qt::FDiagPattern, Qt::BDiagPattern,
                                                  Qt::CrossPattern, Qt::DiagCrossPattern};
    // 5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80 and 90 per cent of ink.
    static constexpr Qt::BrushStyle percent[] = {
        Qt::Dense7Pattern, Qt::Dense7Pattern, Qt::Dense6Pattern, Qt::Dense6Pattern,
        Qt::Dense5Pattern, Qt::Dense5Pattern, Qt::Dense4Pattern, Qt::Dense3Pattern,
        Qt::Dense3Pattern, Qt::Dense2Pattern, Qt::Dense2Pattern, Qt::Dense1Pattern};
    if (style < 6)
        pattern = firstSix[style];
    else if (style < 18)
        pattern = percent[style - 6];
    else if (style == 18 || style == 20 || style == 22 || style == 30)
        pattern = Qt::FDiagPattern; // downward diagonals
    else if (style == 19 || style == 21 || style == 23 || style == 31)
        pattern = Qt::BDiagPattern; // upward diagonals
    else if (style == 24 || style == 26 || style == 28 || style == 33)
        pattern = Qt::VerPattern;
    else if (style == 25 || style == 27 || style == 29 || style == 32)
        pattern = Qt::HorPattern;
    // Qt's patterns repeat every eight pixels, so a cell of this size tiles without a seam. The
    // back colour goes in first and the pattern paints over it.
    QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
    cell.fill(back);
    QPainter painter(&cell);
    painter.fillRect(cell.rect(), QBrush(fore, pattern));
    painter.end();
    // The text stays with the image inside the brush. isHatch looks for it later to tell a hatch
    // from an ordinary texture, which must scale with the drawing while a hatch must not.
    cell.setText(hatchKey(), QStringLiteral("1"));
    return QBrush(cell);
}

bool isHatch(const QBrush& b) {
    return b.style() == Qt::TexturePattern && !b.textureImage().text(hatchKey()).isEmpty();
}

// Reads the brush that starts at the given offset: 0 for a brush object, or the place behind a
// pen's optional fields. The branches read freely and the reader's state is tested once at the
// end, so a brush built from a truncated record is thrown away there.
std::optional<QBrush> readBrush(ByteReader& r, std::size_t at) {
    const std::uint32_t type = r.u32(at + 4);
    const std::size_t d = at + 8;
    std::optional<QBrush> brush;
    switch (type) {
    case 0: // solid
        brush = QBrush(argb(r.u32(d)));
        break;
    case 1: // hatched
        brush = hatchBrush(r.u32(d), argb(r.u32(d + 4)), argb(r.u32(d + 8)));
        break;
    case 3: { // path gradient: the centre colour with the mean of those around it
        const QColor centre = argb(r.u32(d + 8));
        const std::size_t count = r.u32(d + 20);
        // Without readable outer colours the centre colour alone makes a solid brush, rather than
        // the brush being lost.
        if (count == 0 || !r.fits(d + 24, count, 4)) {
            brush = QBrush(centre);
            break;
        }
        double red = 0, green = 0, blue = 0, alpha = 0;
        // The mean is taken over at most 256 colours, which bounds the work for a record with a
        // huge count. The divisor below is this number, not count.
        const std::size_t used = std::min<std::size_t>(count, 256);
        for (std::size_t i = 0; i < used; ++i) {
            const QColor c = argb(r.u32(d + 24 + 4 * i));
            red += c.red();
            green += c.green();
            blue += c.blue();
            alpha += c.alpha();
        }
        const QColor around(int(red / used), int(green / used), int(blue / used),
                            int(alpha / used));
        // Centre and surroundings weigh the same: a white centre with black around it gives the
        // grey 127. The result is a solid brush, not a gradient.
        brush = QBrush(mix(centre, around));
        break;
    }
    case 4: { // linear gradient across its rectangle, turned by its own transform
        const std::uint32_t flags = r.u32(d);
        const QRectF rect = rectFAt(r, d + 8);
        // Runs along the top edge of the rectangle, thus from left to right. Another direction
        // comes from the optional matrix below.
        QLinearGradient g(rect.topLeft(), rect.topRight());
        g.setColorAt(0, argb(r.u32(d + 24)));
        g.setColorAt(1, argb(r.u32(d + 28)));
        QBrush b(g);
        if (flags & 0x02) {
            // A matrix that is not finite or cannot be inverted is ignored, and the gradient keeps
            // its plain direction. Qt needs the inverse to find the colour of a pixel.
            const QTransform t = matrixAt(r, d + 40);
            if (finite(t) && t.isInvertible())
                b.setTransform(t);
        }
        if (finiteRect(rect))
            brush = b;
        break;
    }
    case 2: { // a texture: an image repeated, under its own transform
        const std::uint32_t flags = r.u32(d);
        // The image lies behind the optional matrix of six floats: at d + 8 without it and at d +
        // 32 with it.
        const std::size_t imageAt = d + 8 + ((flags & 0x02) ? 24 : 0);
        // imageAt must be within the view before the remaining length is computed, or the unsigned
        // subtraction would wrap.
        if (!r.ok() || imageAt > r.size())
            break;
        ByteReader imageBytes = r.sub(imageAt, r.size() - imageAt);
        const QImage image = readImage(imageBytes);
        if (image.isNull())
            break;
        QBrush b(image);
        if (flags & 0x02) {
            const QTransform t = matrixAt(r, d + 8);
            if (finite(t) && t.isInvertible())
                b.setTransform(t);
        }
        brush = b;
        break;
    }
    default:
        break;
    }
    if (!r.ok())
        return std::nullopt;
    return brush;
}

// The fields after the width are optional and lie in the order of their flag bits, so at moves
// past each one that is present, used or not. With flags 0x0022 the cap is at 20, the style at 24
// and the brush at 28. Skipping a field wrongly would shift everything behind it, the brush
// included.
std::optional<PlusPen> readPen(ByteReader& r) {
    PlusPen p;
    const std::uint32_t flags = r.u32(8);
    p.unit = r.u32(12);
    p.width = r.f32(16);
    // Negative, non-finite and enormous widths void the whole pen; records that name it then draw
    // nothing.
    if (!r.ok() || !std::isfinite(p.width) || p.width < 0 || p.width > 1e6)
        return std::nullopt;
    std::size_t at = 20;
    p.pen = QPen(Qt::black, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (flags & 0x0001)
        at += 24; // a transform of the pen's shape
    auto cap = [](std::int32_t c) {
        return c == 1 ? Qt::SquareCap : c == 2 ? Qt::RoundCap : Qt::FlatCap;
    };
    if (flags & 0x0002) {
        p.pen.setCapStyle(cap(r.i32(at)));
        at += 4;
    }
    if (flags & 0x0004)
        at += 4; // the end cap: Qt has one cap for both ends
    if (flags & 0x0008) {
        const std::uint32_t join = r.u32(at);
        p.pen.setJoinStyle(join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin : Qt::MiterJoin);
        at += 4;
    }
    if (flags & 0x0010) {
        const float limit = r.f32(at);
        // Held between 1 and 100, which bounds how far a sharp corner can stick out. A limit that
        // is not finite leaves Qt's default.
        if (std::isfinite(limit))
            p.pen.setMiterLimit(std::clamp(double(limit), 1.0, 100.0));
        at += 4;
    }
    std::int32_t style = 0;
    if (flags & 0x0020) {
        style = r.i32(at);
        at += 4;
    }
    if (flags & 0x0040)
        at += 4; // the caps of the dashes
    if (flags & 0x0080)
        at += 4; // the offset of the dashes
    QList<qreal> dashes;
    if (flags & 0x0100) {
        const std::size_t count = r.u32(at);
        if (!r.fits(at + 4, count, 4))
            return std::nullopt;
        // At most 64 lengths are kept, but the cursor below still moves by the full count, because
        // the brush follows the complete list.
        for (std::size_t i = 0; i < count && i < 64; ++i) {
            const float v = r.f32(at + 4 + 4 * i);
            // A length of zero would make an endless number of dashes on a line, so 0.05 is the
            // least. A value that is not finite becomes 1.
            dashes.append(std::isfinite(v) ? std::clamp(double(v), 0.05, 1000.0) : 1.0);
        }
        at += 4 + 4 * count;
    }
    if (flags & 0x0200)
        at += 4; // the alignment of the pen on the line
    // These fields are passed over by their counts without being used. The count itself takes the
    // 4 bytes added at the end.
    for (std::uint32_t bit : {0x0400u, 0x0800u, 0x1000u}) {
        // Compound lines count floats; custom caps count bytes.
        if (flags & bit) {
            const std::size_t count = r.u32(at);
            const std::size_t size = bit == 0x0400 ? 4 : 1;
            if (!r.fits(at + 4, count, size))
                return std::nullopt;
            at += 4 + count * size;
        }
    }
    // Indexed by the style number, with lengths in pen widths as Qt measures them. Entry 0 is a
    // placeholder: the test below starts at 1, and style 0 stays solid.
    static const QList<qreal> styles[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    if (style >= 1 && style <= 4)
        p.pen.setDashPattern(styles[style]);
    else if (style == 5 && dashes.size() >= 2 && dashes.size() % 2 == 0)
        p.pen.setDashPattern(dashes);
    // The brush is the last part of the pen and is required: a pen without a readable one is
    // rejected.
    const std::optional<QBrush> brush = readBrush(r, at);
    if (!brush)
        return std::nullopt;
    // Gradients are flattened to their mean colour; solid and texture brushes are kept as they
    // are.
    p.pen.setBrush(brush->gradient() ? QBrush(meanColour(*brush)) : *brush);
    return p;
}

// Points of a drawing record or path: 16-bit integers, floats, or relative steps of one or two
// bytes a coordinate. end is where the points stop.
QPolygonF readPoints(ByteReader& r, std::size_t at, std::size_t count, std::uint32_t flags,
                     Budget& budget, std::size_t* end = nullptr) {
    QPolygonF poly;
    // At least one byte a coordinate, or two or four: checked before any work is counted.
    const bool relative = flags & RelativePoints;
    // The relative form is tested first below, so this bit counts only when that one is clear.
    const bool small = flags & ShortPoints;
    // Bytes of a point. For relative points it is the least possible, one byte a coordinate; the
    // exact length is known only after reading them.
    const std::size_t size = relative ? 2 : small ? 4 : 8;
    if (!r.need(at, count, size) || !budget.spend(std::int64_t(count)))
        return poly;
    if (relative) {
        poly.reserve(qsizetype(count));
        QPointF last(0, 0);
        // A clear top bit means one byte with a signed 7-bit step; a set one means two bytes, high
        // first, with a signed 15-bit step. So 0x7F is 0x7F - 0x80 = -1, 0x05 is 5, and 0x81 0x00
        // is 256. The lambda moves at, so the end of the points falls out of reading them.
        auto step = [&]() {
            const std::uint8_t b = r.u8(at);
            if (b & 0x80) {
                const int v = ((b & 0x7f) << 8) | r.u8(at + 1);
                at += 2;
                return v & 0x4000 ? v - 0x8000 : v;
            }
            at += 1;
            return b & 0x40 ? int(b) - 0x80 : int(b);
        };
        for (std::size_t i = 0; i < count && r.ok(); ++i) {
            // Two statements, because step() moves the cursor and the order of evaluation within
            // one argument list is not fixed.
            const int dx = step();
            const int dy = step();
            // Steps add up from the origin, so the first one is the first point's own position.
            last += QPointF(dx, dy);
            poly.append(last);
        }
        if (end)
            *end = at;
        return r.ok() ? poly : QPolygonF();
    }
    poly.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = at + size * i;
        const QPointF q = small ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.f32(p), r.f32(p + 4));
        // One bad coordinate voids the whole list instead of leaving a gap, because callers match
        // points with types, glyphs or curve triples by position. end is not written in that case.
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()))
            return QPolygonF();
        poly.append(q);
    }
    if (end)
        *end = at + size * count;
    return poly;
}

// Rectangles are four 16-bit integers or four floats. Unlike points they stand alone, so one that
// is not finite is left out and the others are kept; the result may be shorter than count.
std::vector<QRectF> readRects(ByteReader& r, std::size_t at, std::size_t count, std::uint16_t flags,
                              Budget& budget) {
    std::vector<QRectF> rects;
    const bool small = flags & ShortPoints;
    const std::size_t size = small ? 8 : 16;
    // The room in the record is tested before the budget is charged and before memory is reserved,
    // so a false count costs neither.
    if (!r.fits(at, count, size) || !budget.spend(std::int64_t(count)))
        return rects;
    rects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = at + size * i;
        const QRectF q =
            small ? QRectF(r.i16(p), r.i16(p + 2), r.i16(p + 4), r.i16(p + 6)) : rectFAt(r, p);
        if (finiteRect(q))
            rects.push_back(q);
    }
    return rects;
}

// Reads a path that starts at the given offset: count at 4, flags at 8, points from 12, then one
// type for each point. The types start wherever readPoints stopped, since relative points have no
// fixed size. A count of zero gives an empty path, not a failure.
std::optional<QPainterPath> readPath(ByteReader& r, std::size_t at, Budget& budget) {
    const std::size_t count = r.u32(at + 4);
    const std::uint32_t flags = r.u32(at + 8);
    std::size_t typesAt = 0;
    const QPolygonF pts = readPoints(r, at + 12, count, flags, budget, &typesAt);
    // readPoints reports trouble by an empty list, so comparing the sizes is what catches it.
    if (!r.ok() || std::size_t(pts.size()) != count)
        return std::nullopt;
    std::vector<std::uint8_t> types;
    types.reserve(count);
    if (flags & RleTypes) {
        // Runs: a count (low six bits) and the type they repeat.
        for (std::size_t p = typesAt; types.size() < count && r.fits(p, 2, 1); p += 2) {
            const std::size_t run = r.u8(p) & 0x3f;
            for (std::size_t i = 0; i < run && types.size() < count; ++i)
                types.push_back(r.u8(p + 1));
        }
        if (types.size() < count)
            return std::nullopt;
    } else {
        if (!r.fits(typesAt, count, 1))
            return std::nullopt;
        for (std::size_t i = 0; i < count; ++i)
            types.push_back(r.u8(typesAt + i));
    }
    QPainterPath path;
    for (std::size_t i = 0; i < count; ++i) {
        // The low three bits are the kind: 0 starts a figure, 3 belongs to a Bézier curve, and the
        // rest are drawn as lines. The top bit closes the figure after this point.
        const int kind = types[i] & 0x07;
        // The first point starts a figure whatever its kind says, since a line or curve needs a
        // point to start from.
        if (kind == 0 || path.elementCount() == 0) {
            path.moveTo(pts[qsizetype(i)]);
        } else if (kind == 3 && i + 2 < count) {
            path.cubicTo(pts[qsizetype(i)], pts[qsizetype(i + 1)], pts[qsizetype(i + 2)]);
            // The curve used three points. After this step i stands on its end point, so the close
            // bit tested below is that of the end point and not of a control point.
            i += 2;
        } else {
            // A curve point with fewer than two points behind it lands here too and becomes a
            // line.
            path.lineTo(pts[qsizetype(i)]);
        }
        if (types[i] & 0x80)
            path.closeSubpath();
    }
    return path;
}

// A region node: a rectangle, a path, empty, everything, or two nodes combined.
std::optional<QPainterPath> readRegionNode(ByteReader& r, std::size_t& at, int depth,
                                           Budget& budget) {
    // The cursor at is shared by the whole recursion and moves past whatever a node takes, so the
    // second child starts where the first one ended. The charge is made before reading, which also
    // bounds wide trees that stay below the depth limit.
    if (depth > MaxRegionDepth || !budget.spend(4))
        return std::nullopt;
    const std::uint32_t type = r.u32(at);
    at += 4;
    if (!r.ok())
        return std::nullopt;
    QPainterPath path;
    switch (type) {
    case 0x10000000: {
        const QRectF rect = rectFAt(r, at);
        at += 16;
        if (!r.ok() || !finiteRect(rect))
            return std::nullopt;
        // A negative width or height is turned round, so the rectangle covers the same area with
        // positive sides.
        path.addRect(rect.normalized());
        return path;
    }
    case 0x10000001: {
        const std::size_t size = r.u32(at);
        ByteReader sub = r.sub(at + 4, size);
        // Moves by the size the node declares, not by what readPath used, so padding behind the
        // path does not upset the next node.
        at += 4 + size;
        std::optional<QPainterPath> p = sub.ok() ? readPath(sub, 0, budget) : std::nullopt;
        if (!p || !r.ok())
            return std::nullopt;
        return p;
    }
    case 0x10000002:
        // An empty region is a valid result, distinct from nullopt: clipping to it hides
        // everything.
        return path;
    case 0x10000003:
        // "Everything" becomes a finite square of side 2e7 round the origin, because the path
        // operations below need real outlines.
        path.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
        return path;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        // Nodes are stored with the operation first, then the left operand, then the right one.
        // The calls must keep this order because they share the cursor.
        const std::optional<QPainterPath> left = readRegionNode(r, at, depth + 1, budget);
        const std::optional<QPainterPath> right =
            left ? readRegionNode(r, at, depth + 1, budget) : std::nullopt;
        // The price grows with the elements of both operands, as the path operations below get
        // slower with them. It is paid before they run.
        if (!right || !budget.spend(16 * (left->elementCount() + right->elementCount())))
            return std::nullopt;
        switch (type) {
        case 1:
            return left->intersected(*right);
        case 2:
            return left->united(*right);
        case 3:
            // The parts that belong to exactly one operand: left without right, joined with right
            // without left.
            return left->subtracted(*right).united(right->subtracted(*left));
        case 4:
            return left->subtracted(*right);
        default:
            // Type 5 is type 4 with the operands exchanged: what is in the right one but not in
            // the left.
            return right->subtracted(*left);
        }
    }
    default:
        return std::nullopt;
    }
}

// A cardinal spline through the points as Bézier segments: each control point lies a third
// of the tension along the chord of the neighbours.
QPainterPath cardinal(const QPolygonF& p, double tension, bool closed, std::size_t first,
                      std::size_t segments) {
    QPainterPath path;
    const std::size_t n = std::size_t(p.size());
    // Fewer than two points or a start beyond the list gives an empty path, which fill and stroke
    // ignore.
    if (n < 2 || first >= n)
        return path;
    if (!std::isfinite(tension))
        tension = 0.5;
    // With a tension of 0.5, k is 1/6. For open points at x = 0, 30 and 60 the first segment has
    // its control points at 0 + 30/6 = 5 and 30 - 60/6 = 20.
    const double k = tension / 3;
    // The neighbours of the end points: a closed curve wraps round, so -1 with four points is
    // point 3; an open one repeats its end point, which makes the tangent there lean on one
    // neighbour. Adding n before the second remainder is needed because the C++ remainder of a
    // negative number is negative.
    auto at = [&](std::ptrdiff_t i) {
        if (closed)
            return p[qsizetype(((i % std::ptrdiff_t(n)) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        return p[qsizetype(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
    };
    // A closed curve has as many segments as points, the last one returning to the start; an open
    // one has at most n - 1. The parameter segments is not used when closed.
    const std::size_t last = closed ? n : std::min(n - 1, first + segments);
    path.moveTo(p[qsizetype(first)]);
    for (std::size_t i = first; i < last; ++i) {
        const auto j = std::ptrdiff_t(i);
        const QPointF c1 = at(j) + k * (at(j + 1) - at(j - 1));
        const QPointF c2 = at(j + 1) - k * (at(j + 2) - at(j));
        path.cubicTo(c1, c2, at(j + 1));
    }
    if (closed)
        path.closeSubpath();
    return path;
}

} // namespace

namespace {

// EMF+ records that this player draws or may pass over: a record outside this list (a
// serialised effect, a terminal-server record, a fill-and-stroke of GDI+ 1.1) draws what we
// cannot, and its file plays its EMF drawing instead.
bool playable(std::uint16_t type) {
    // A plain range test, so numbers inside the range without a name above pass as well; dispatch
    // ignores them in its default case.
    return type >= PlusHeader && type <= DrawDriverString;
}

// Whether the image of an object record's first part is one that readImage draws: a bitmap of a
// compressed kind or of the 24- and 32-bit pixel formats; not a metafile or a palette bitmap.
bool imageReadable(ByteReader& d, std::uint16_t flags) {
    // An object in several parts begins with the 4-byte total size, which moves the image header
    // by as much.
    const std::size_t at = (flags & 0x8000) ? 4 : 0;
    if (d.u32(at + 4) != 1)
        return false;
    // The same two tests as in readImage, made on the header alone without decoding pixels. Keep
    // them in step, or a file may be judged drawable and then miss its image.
    const bool readable = d.u32(at + 24) == 1 || pixelFormat(d.u32(at + 20));
    return d.ok() && readable;
}

} // namespace

// Walks the whole metafile without drawing to decide which of its two pictures to play. None means
// there is no EMF+ header, or there is EMF drawing to use in place of EMF+ records beyond this
// player. Only is returned even when some records are not playable, because no EMF drawing exists
// to take their place.
EmfPlusUse emfPlusUse(ByteReader r) {
    bool plus = false;
    bool dual = false;
    bool drawable = true;
    bool handedOver = false; // the EMF records after an EMF+ GetDC draw in the EMF+ picture
    int partOf = -1;         // the object whose next part is awaited
    std::size_t at = 0;
    while (at + 8 <= r.size()) {
        const std::uint32_t type = r.u32(at);
        const std::uint32_t size = r.u32(at + 4);
        // A size below 8 would not get past the record's own header and could keep the loop from
        // advancing. The comparison with r.size() - at cannot wrap, since the loop condition holds
        // at below the size.
        if (size < 8 || size > r.size() - at || type == EmrEof)
            break;
        ByteReader record = r.sub(at, size);
        ByteReader records = type == EmrComment ? plusRecordsOf(record) : ByteReader();
        if (type == EmrComment && records.ok()) {
            // An EMF+ record starts with 12 bytes: type, flags, full size and data size. A size
            // that does not fit ends this comment, but not the walk over the metafile.
            for (std::size_t p = 0; p + 12 <= records.size();) {
                const std::uint16_t t = records.u16(p);
                const std::uint16_t flags = records.u16(p + 2);
                const std::uint32_t s = records.u32(p + 4);
                if (s < 12 || s > records.size() - p)
                    break;
                plus = plus || t == PlusHeader;
                // Overwritten by each record, so it stays true only while GetDC is the latest EMF+
                // record. The next EMF+ record takes the drawing back, and EMF drawing after that
                // makes the file dual again.
                handedOver = t == PlusGetDc;
                // Once false it stays false: a single record that cannot be played decides for the
                // whole file.
                drawable = drawable && playable(t);
                if (t == ObjectRecord) {
                    // Only an object's first part starts with its header.
                    const int id = flags & 0xff;
                    // Type 5 is an image. A later part of the same object holds raw bytes from the
                    // middle of the picture, and checking those as a header would give a false
                    // answer.
                    if (((flags >> 8) & 0x7f) == 5 && id != partOf) {
                        ByteReader data = records.sub(p + 12, s - 12);
                        drawable = drawable && imageReadable(data, flags);
                    }
                    // The continued bit means that more parts of this object follow; the last part
                    // has it clear and ends the wait.
                    partOf = (flags & 0x8000) ? id : -1;
                }
                p += s;
            }
        } else if (drawsInEmf(type) && !handedOver) {
            dual = true;
        }
        at += size;
    }
    if (!plus)
        return EmfPlusUse::None;
    if (!dual)
        return EmfPlusUse::Only;
    return drawable ? EmfPlusUse::Dual : EmfPlusUse::None;
}

// Holds what must outlive a single call of play: the object table, the world and page transforms,
// the saved states and an object still being assembled. An object defined in one call can be used,
// or completed, in a later one.
class EmfPlusPlayer::Impl {
public:
    explicit Impl(GdiDevice& device)
        : dev_(device) {}

    // Plays the records in order and returns whether the last one handled was GetDC, which hands
    // the drawing over to the EMF records that follow. A malformed size or a spent budget ends the
    // loop early.
    bool play(ByteReader records) {
        bool handsOver = false;
        for (std::size_t p = 0; p + 12 <= records.size() && dev_.budget().record();) {
            const std::uint16_t type = records.u16(p);
            const std::uint16_t flags = records.u16(p + 2);
            const std::uint32_t size = records.u32(p + 4);
            const std::uint32_t dataSize = records.u32(p + 8);
            if (size < 12 || size > records.size() - p)
                break;
            // The data size may be less than the record leaves, because of padding. When it claims
            // more, it is cut to the 12-byte header's remainder, so a record cannot read into the
            // next one.
            ByteReader data = records.sub(p + 12, std::min<std::size_t>(dataSize, size - 12));
            dispatch(type, flags, data);
            handsOver = type == PlusGetDc;
            p += size;
        }
        return handsOver;
    }

private:
    // Device pixels to one world unit before the world transform: at 96 dpi with a scale of 2 and
    // unit 4 it is 192. It cannot be zero, because SetPageTransform and the header accept only
    // positive scales and resolutions.
    double pagePixels() const { return pageScale_ * pixelsPer(pageUnit_, dpi_); }
    // World units to one unit of a pen or font: world units are themselves, the others are
    // lengths on the device, which the page transform scales.
    double unitScale(std::uint32_t unit) const {
        // With millimetres on the page at 96 dpi, one world unit is 3.78 pixels, so a pen of one
        // inch is 96 / 3.78 = 25.4 world units. Drawing then scales it back to 96 pixels.
        return unit == 0 ? 1.0 : pixelsPer(unit, dpi_) / pagePixels();
    }

    // Null when the index is outside the table, the slot is empty or it holds another kind of
    // object. Callers treat the three alike and skip the drawing.
    template <typename T> const T* object(std::size_t index) const {
        return index < TableSize ? std::get_if<T>(&objects_[index]) : nullptr;
    }

    // The same field is a colour or a table index, depending on the flag. The index may be any
    // 32-bit value here; object() checks it.
    std::optional<QBrush> brushOf(std::uint16_t flags, std::uint32_t value) const {
        if (flags & ColourGiven)
            return QBrush(argb(value));
        if (const QBrush* b = object<QBrush>(value))
            return *b;
        return std::nullopt;
    }

    // Runs f with logical units as world units: our world and page transforms onto the
    // reference device's pixels. The EMF records' window, viewport and world take no part, as
    // they do not in GDI+; they come back afterwards for the EMF records that follow.
    template <typename F> void inWorld(F&& f) {
        // Inside f, dev_.toDevice() reflects the EMF+ transforms, so code that needs them must run
        // there and not before or after the call.
        const Mapping keep = dev_.mapping();
        Mapping plain;
        const double s = pagePixels();
        // Qt multiplies from left to right: a point goes through the world transform first and
        // then through the page scale.
        plain.world = world_ * QTransform::fromScale(s, s);
        dev_.setMapping(plain);
        f();
        dev_.setMapping(keep);
    }

    void fill(const QPainterPath& path, const std::optional<QBrush>& brush) {
        if (!brush || path.isEmpty())
            return;
        inWorld([&] {
            // Hatch cells are device pixels at any transform.
            QBrush b = *brush;
            const QTransform& t = dev_.toDevice();
            // The square root of the determinant is the mean scale of the transform. At a scale of
            // 4 the cell is shrunk to a quarter, so its eight pixels cover 2 world units and come
            // out as eight device pixels again. Ordinary textures skip this and grow with the
            // drawing.
            const double s = std::sqrt(std::abs(t.determinant()));
            if (isHatch(b) && s > 0 && std::isfinite(s))
                b.setTransform(QTransform::fromScale(1 / s, 1 / s));
            dev_.drawLogical(path.controlPointRect(), path.elementCount(),
                             [&](QPainter& p) { p.fillPath(path, b); });
        });
    }

    void stroke(const QPainterPath& path, std::size_t penIndex) {
        const PlusPen* pen = object<PlusPen>(penIndex);
        if (!pen || path.isEmpty())
            return;
        QPen qpen = pen->pen;
        // Worked out at each use, since the page transform may have changed after the pen was
        // defined. A width that is not finite or reaches 1e7 becomes 0, which Qt draws as a line
        // one pixel wide at any scale.
        const double width = pen->width * unitScale(pen->unit);
        qpen.setWidthF(std::isfinite(width) && width < 1e7 ? width : 0);
        // A stroke reaches half its width to either side of the path, so the bounds given to the
        // device grow by that much.
        const double half = qpen.widthF() / 2;
        inWorld([&] {
            dev_.drawLogical(path.controlPointRect().adjusted(-half, -half, half, half),
                             path.elementCount(), [&](QPainter& p) { p.strokePath(path, qpen); });
        });
    }

    void setClip(const QPainterPath& path, std::uint16_t flags) {
        static constexpr int modes[] = {gdi::RgnCopy, gdi::RgnAnd, gdi::RgnOr, gdi::RgnXor,
                                        gdi::RgnDiff};
        // Bits 8 to 11 pick the way to combine: 0 replaces the clip, 1 intersects, 2 unites, 3 is
        // exclusive or, 4 excludes. Other values leave the clip as it is.
        const unsigned combine = (flags >> 8) & 0x0f;
        if (combine >= std::size(modes))
            return;
        inWorld([&] {
            // The path is mapped to device pixels while our mapping is set, so a later change of
            // the transforms does not move the clip.
            const Region region{dev_.toDevice().map(path)};
            dev_.selectClipRegion(&region, modes[combine]);
        });
    }

    // States carry the number the file gave them, and restore finds them by it. Containers use the
    // same stack. At the limit a save is dropped, and its restore finds nothing unless an older
    // state has the same number.
    void save(std::uint32_t id) {
        if (saved_.size() >= MaxSaved)
            return;
        saved_.push_back({id, world_, pageUnit_, pageScale_, dev_.dc().hasClip, dev_.dc().clip});
    }

    void restore(std::uint32_t id) {
        // Searched from the newest, so a number used twice means the latest save. An unknown
        // number changes nothing.
        auto it = std::find_if(saved_.rbegin(), saved_.rend(),
                               [&](const Saved& s) { return s.id == id; });
        if (it == saved_.rend())
            return;
        // A copy, because the erase below destroys the element that it points to.
        const Saved s = *it;
        // Removes the state found and those saved after it: with 1, 2 and 3 saved, restoring 2
        // leaves 1. The base() of a reverse iterator is one past its element, and std::next
        // corrects for that.
        saved_.erase(std::next(it).base(), saved_.end());
        world_ = s.world;
        pageUnit_ = s.pageUnit;
        pageScale_ = s.pageScale;
        if (s.hasClip) {
            // The saved clip is already in device coordinates, so it goes back without a mapping.
            const Region region{s.clip};
            dev_.selectClipRegion(&region, gdi::RgnCopy);
        } else {
            dev_.selectClipRegion(nullptr, gdi::RgnCopy);
        }
    }

    void transform(const QTransform& m, std::uint16_t flags) {
        if (!finite(m))
            return;
        // The left factor acts first. Under a world scale of 2, a translation by 10 put in front
        // moves the drawing by 20 units, while one applied after moves it by 10.
        world_ = (flags & Closed) ? world_ * m : m * world_;
    }

    // d starts behind the 12-byte header. The low byte of flags is mostly a table index or a unit,
    // and the high bits are options whose meaning depends on the type.
    void dispatch(std::uint16_t type, std::uint16_t flags, ByteReader& d) {
        switch (type) {
        case PlusHeader: {
            const double dpi = d.u32(8);
            // A resolution outside 10 to 10000 is ignored and the previous value stays, 96 at the
            // start. It scales all lengths given in points, inches or millimetres.
            if (d.ok() && dpi >= 10 && dpi <= 10000)
                dpi_ = dpi;
            break;
        }
        case ObjectRecord:
            objectRecord(flags, d);
            break;
        case FillRects: {
            const std::optional<QBrush> brush = brushOf(flags, d.u32(0));
            QPainterPath path;
            for (const QRectF& q : readRects(d, 8, d.u32(4), flags, dev_.budget()))
                path.addRect(q);
            fill(path, brush);
            break;
        }
        case DrawRects: {
            QPainterPath path;
            for (const QRectF& q : readRects(d, 4, d.u32(0), flags, dev_.budget()))
                path.addRect(q);
            stroke(path, flags & 0xff);
            break;
        }
        case FillPolygon: {
            const std::optional<QBrush> brush = brushOf(flags, d.u32(0));
            QPainterPath path;
            path.addPolygon(readPoints(d, 8, d.u32(4), flags, dev_.budget()));
            path.closeSubpath();
            fill(path, brush);
            break;
        }
        case DrawLines: {
            const QPolygonF pts = readPoints(d, 4, d.u32(0), flags, dev_.budget());
            QPainterPath path;
            path.addPolygon(pts);
            if (flags & Closed)
                path.closeSubpath();
            stroke(path, flags & 0xff);
            break;
        }
        case FillEllipse:
        case DrawEllipse: {
            const bool filling = type == FillEllipse;
            // The filled form has its 4-byte brush field in front of the rectangle; the outlined
            // one keeps its pen index in the flags and starts with the rectangle.
            const QRectF box = shapeRect(d, filling ? 4 : 0, flags);
            if (!d.ok())
                break;
            QPainterPath path;
            path.addEllipse(box);
            if (filling)
                fill(path, brushOf(flags, d.u32(0)));
            else
                stroke(path, flags & 0xff);
            break;
        }
        case FillPie:
        case DrawPie:
        case DrawArc: {
            const std::size_t at = type == FillPie ? 4 : 0;
            const double start = d.f32(at), sweep = d.f32(at + 4);
            const QRectF box = shapeRect(d, at + 8, flags);
            if (!d.ok() || !std::isfinite(start) || !std::isfinite(sweep))
                break;
            // Angles run clockwise on the page; Qt's run counter-clockwise.
            QPainterPath path;
            // An arc starts on the ellipse itself. A pie starts in the centre, so arcTo adds the
            // first radius and closeSubpath the second.
            if (type == DrawArc) {
                path.arcMoveTo(box, -start);
            } else {
                path.moveTo(box.center());
            }
            // A start of 0 and a sweep of 90 become 0 and -90: from the right side clockwise to
            // the bottom. The sweep is held to one full turn either way.
            path.arcTo(box, -start, -std::clamp(sweep, -360.0, 360.0));
            if (type != DrawArc)
                path.closeSubpath();
            if (type == FillPie)
                fill(path, brushOf(flags, d.u32(0)));
            else
                stroke(path, flags & 0xff);
            break;
        }
        case FillRegion:
            if (const PlusRegion* region = object<PlusRegion>(flags & 0xff))
                fill(region->path, brushOf(flags, d.u32(0)));
            break;
        case FillPath:
            if (const QPainterPath* path = object<QPainterPath>(flags & 0xff))
                fill(*path, brushOf(flags, d.u32(0)));
            break;
        case DrawPath:
            // The flags already name the path, so the pen's index comes from the data, unlike in
            // the other outline records.
            if (const QPainterPath* path = object<QPainterPath>(flags & 0xff))
                stroke(*path, d.u32(0));
            break;
        case DrawBeziers: {
            const QPolygonF pts = readPoints(d, 4, d.u32(0), flags, dev_.budget());
            if (pts.isEmpty())
                break;
            QPainterPath path(pts[0]);
            // After the start point each curve takes three more, so 7 points make 2 curves. Points
            // left over at the end are not drawn.
            for (qsizetype i = 1; i + 2 < pts.size(); i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            stroke(path, flags & 0xff);
            break;
        }
        case DrawCurve: {
            const double tension = d.f32(0);
            const std::size_t first = d.u32(4), segments = d.u32(8);
            const QPolygonF pts = readPoints(d, 16, d.u32(12), flags, dev_.budget());
            stroke(cardinal(pts, tension, false, first, segments), flags & 0xff);
            break;
        }
        case DrawClosedCurve: {
            const double tension = d.f32(0);
            const QPolygonF pts = readPoints(d, 8, d.u32(4), flags, dev_.budget());
            stroke(cardinal(pts, tension, true, 0, 0), flags & 0xff);
            break;
        }
        case FillClosedCurve: {
            const std::optional<QBrush> brush = brushOf(flags, d.u32(0));
            const double tension = d.f32(4);
            const QPolygonF pts = readPoints(d, 12, d.u32(8), flags, dev_.budget());
            QPainterPath path = cardinal(pts, tension, true, 0, 0);
            path.setFillRule(flags & Winding ? Qt::WindingFill : Qt::OddEvenFill);
            fill(path, brush);
            break;
        }
        case DrawImage:
        case DrawImagePoints:
            image(type, flags, d);
            break;
        case DrawString:
            drawString(flags, d);
            break;
        case DrawDriverString:
            drawDriverString(flags, d);
            break;
        case Save:
        // A container without parameters is just a saved state: no new transform is set.
        case BeginContainerNoParams:
            save(d.u32(0));
            break;
        case Restore:
        case EndContainer:
            restore(d.u32(0));
            break;
        case BeginContainer: {
            const QRectF dest = rectFAt(d, 0), src = rectFAt(d, 16);
            const std::uint32_t id = d.u32(32);
            if (!d.ok())
                break;
            // The state is saved before the transform changes, so that ending the container brings
            // back the world outside it.
            save(id);
            // The container maps its source rectangle onto its destination, which is in the
            // unit the record gives.
            const double u = unitScale(flags & 0xff);
            // Moves the source corner to the origin, scales, then moves to the destination. With
            // source (0, 0, 100, 100), destination (10, 20, 50, 50) and u = 1, the point (100,
            // 100) becomes (60, 70). The zero flags put the map in front of the current world. An
            // empty source would divide by zero, so the map is left out, but the state is still
            // saved.
            if (finiteRect(dest) && finiteRect(src) && src.width() != 0 && src.height() != 0)
                transform(QTransform::fromTranslate(-src.x(), -src.y()) *
                              QTransform::fromScale(dest.width() * u / src.width(),
                                                    dest.height() * u / src.height()) *
                              QTransform::fromTranslate(dest.x() * u, dest.y() * u),
                          0);
            break;
        }
        case SetWorldTransform: {
            const QTransform m = matrixAt(d, 0);
            if (d.ok() && finite(m))
                world_ = m;
            break;
        }
        case ResetWorldTransform:
            world_ = QTransform();
            break;
        case MultiplyWorldTransform: {
            const QTransform m = matrixAt(d, 0);
            if (d.ok())
                transform(m, flags);
            break;
        }
        case TranslateWorldTransform:
        case ScaleWorldTransform: {
            const double x = d.f32(0), y = d.f32(4);
            if (d.ok())
                transform(type == TranslateWorldTransform ? QTransform::fromTranslate(x, y)
                                                          : QTransform::fromScale(x, y),
                          flags);
            break;
        }
        case RotateWorldTransform: {
            const double angle = d.f32(0);
            if (d.ok() && std::isfinite(angle))
                transform(QTransform().rotate(angle), flags);
            break;
        }
        case SetPageTransform: {
            const double scale = d.f32(0);
            // The lower bound keeps pagePixels() above zero, by which unitScale divides. A refused
            // scale leaves both the unit and the scale unchanged.
            if (d.ok() && std::isfinite(scale) && scale > 1e-6 && scale < 1e6) {
                pageUnit_ = flags & 0xff;
                pageScale_ = scale;
            }
            break;
        }
        case ResetClip:
            dev_.selectClipRegion(nullptr, gdi::RgnCopy);
            break;
        case SetClipRect: {
            const QRectF rect = rectFAt(d, 0);
            if (!d.ok() || !finiteRect(rect))
                break;
            QPainterPath path;
            path.addRect(rect.normalized());
            setClip(path, flags);
            break;
        }
        case SetClipPath:
            if (const QPainterPath* path = object<QPainterPath>(flags & 0xff))
                setClip(*path, flags);
            break;
        case SetClipRegion:
            if (const PlusRegion* region = object<PlusRegion>(flags & 0xff))
                setClip(region->path, flags);
            break;
        case OffsetClip: {
            const double dx = d.f32(0), dy = d.f32(4);
            // The offset is in world units, so it has to be applied while our mapping is set.
            if (d.ok() && std::isfinite(dx) && std::isfinite(dy))
                inWorld([&] { dev_.offsetClip(QPointF(dx, dy)); });
            break;
        }
        default: // the rest change nothing that we draw
            break;
        }
    }

    QRectF shapeRect(ByteReader& d, std::size_t at, std::uint16_t flags) {
        if (flags & ShortPoints)
            return QRectF(d.i16(at), d.i16(at + 2), d.i16(at + 4), d.i16(at + 6));
        const QRectF r = rectFAt(d, at);
        // Values that are not finite are turned into a read failure, so callers need a single test
        // of ok() for both problems.
        if (!finiteRect(r))
            d.fail();
        return r;
    }

    // Objects may come in parts: each but the last says the whole size and is continued.
    void objectRecord(std::uint16_t flags, ByteReader& d) {
        const std::size_t id = flags & 0xff;
        const int type = (flags >> 8) & 0x7f;
        const bool continued = flags & 0x8000;
        if (id >= TableSize)
            return;
        // The last part has no continued flag, so it is recognised by having the id and type of
        // the object being assembled.
        const bool pending = pendingId_ == id && pendingType_ == type;
        if (continued || pending) {
            // Continued parts start with the 4-byte total size, which is not object data; the last
            // part has no such field.
            const std::size_t from = continued ? 4 : 0;
            const std::size_t total = continued ? d.u32(0) : pendingTotal_;
            if (!d.ok() || d.size() < from || total > MaxObjectBytes) {
                // TableSize matches no valid id, so this abandons the object. The bytes left in
                // pending_ are cleared when the next one starts.
                pendingId_ = TableSize;
                return;
            }
            // The first part of another object drops an unfinished one; one object at a time is
            // assembled.
            if (!pending) {
                pending_.clear();
                pendingId_ = id;
                pendingType_ = type;
                pendingTotal_ = total;
            }
            // Bytes beyond the announced total are cut: with a total of 100 and two parts of 60,
            // the second adds 40. std::min keeps the subtraction from wrapping.
            const std::size_t room =
                pendingTotal_ - std::min<std::size_t>(pendingTotal_, std::size_t(pending_.size()));
            pending_.append(reinterpret_cast<const char*>(d.data()) + from,
                            qsizetype(std::min(room, d.size() - from)));
            // The object is made when the total is reached, even if this part says that more
            // follows, or at a part without the flag, even if bytes are missing.
            if (continued && std::size_t(pending_.size()) < pendingTotal_)
                return;
            // The reader below points into these bytes, so they are held in a local while pending_
            // is cleared for the next object.
            const QByteArray whole = pending_;
            pending_.clear();
            pendingId_ = TableSize;
            ByteReader r(reinterpret_cast<const unsigned char*>(whole.constData()),
                         std::size_t(whole.size()));
            makeObject(id, type, r);
            return;
        }
        makeObject(id, type, d);
    }

    void makeObject(std::size_t id, int type, ByteReader& r) {
        // Starts out empty and is stored at the end in any case. An object that cannot be read
        // thus empties its slot, and later records do not draw with whatever was there before.
        PlusObject made;
        switch (type) {
        case 1:
            if (std::optional<QBrush> b = readBrush(r, 0))
                made = *b;
            break;
        case 2:
            if (std::optional<PlusPen> p = readPen(r))
                made = *p;
            break;
        case 3:
            if (std::optional<QPainterPath> p = readPath(r, 0, dev_.budget()))
                made = *p;
            break;
        case 4: {
            // The root node starts behind two 32-bit words. readRegionNode takes at by reference,
            // so it must be a variable.
            std::size_t at = 8;
            if (std::optional<QPainterPath> p = readRegionNode(r, at, 0, dev_.budget()))
                made = PlusRegion{*p};
            break;
        }
        case 5:
            // Charged by the size of the data before decoding, so an image that the budget refuses
            // is not decoded.
            if (dev_.budget().spend(std::int64_t(r.size() / 4))) {
                QImage image = readImage(r);
                if (!image.isNull())
                    made = image;
            }
            break;
        case 6: {
            PlusFont f;
            f.em = r.f32(4);
            f.unit = r.u32(8);
            f.style = r.i32(12);
            // At most 64 characters of the family name are read; a longer name is cut, not
            // refused.
            const std::size_t length = std::min<std::size_t>(r.u32(20), 64);
            if (!r.ok() || !r.fits(24, length, 2) || !std::isfinite(f.em) || f.em <= 0)
                break;
            for (std::size_t i = 0; i < length; ++i)
                f.family.append(QChar(char16_t(r.u16(24 + 2 * i))));
            made = f;
            break;
        }
        case 7: {
            PlusFormat f;
            f.flags = r.u32(4);
            f.align = r.u32(12);
            f.lineAlign = r.u32(16);
            if (r.ok())
                made = f;
            break;
        }
        default:
            break;
        }
        objects_[id] = std::move(made);
    }

    // The font at the em size of the world: a whole pixel size, scaled by k world units to a
    // pixel of it.
    struct Scaled {
        // A font of whole pixels and the factor that brings it to the right size, to be applied to
        // the painter before drawing with it.
        QFont font;
        double k = 0;
    };
    std::optional<Scaled> scaledFont(const PlusFont& f, const QTransform& toTarget) const {
        // An em of 12 world units at a scale of 2 needs 24 pixels, so base is 24 and k is 12 / 24
        // = 0.5; the painter's 2 times 0.5 draws the font at its own size. An em of 2.5 would need
        // 5 pixels: base stays at 16, k is 0.156, and the glyphs are shrunk to 5.
        const double em = f.em * unitScale(f.unit);
        const double scale = std::sqrt(std::abs(toTarget.determinant()));
        const double pixels = em * scale;
        if (!std::isfinite(pixels) || pixels <= 0.05 || pixels > 100000)
            return std::nullopt;
        // Text squeezed below half a pixel along either axis cannot be seen, and the glyph
        // rasteriser fails on it (Qt then reads a glyph image that is not there).
        const double across = em * std::hypot(toTarget.m11(), toTarget.m12());
        const double down = em * std::hypot(toTarget.m21(), toTarget.m22());
        // Written as a negated comparison so that NaN is refused too.
        if (!(std::min(across, down) >= 0.5))
            return std::nullopt;
        const int base = std::clamp(int(std::lround(pixels)), 16, 2048);
        Scaled s;
        s.font = fontForFace(f.family);
        s.font.setPixelSize(base);
        s.font.setBold(f.style & 1);
        s.font.setItalic(f.style & 2);
        s.font.setUnderline(f.style & 4);
        s.font.setStrikeOut(f.style & 8);
        // Hinting would fit the glyphs to the grid of the base size, while k may draw them at
        // another.
        s.font.setHintingPreference(QFont::PreferNoHinting);
        s.k = em / base;
        return s;
    }

    void drawString(std::uint16_t flags, ByteReader& d) {
        const std::optional<QBrush> brush = brushOf(flags, d.u32(0));
        const PlusFont* font = object<PlusFont>(flags & 0xff);
        // A missing format object is no error; the defaults of PlusFormat are used further down.
        const PlusFormat* format = object<PlusFormat>(d.u32(4));
        const std::size_t length = d.u32(8);
        const QRectF layout = rectFAt(d, 12);
        // Longer text cannot be read in a picture, and laying it out would take long.
        if (!brush || !font || !d.ok() || !finiteRect(layout) || !d.fits(28, length, 2) ||
            length > MaxStringLength)
            return;
        QString text;
        text.reserve(qsizetype(std::min<std::size_t>(length, 1u << 20)));
        for (std::size_t i = 0; i < length; ++i)
            text.append(QChar(char16_t(d.u16(28 + 2 * i))));
        // Symbol and Wingdings codes as the characters they stand for, as in EMF text.
        text = mapSymbolText(text, symbolFontOf(font->family));
        const PlusFormat f = format ? *format : PlusFormat{};
        inWorld([&] {
            dev_.drawLogical(layout, 64 * std::int64_t(length + 1), [&](QPainter& p) {
                // The font is chosen inside the callback because its size depends on the transform
                // of the painter that is really drawn on, known only there.
                const std::optional<Scaled> s = scaledFont(*font, p.transform());
                if (!s)
                    return;
                // From here on a painter unit is one font pixel, so coordinates in world units are
                // divided by k.
                p.scale(s->k, s->k);
                // An empty layout rectangle is a point the text hangs from, as aligned.
                constexpr double Far = 1e6;
                QRectF box(layout.x() / s->k, layout.y() / s->k, layout.width() / s->k,
                           layout.height() / s->k);
                const bool point = layout.width() <= 0 || layout.height() <= 0;
                // An empty side is replaced by one of length 1e6, placed so that the alignment
                // meets the given point: right-aligned text gets a box from x - 1e6 to x and thus
                // ends at x. Width and height are treated separately.
                if (layout.width() <= 0)
                    box = QRectF(box.x() - (f.align == 1   ? Far / 2
                                            : f.align == 2 ? Far
                                                           : 0),
                                 box.y(), Far, box.height());
                if (layout.height() <= 0)
                    box = QRectF(box.x(),
                                 box.y() - (f.lineAlign == 1   ? Far / 2
                                            : f.lineAlign == 2 ? Far
                                                               : 0),
                                 box.width(), Far);
                int align = f.align == 1   ? Qt::AlignHCenter
                            : f.align == 2 ? Qt::AlignRight
                                           : Qt::AlignLeft;
                align |= f.lineAlign == 1   ? Qt::AlignVCenter
                         : f.lineAlign == 2 ? Qt::AlignBottom
                                            : Qt::AlignTop;
                // Wrapping needs a real box on both sides, and the format's flag 0x1000 turns it
                // off.
                if (!point && !(f.flags & 0x1000))
                    align |= Qt::TextWordWrap;
                p.setFont(s->font);
                p.setPen(QPen(meanColour(*brush)));
                // Above a certain size the text is filled as outlines instead of being drawn from
                // glyph images. outlinesInBox repeats the layout of drawText, so both branches
                // place the text alike.
                if (tooBigForGlyphImages(p.transform(), s->font.pixelSize()))
                    p.fillPath(outlinesInBox(s->font, box, align, text), meanColour(*brush));
                else
                    p.drawText(box, align, text);
            });
        });
    }

    // Glyph indices of the font, at their positions in world units (k of them to a pixel of the
    // font), or from the first position on by the glyphs' advances. An index beyond the font's
    // glyphs draws nothing.
    static void drawIndices(QPainter& p, const QFont& font, const QString& indices,
                            const QPolygonF& pos, double k, bool realized) {
        const QRawFont raw = QRawFont::fromFont(font);
        // An invalid raw font counts as having no glyphs, so each index is skipped.
        const std::uint32_t total = raw.isValid() ? glyphCount(raw) : 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QPointF pen = pos.value(0) / k;
        for (qsizetype i = 0; i < indices.size(); ++i) {
            const quint32 g = indices[i].unicode();
            // A skipped index does not move the pen, so in the realized case the next glyph takes
            // its place.
            if (g >= total)
                continue;
            const QPointF at = realized ? pen : pos.value(i) / k;
            glyphs.append(g);
            positions.append(at);
            // Advances are already in pixels of the font and are added without dividing by k,
            // unlike the positions.
            if (realized)
                pen = at + raw.advancesForGlyphIndexes(QList<quint32>{g}).value(0);
        }
        // Underline and strike-out are passed along because a QRawFont does not carry them.
        drawGlyphs(p, raw, glyphs, positions, font.underline(), font.strikeOut());
    }

    void drawDriverString(std::uint16_t flags, ByteReader& d) {
        const std::optional<QBrush> brush = brushOf(flags, d.u32(0));
        const PlusFont* font = object<PlusFont>(flags & 0xff);
        const std::uint32_t options = d.u32(4);
        const bool hasMatrix = d.u32(8) != 0;
        const std::size_t count = d.u32(12);
        // Without the character-map lookup the codes are glyph indices of the matched font.
        const bool glyphIndices = !(options & 0x1);
        // Ten bytes a character: a 2-byte code and an 8-byte position. The codes lie together from
        // byte 16, the positions follow, and the optional matrix comes last.
        if (!brush || !font || !d.ok() || !d.fits(16, count, 10))
            return;
        const std::size_t posAt = 16 + 2 * count;
        // Flags of 0 ask for floats whatever the record's own flags say, and this agrees with the
        // 8 bytes counted above.
        const QPolygonF pos = readPoints(d, posAt, count, 0, dev_.budget());
        const QTransform matrix = hasMatrix ? matrixAt(d, posAt + 8 * count) : QTransform();
        // readPoints returns an empty list on failure, so the size test catches that. A count of
        // zero has to be refused as well, since pos[0] is read below.
        if (std::size_t(pos.size()) != count || count == 0 || count > MaxStringLength || !d.ok() ||
            !finite(matrix))
            return;
        QString text;
        for (std::size_t i = 0; i < count; ++i)
            text.append(QChar(char16_t(d.u16(16 + 2 * i))));
        // Symbol and Wingdings codes as the characters they stand for, one string a position:
        // a pictograph beyond the basic plane takes two units.
        const SymbolFont symbols = glyphIndices ? SymbolFont::None : symbolFontOf(font->family);
        QStringList shown;
        for (const QChar c : text)
            shown.append(mapSymbolText(QString(c), symbols));
        const bool realized = options & 0x4; // the first position only; the font advances
        inWorld([&] {
            dev_.drawLogical(pos.boundingRect().adjusted(-font->em, -font->em, font->em, font->em),
                             64 * std::int64_t(count + 1), [&](QPainter& p) {
                                 // The record's matrix acts before the world transform. It is set
                                 // before scaledFont is called, so that the font size takes its
                                 // scaling into account.
                                 p.setTransform(matrix, true);
                                 const std::optional<Scaled> s = scaledFont(*font, p.transform());
                                 if (!s)
                                     return;
                                 p.scale(s->k, s->k);
                                 p.setFont(s->font);
                                 p.setPen(QPen(meanColour(*brush)));
                                 if (glyphIndices) {
                                     drawIndices(p, s->font, text, pos, s->k, realized);
                                     return;
                                 }
                                 const bool outline =
                                     tooBigForGlyphImages(p.transform(), s->font.pixelSize());
                                 QPainterPath outlines;
                                 // Large text is collected into a single path and filled once
                                 // after the loop; otherwise each piece is drawn at once.
                                 auto draw = [&](QPointF at, const QString& t) {
                                     if (outline)
                                         outlines.addText(at, s->font, t);
                                     else
                                         p.drawText(at, t);
                                 };
                                 // With one position given, the pieces are joined and the font's
                                 // own advances place them. Otherwise piece i stands at position
                                 // i.
                                 if (realized)
                                     draw(pos[0] / s->k, shown.join(QString()));
                                 else
                                     for (qsizetype i = 0; i < shown.size(); ++i)
                                         draw(pos[i] / s->k, shown[i]);
                                 if (outline)
                                     p.fillPath(outlines, meanColour(*brush));
                             });
        });
    }

    void image(std::uint16_t type, std::uint16_t flags, ByteReader& d) {
        const QImage* img = object<QImage>(flags & 0xff);
        const QRectF src = rectFAt(d, 8);
        // An empty source is refused because its width and height are divisors below.
        if (!img || !d.ok() || !finiteRect(src) || src.width() <= 0 || src.height() <= 0)
            return;
        QPointF p0, p1, p2;
        // Both records come down to three corners: top left, top right and bottom left. The plain
        // rectangle is then a special case of the parallelogram.
        if (type == DrawImage) {
            const QRectF dest = shapeRect(d, 24, flags);
            p0 = dest.topLeft();
            p1 = dest.topRight();
            p2 = dest.bottomLeft();
        } else {
            if (d.u32(24) != 3)
                return;
            const QPolygonF pts = readPoints(d, 28, 3, flags, dev_.budget());
            if (pts.size() != 3)
                return;
            p0 = pts[0];
            p1 = pts[1];
            p2 = pts[2];
        }
        if (!d.ok())
            return;
        // The source rectangle onto the parallelogram of the three points.
        const double m11 = (p1.x() - p0.x()) / src.width(), m12 = (p1.y() - p0.y()) / src.width();
        const double m21 = (p2.x() - p0.x()) / src.height(), m22 = (p2.y() - p0.y()) / src.height();
        const QTransform t(m11, m12, m21, m22, p0.x() - m11 * src.x() - m21 * src.y(),
                           p0.y() - m12 * src.x() - m22 * src.y());
        // Three points on one line give a flat image with no inverse, and nothing is drawn.
        if (!finite(t) || !t.isInvertible())
            return;
        // The fourth corner completes the parallelogram. The order of the points does not matter,
        // since only their bounding rectangle is used.
        const QPolygonF corners({p0, p1, p2, p1 + p2 - p0});
        inWorld([&] {
            dev_.drawLogical(corners.boundingRect(),
                             std::int64_t(img->width()) * img->height() / 16, [&](QPainter& p) {
                                 p.setTransform(t, true);
                                 p.setRenderHint(QPainter::SmoothPixmapTransform);
                                 // The painter now works in source coordinates, so the target
                                 // rectangle is the source rectangle itself and the transform does
                                 // the placing.
                                 p.drawImage(src, *img, src);
                             });
        });
    }

    // What a save keeps. The order of the members matters, because save() fills them by position.
    // Objects in the table are not part of it, so restoring does not undo a definition.
    struct Saved {
        std::uint32_t id;
        QTransform world;
        std::uint32_t pageUnit;
        double pageScale;
        bool hasClip;
        QPainterPath clip;
    };

    GdiDevice& dev_;
    // Indexed by the id in an object record; a new definition replaces the old one, whatever its
    // kind.
    std::array<PlusObject, TableSize> objects_;
    std::vector<Saved> saved_;
    QTransform world_;
    // Unit 2 falls into the default of pixelsPer, so until a page transform arrives one world unit
    // is one pixel.
    std::uint32_t pageUnit_ = 2;
    double pageScale_ = 1;
    double dpi_ = 96;
    QByteArray pending_;
    // Set to TableSize when no object is being assembled; the type, the total and the bytes have
    // meaning only otherwise.
    std::size_t pendingId_ = TableSize;
    int pendingType_ = 0;
    std::size_t pendingTotal_ = 0;
};

EmfPlusPlayer::EmfPlusPlayer(GdiDevice& device)
    : impl_(std::make_unique<Impl>(device)) {}

// Defined here, where Impl is complete, because the unique_ptr has to be able to delete it.
EmfPlusPlayer::~EmfPlusPlayer() = default;

bool EmfPlusPlayer::play(ByteReader records) {
    return impl_->play(records);
}

} // namespace platform::metafile
