#pragma once

#include "metafile/byte_reader.h"
#include "metafile/gdi_state.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace platform::metafile {

/// The work one playback may do: records and units of drawing (points, pixels, characters).
/// When it runs out the playback stops where it is, so that no file can keep us busy for long.
class Budget {
public:
    static constexpr std::int64_t MaxRecords = 4'000'000;
    static constexpr std::int64_t MaxWork = 200'000'000;

    bool record() { return ++records_ <= MaxRecords && work_ <= MaxWork; }
    bool spend(std::int64_t units) {
        work_ += units < 0 ? 0 : units;
        return work_ <= MaxWork;
    }

private:
    std::int64_t records_ = 0;
    std::int64_t work_ = 0;
};

/// A colour as both kinds of metafile store it: red, green, blue and an unused byte.
inline QRgb colorRef(ByteReader& r, std::size_t at) {
    return qRgb(r.u8(at), r.u8(at + 1), r.u8(at + 2));
}

/// How a bitmap operation combines its source, the brush and what is already drawn.
struct BlitSource {
    QImage image; ///< null for operations without a source bitmap
    QRectF rect;  ///< the part of image that is drawn, in its pixels
};

/// The device context that both players drive: the state, the saved states, the object table,
/// the path under construction, and the drawing on a painter. Records give logical coordinates;
/// the device maps them through the world transform and the window-to-viewport mapping into
/// device units, and from there (deviceToTarget) into the painter's pixels.
///
/// Without a painter the device only measures: it collects the device-unit bounds of all that
/// would be drawn, for metafiles that do not tell their own size.
class GdiDevice {
public:
    /// pixelsPerMm: device units to the millimetre, for the metric mapping modes; devicePixel:
    /// device units to a pixel of the picture at its natural size (hatch and pattern cells, the
    /// dashes of thin pens).
    GdiDevice(QPainter* painter, const QTransform& deviceToTarget, QSizeF pixelsPerMm,
              double devicePixel, Budget& budget);
    ~GdiDevice();
    GdiDevice(const GdiDevice&) = delete;
    GdiDevice& operator=(const GdiDevice&) = delete;

    DcState& dc() { return dc_; }
    const DcState& dc() const { return dc_; }
    Budget& budget() { return budget_; }
    /// Whether a raster operation read what was already drawn (the result then depends on the
    /// background, which a transparent image does not have).
    bool readDestination() const { return readDestination_; }
    /// The device-unit bounds of what was drawn so far (measuring devices only).
    QRectF measuredBounds() const { return measured_; }

    // The object table. Indices out of range, or empty slots, leave the state as it was.
    void setTableSize(std::size_t size);
    bool putObject(std::size_t index, GdiObject object);
    /// Puts the object into the first free slot (as 16-bit metafiles do); false when full.
    bool putObjectFirstFree(GdiObject object);
    const GdiObject* object(std::size_t index) const;
    void selectObject(std::size_t index);
    void selectStockObject(std::uint32_t stock);
    void deleteObject(std::size_t index);
    void select(const GdiObject& object);

    // Saved states: restore(-1) pops one; restore(n > 0) goes back to the n-th saved state.
    void save();
    void restore(int which);

    // Mapping; every setter keeps the cached transforms right.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p);
    void setWindowExt(QPointF e);
    void setViewportOrg(QPointF p);
    void setViewportExt(QPointF e);
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void offsetWindowOrg(QPointF d);
    void offsetViewportOrg(QPointF d);
    void setWorldTransform(const QTransform& t);
    /// mode: 1 identity, 2 multiply on the left, 3 on the right, 4 set.
    void modifyWorldTransform(const QTransform& t, int mode);
    /// Logical units to device units.
    const QTransform& toDevice() const { return toDevice_; }

    const Mapping& mapping() const { return dc_.map; }
    void setMapping(const Mapping& m);

    // Lines and shapes, in logical units; inside a path bracket they add to the path.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& polylines);
    void polyBezier(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    void polyDraw(const QPolygonF& points, const QList<std::uint8_t>& types);
    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, QSizeF corner);
    void ellipse(const QRectF& r);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void angleArc(QPointF center, double radius, double startDeg, double sweepDeg);
    void setPixel(QPointF p, QRgb color);

