#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <variant>

namespace platform::metafile {

// The values that records carry, as both metafile kinds share them.
namespace gdi {
enum MapMode {
    MmText = 1,
    MmLoMetric,
    MmHiMetric,
    MmLoEnglish,
    MmHiEnglish,
    MmTwips,
    MmIsotropic,
    MmAnisotropic
};
enum BkMode { Transparent = 1, Opaque = 2 };
enum FillMode { Alternate = 1, Winding = 2 };
enum PenStyle : std::uint32_t {
    PsSolid = 0,
    PsDash,
    PsDot,
    PsDashDot,
    PsDashDotDot,
    PsNull,
    PsInsideFrame,
    PsUserStyle,
    PsAlternate,
    PsStyleMask = 0x0f,
    PsEndCapMask = 0x0f00,
    PsEndCapSquare = 0x100,
    PsEndCapFlat = 0x200,
    PsJoinMask = 0xf000,
    PsJoinBevel = 0x1000,
    PsJoinMiter = 0x2000,
    PsGeometric = 0x10000,
};
enum BrushStyle : std::uint32_t {
    BsSolid = 0,
    BsNull = 1,
    BsHatched = 2,
    BsPattern = 3,
    BsDibPattern = 5,
    BsDibPatternPt = 6
};
enum TextAlign : std::uint32_t {
    TaUpdateCp = 1,
    TaRight = 2,
    TaCenter = 6,
    TaHorizontalMask = 6,
    TaBottom = 8,
    TaBaseline = 24,
    TaVerticalMask = 24,
};
enum TextOut : std::uint32_t {
    EtoOpaque = 2,
    EtoClipped = 4,
    EtoGlyphIndex = 0x10,
    EtoPdy = 0x2000
};
enum Rop2 {
    R2Black = 1,
    R2NotCopyPen = 4,
    R2Not = 6,
    R2XorPen = 7,
    R2MaskPen = 9,
    R2NotXorPen = 10,
    R2Nop = 11,
    R2CopyPen = 13,
    R2MergePen = 15,
    R2White = 16
};
enum RegionMode { RgnAnd = 1, RgnOr = 2, RgnXor = 3, RgnDiff = 4, RgnCopy = 5 };
enum ArcDirection { CounterClockwise = 1, Clockwise = 2 };
} // namespace gdi

struct LogPen {
    std::uint32_t style = gdi::PsSolid;
    double width = 0; ///< logical units; 0 draws one device pixel wide
    QRgb color = qRgb(0, 0, 0);
    QList<double> dashes; ///< user style entries, logical units
};

struct LogBrush {
    std::uint32_t style = gdi::BsSolid;
    QRgb color = qRgb(255, 255, 255);
    std::uint32_t hatch = 0;
    QImage pattern; ///< pattern and DIB pattern brushes, in device pixels
};

struct LogFont {
    double height = 0; ///< negative: character height; positive: cell height; 0: default
    double width = 0;
    double escapement = 0; ///< tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charSet = 0;
    QString face;
};

/// A region: the union of its rectangles, kept as a path.
struct Region {
    QPainterPath path;
};

using Palette = QList<QRgb>;

using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont, Region, Palette>;

/// How logical units map to the device: the mapping mode, window, viewport and world.
struct Mapping {
    int mapMode = gdi::MmText;
    QPointF windowOrg{0, 0};
    QPointF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QPointF viewportExt{1, 1};
    QTransform world;
};

/// The state of a device context that records change, saved and restored as a whole.
struct DcState {
    LogPen pen;
    LogBrush brush;
    LogFont font;
    Palette palette;
    QRgb textColor = qRgb(0, 0, 0);
    QRgb bkColor = qRgb(255, 255, 255);
    int bkMode = gdi::Opaque;
    std::uint32_t textAlign = 0;
    int polyFillMode = gdi::Alternate;
    int rop2 = gdi::R2CopyPen;
    int arcDirection = gdi::CounterClockwise;
    double miterLimit = 10;
    double charExtra = 0;

    Mapping map;

    QPointF currentPos{0, 0}; ///< logical units

    bool hasClip = false;
    QPainterPath clip; ///< device units
};

} // namespace platform::metafile