    // Text: reference point and advances in logical units.
    void text(QPointF reference, const QString& text, const QList<double>& advances,
              std::uint32_t options, const QRectF* rect);

    // Paths.
    void beginPath();
    void endPath();
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void widenPath();
    void selectClipPath(int mode);

    // Clipping; rectangles in logical units, regions in device units.
    void intersectClipRect(const QRectF& r);
    void excludeClipRect(const QRectF& r);
    void offsetClip(QPointF logical);
    /// mode gdi::RgnCopy with no region resets the clip.
    void selectClipRegion(const Region* deviceRegion, int mode);

    // Regions given in logical units.
    void fillRegion(const Region& r, const LogBrush& brush);
    void frameRegion(const Region& r, const LogBrush& brush, QSizeF stroke);
    void invertRegion(const Region& r);
    void paintRegion(const Region& r);

    /// A bitmap operation: dest in logical units, rop the ternary raster operation.
    ///
    /// Writers draw a bitmap with transparency as two blits to one place: its opacity ORed in
    /// (black where the picture is transparent, grey where it is partly), then its colours ANDed
    /// (white where it is transparent). Played literally, a partly transparent part comes out
    /// solid; the device holds the first blit back and, when the second follows, draws the pair
    /// as one bitmap with that opacity. Players call flushBlits() before every other record.
    void blit(const QRectF& dest, const BlitSource& source, std::uint32_t rop);
    void flushBlits();
    /// Blends a bitmap whose pixels carry alpha (already premultiplied or not), at a constant
    /// opacity.
    void alphaBlend(const QRectF& dest, const BlitSource& source, double opacity);
    /// Gradient fills: a rectangle shading from c0 to c1 across or down, and a triangle.
    void gradientRect(const QRectF& r, QRgb c0, QRgb c1, bool vertical);
    void gradientTriangle(const QPolygonF& triangle, const QRgb colours[3]);
    /// Draws a bitmap leaving out the pixels of one colour.
    void transparentBlit(const QRectF& dest, const BlitSource& source, QRgb transparent);
    /// Drawing that the state does not describe (EMF+ records): draw is called with the painter
    /// in logical units, under the clip; a measuring device counts logicalBounds instead. cost
    /// is the work it takes.
    void drawLogical(const QRectF& logicalBounds, std::int64_t cost,
                     const std::function<void(QPainter&)>& draw);

private:
    void updateTransform();
    void applyClip();
    void setClip(const QPainterPath& devicePath, int mode);
    QPen makePen() const;
    QBrush makeBrush(const LogBrush& b) const;
    /// Paints a device-unit path with the current pen and/or brush under the current ROP2.
    void paint(const QPainterPath& devicePath, bool stroke, bool fill);
    void paintWith(const QPainterPath& devicePath, const QPen& pen, const QBrush& brush);
    /// The opaque box of a text record (logical units), snapped to whole pixels when upright.
    void paintTextBox(const QRectF& rect, const QTransform& toTarget);
    void paintBrushOnly(const QPainterPath& devicePath, const LogBrush& brush);
    /// Either adds the logical-unit path to the open path bracket or paints it.
    void shape(const QPainterPath& logicalPath, bool stroke, bool fill);
    void measure(const QRectF& deviceRect);
    QPainterPath arcPath(ArcKind kind, const QRectF& box, QPointF start, QPointF end) const;
    bool setRasterOp(int rop2);
    void drawImageMapped(const QRectF& dest, const QImage& image, const QRectF& src);
    void blitNow(const QRectF& dest, const BlitSource& source, std::uint32_t rop);
    double deviceScale() const;
    double targetScale() const;

    QPainter* painter_;
    QTransform deviceToTarget_;
    QPainterPath outerClip_;
    bool hasOuterClip_ = false;
    QSizeF pixelsPerMm_;
    double devicePixel_;
    Budget& budget_;
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<GdiObject> objects_;
    std::set<std::size_t> freeSlots_;
    QTransform toDevice_;
    bool inPath_ = false;
    QPainterPath path_; ///< device units
    QRectF measured_;
    bool readDestination_ = false;
    struct HeldBlit {
        QRectF dest;
        BlitSource source;
    };
    std::optional<HeldBlit> held_;
};

} // namespace platform::metafile
