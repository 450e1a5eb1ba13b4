/*
 * Keeps a Windows GDI drawing context in dc_ and turns its calls into QPainter drawing. Points
 * pass through two transforms: toDevice_, which updateTransform() rebuilds from dc_.map, and
 * deviceToTarget_, set in the constructor. Line and shape calls build a logical path, and shape()
 * maps it, then adds it to path_ while a path is open or sends it through paint() to paintWith().
 * Without a painter, the painting calls only extend measured_. Work is charged to budget_. Code
 * that changes dc_.map must call updateTransform(), and code that changes the clip must call
 * applyClip().
 */
#include "metafile/gdi_device.h"

#include "metafile/clip_reach.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::metafile {

namespace {

// Bounds how far a run of saves without restores can grow saved_; further saves are ignored.
constexpr std::size_t MaxSavedStates = 4096;
// The index comes from the caller and putObject() grows the table up to it, so this caps the
// memory that one large index can claim.
constexpr std::size_t MaxObjects = 65536;

// One NaN or infinite entry would spread to every point mapped through the matrix, so transforms
// are tested here before they are used.
bool finite(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// The square root of the determinant's size: one factor that keeps areas right when the axes scale
// differently. Scales of 2 and 8 give 4; a rotation or mirroring alone gives 1.
double linearScale(const QTransform& t) {
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

QPainterPath rectPath(const QRectF& r) {
    QPainterPath p;
    p.addRect(r);
    return p;
}

LogBrush solidBrush(int grey) {
    LogBrush b;
    b.color = qRgb(grey, grey, grey);
    return b;
}

} // namespace

// A null painter makes this a measuring device. A devicePixel that is zero, negative or not finite
// becomes 1, because dash lengths and pattern brushes are scaled by it.
GdiDevice::GdiDevice(QPainter* painter, const QTransform& deviceToTarget, QSizeF pixelsPerMm,
                     double devicePixel, Budget& budget)
    : painter_(painter)
    , deviceToTarget_(deviceToTarget)
    , pixelsPerMm_(pixelsPerMm)
    , devicePixel_(devicePixel > 0 && std::isfinite(devicePixel) ? devicePixel : 1.0)
    , budget_(budget) {
    // A clip already on the painter is stored in target coordinates, so that applyClip() can put
    // it back under an identity transform however the painter's transform changes later.
    if (painter_ && painter_->hasClipping()) {
        outerClip_ = painter_->transform().map(painter_->clipPath());
        hasOuterClip_ = true;
    }
    // toDevice_ must match the default mapping before the first drawing call.
    updateTransform();
}

GdiDevice::~GdiDevice() = default;

// ---- objects ------------------------------------------------------------------------------

void GdiDevice::setTableSize(std::size_t size) {
    // Empties the table as well as sizing it: objects held before are dropped and each slot is
    // free again.
    size = std::min(size, MaxObjects);
    objects_.assign(size, GdiObject{});
    freeSlots_.clear();
    for (std::size_t i = 0; i < size; ++i)
        freeSlots_.insert(freeSlots_.end(), i);
}

// Stores at a given index and replaces what is there. An index past the end grows the table: with
// 4 slots, index 6 adds 4, 5 and 6 as free, then takes 6 and leaves 4 and 5 free. False means the
// index is beyond the limit.
bool GdiDevice::putObject(std::size_t index, GdiObject object) {
    if (index >= MaxObjects)
        return false;
    if (index >= objects_.size()) {
        for (std::size_t i = objects_.size(); i <= index; ++i)
            freeSlots_.insert(freeSlots_.end(), i);
        objects_.resize(index + 1);
    }
    objects_[index] = std::move(object);
    // The slot must leave the free set, or putObjectFirstFree() could hand it out again and
    // overwrite this object.
    freeSlots_.erase(index);
    return true;
}

// Never grows the table: with no free slot the object is dropped and the result is false.
bool GdiDevice::putObjectFirstFree(GdiObject object) {
    if (freeSlots_.empty())
        return false;
    const std::size_t index = *freeSlots_.begin();
    return putObject(index, std::move(object));
}

// Null stands for both an index outside the table and an empty slot, so callers need one test
// only.
const GdiObject* GdiDevice::object(std::size_t index) const {
    if (index >= objects_.size() || std::holds_alternative<std::monostate>(objects_[index]))
        return nullptr;
    return &objects_[index];
}

// The context takes a copy, so deleting or replacing the table entry later does not change what is
// selected. A region is not kept as an object: it replaces the clip, and its path is taken as
// device coordinates. An empty object matches no branch and changes nothing.
void GdiDevice::select(const GdiObject& object) {
    if (const auto* pen = std::get_if<LogPen>(&object))
        dc_.pen = *pen;
    else if (const auto* brush = std::get_if<LogBrush>(&object))
        dc_.brush = *brush;
    else if (const auto* font = std::get_if<LogFont>(&object))
        dc_.font = *font;
    else if (const auto* palette = std::get_if<Palette>(&object))
        dc_.palette = *palette;
    else if (const auto* region = std::get_if<Region>(&object))
        selectClipRegion(region, gdi::RgnCopy);
}

void GdiDevice::selectObject(std::size_t index) {
    if (const GdiObject* o = object(index))
        select(*o);
}

// Stock objects are built on the spot and do not occupy the object table. Numbers not listed leave
// the context as it is.
void GdiDevice::selectStockObject(std::uint32_t stock) {
    switch (stock) {
    case 0: // white, light grey, grey, dark grey and black brushes
        dc_.brush = solidBrush(255);
        break;
    case 1:
        dc_.brush = solidBrush(0xc0);
        break;
    case 2:
        dc_.brush = solidBrush(0x80);
        break;
    case 3:
        dc_.brush = solidBrush(0x40);
        break;
    case 4:
        dc_.brush = solidBrush(0);
        break;
    case 5: // the null brush
        dc_.brush = LogBrush{};
        dc_.brush.style = gdi::BsNull;
        break;
    case 6: // white, black and null pens
    case 7:
    case 8:
    case 19: // the DC pen, black until changed
        // Starting from a fresh LogPen clears the width and dashes of the pen selected before.
        dc_.pen = LogPen{};
        dc_.pen.color = stock == 6 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        dc_.pen.style = stock == 8 ? gdi::PsNull : gdi::PsSolid;
        break;
    case 18: // the DC brush, white until changed
        dc_.brush = solidBrush(255);
        break;
    case 10: // the fonts: the system's, in a fixed or variable pitch
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        dc_.font = LogFont{};
        dc_.font.face = (stock == 10 || stock == 11 || stock == 16) ? QStringLiteral("Courier New")
                                                                    : QStringLiteral("Arial");
        break;
    case 15:
        dc_.palette.clear();
        break;
    default:
        break;
    }
}

// Only the table entry goes; a pen, brush or font already selected lives on as the copy in dc_.
void GdiDevice::deleteObject(std::size_t index) {
    if (index < objects_.size()) {
        objects_[index] = GdiObject{};
        freeSlots_.insert(index);
    }
}

// ---- saved states -------------------------------------------------------------------------

void GdiDevice::save() {
    if (saved_.size() < MaxSavedStates)
        saved_.push_back(dc_);
}

// A negative number counts back from the newest state, a positive one counts from the oldest,
// starting at 1. With three states saved, -1 gives index 2 and 1 gives index 0. Zero and numbers
// out of range change nothing.
void GdiDevice::restore(int which) {
    std::size_t keep;
    if (which < 0) {
        // Widened before negation, since the lowest int has no positive counterpart in int.
        const std::size_t back = std::size_t(-std::int64_t(which));
        if (back > saved_.size())
            return;
        keep = saved_.size() - back;
    } else if (which > 0 && std::size_t(which) <= saved_.size()) {
        keep = std::size_t(which) - 1;
    } else {
        return;
    }
    // Copy before the resize, which destroys the restored state along with those saved after it.
    dc_ = saved_[keep];
    saved_.resize(keep);
    // toDevice_ and the painter's clip are derived from dc_ and are not saved with it, so both are
    // rebuilt.
    updateTransform();
    applyClip();
}

// ---- mapping ------------------------------------------------------------------------------

void GdiDevice::updateTransform() {
    // Modes without a case below, the text mode among them, keep the scale of 1: one logical unit
    // is one device unit.
    double sx = 1;
    double sy = 1;
    const double mmX = pixelsPerMm_.width();
    const double mmY = pixelsPerMm_.height();
    switch (dc_.map.mapMode) {
    case gdi::MmLoMetric:
        sx = mmX * 0.1;
        sy = -mmY * 0.1;
        break;
    case gdi::MmHiMetric:
        // Units of 0.01 mm: at 4 pixels per mm, 1000 units are 10 mm and map to 40 pixels. The
        // minus sign on y is there because y grows upwards in the metric, English and twips modes.
        sx = mmX * 0.01;
        sy = -mmY * 0.01;
        break;
    case gdi::MmLoEnglish:
        sx = mmX * 0.254;
        sy = -mmY * 0.254;
        break;
    case gdi::MmHiEnglish:
        sx = mmX * 0.0254;
        sy = -mmY * 0.0254;
        break;
    case gdi::MmTwips:
        sx = mmX * 25.4 / 1440;
        sy = -mmY * 25.4 / 1440;
        break;
    case gdi::MmIsotropic:
    case gdi::MmAnisotropic:
        // Guards the divisions below; with a zero window extent the scale stays 1.
        if (dc_.map.windowExt.x() != 0 && dc_.map.windowExt.y() != 0) {
            sx = dc_.map.viewportExt.x() / dc_.map.windowExt.x();
            sy = dc_.map.viewportExt.y() / dc_.map.windowExt.y();
        }
        if (dc_.map.mapMode == gdi::MmIsotropic) {
            // Both axes take the smaller scale, each with its own sign, so the picture keeps its
            // proportions and any mirroring: 2 and -0.5 become 0.5 and -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default:
        break;
    }
    // Maps the window origin onto the viewport origin: x becomes (x - windowOrg.x) * sx +
    // viewportOrg.x. With origins 10 and 100 and a scale of 2, 15 lands on 110.
    const QTransform page(sx, 0, 0, sy, dc_.map.viewportOrg.x() - dc_.map.windowOrg.x() * sx,
                          dc_.map.viewportOrg.y() - dc_.map.windowOrg.y() * sy);
    // In Qt's order the left factor applies first, so the world transform acts on logical points
    // before the page mapping.
    const QTransform t = dc_.map.world * page;
    // Finite inputs can still overflow when multiplied. The zero matrix then collapses the drawing
    // to one point, which keeps infinities out of the paths.
    toDevice_ = finite(t) ? t : QTransform(0, 0, 0, 0, 0, 0);
}

// A mode outside the known range is ignored and the current one stays.
void GdiDevice::setMapMode(int mode) {
    if (mode < gdi::MmText || mode > gdi::MmAnisotropic)
        return;
    dc_.map.mapMode = mode;
    updateTransform();
}

void GdiDevice::setWindowOrg(QPointF p) {
    dc_.map.windowOrg = p;
    updateTransform();
}

void GdiDevice::setWindowExt(QPointF e) {
    // Extents only count in the two scalable modes, and never as zero.
    if (e.x() == 0 || e.y() == 0)
        return;
    dc_.map.windowExt = e;
    updateTransform();
}

void GdiDevice::setViewportOrg(QPointF p) {
    dc_.map.viewportOrg = p;
    updateTransform();
}

void GdiDevice::setViewportExt(QPointF e) {
    if (e.x() == 0 || e.y() == 0)
        return;
    dc_.map.viewportExt = e;
    updateTransform();
}

// Multiplies before dividing: an extent of 100 scaled by 3/2 becomes 150. A zero numerator gives a
// zero extent, which setWindowExt() refuses, so the old extent stays.
void GdiDevice::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0)
        return;
    setWindowExt(
        QPointF(dc_.map.windowExt.x() * xNum / xDenom, dc_.map.windowExt.y() * yNum / yDenom));
}

void GdiDevice::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0)
        return;
    setViewportExt(
        QPointF(dc_.map.viewportExt.x() * xNum / xDenom, dc_.map.viewportExt.y() * yNum / yDenom));
}

void GdiDevice::offsetWindowOrg(QPointF d) {
    setWindowOrg(dc_.map.windowOrg + d);
}

void GdiDevice::offsetViewportOrg(QPointF d) {
    setViewportOrg(dc_.map.viewportOrg + d);
}

// Replaces the whole mapping at once. Only the world matrix is checked here; a matrix that is not
// finite becomes the identity.
void GdiDevice::setMapping(const Mapping& m) {
    dc_.map = m;
    if (!finite(dc_.map.world))
        dc_.map.world = QTransform();
    updateTransform();
}

void GdiDevice::setWorldTransform(const QTransform& t) {
    if (!finite(t))
        return;
    dc_.map.world = t;
    updateTransform();
}

// The mode picks the order of multiplication, which matters as soon as one matrix moves and the
// other scales. Results that are not finite are refused by setWorldTransform(), and unknown modes
// do nothing.
void GdiDevice::modifyWorldTransform(const QTransform& t, int mode) {
    switch (mode) {
    case 1:
        setWorldTransform(QTransform());
        break;
    case 2: // the new transform applies before the old one
        setWorldTransform(t * dc_.map.world);
        break;
    case 3:
        // The new transform applies after the old one, to points the old one has already mapped.
        setWorldTransform(dc_.map.world * t);
        break;
    case 4:
        setWorldTransform(t);
        break;
    default:
        break;
    }
}

double GdiDevice::deviceScale() const {
    return linearScale(toDevice_);
}

// Never returns zero, because makePen() divides by it to turn target pixels into device units.
double GdiDevice::targetScale() const {
    const double s = linearScale(deviceToTarget_);
    return s > 0 ? s : 1.0;
}

// ---- clipping -----------------------------------------------------------------------------

void GdiDevice::applyClip() {
    // Rebuilds the painter's clip from nothing, since a clip can't be widened by intersecting. The
    // outer clip goes first, in target coordinates, and the context's clip then narrows it, so a
    // metafile can't draw outside the area its caller allowed.
    if (!painter_)
        return;
    painter_->setTransform(QTransform());
    if (hasOuterClip_)
        painter_->setClipPath(outerClip_, Qt::ReplaceClip);
    else
        painter_->setClipping(false);
    if (dc_.hasClip) {
        // dc_.clip is held in device units, and setClipPath() reads its path through the painter's
        // current transform.
        painter_->setTransform(deviceToTarget_);
        painter_->setClipPath(dc_.clip, Qt::IntersectClip);
    }
}

void GdiDevice::setClip(const QPainterPath& devicePath, int mode) {
    if (!painter_) // a measuring device draws everything
        return;
    // Path booleans cost far more than drawing, so each element is charged 16 times. When the
    // budget refuses, the old clip stays.
    if (!budget_.spend(16 * (devicePath.elementCount() + dc_.clip.elementCount())))
        return;
    // "Everything" as a path: far beyond the target in every direction.
    auto everything = [&] {
        // The square is given in target pixels and mapped back, because clips are combined in
        // device units.
        const QRectF huge(-1e7, -1e7, 2e7, 2e7);
        return rectPath(deviceToTarget_.inverted().mapRect(huge));
    };
    QPainterPath current = dc_.hasClip ? dc_.clip : QPainterPath();
    QPainterPath result;
    switch (mode) {
    case gdi::RgnAnd:
        // No clip means that everything shows, so the intersection is the new path itself.
        result = dc_.hasClip ? current.intersected(devicePath) : devicePath;
        break;
    case gdi::RgnOr:
        // Everything joined with any path is still everything.
        if (!dc_.hasClip)
            return;
        result = current.united(devicePath);
        break;
    case gdi::RgnXor:
        if (!dc_.hasClip)
            current = everything();
        // What is in exactly one of the two: the old clip without the new path, plus the new path
        // without the old clip.
        result = current.subtracted(devicePath).united(devicePath.subtracted(current));
        break;
    case gdi::RgnDiff:
        if (!dc_.hasClip)
            current = everything();
        result = current.subtracted(devicePath);
        break;
    case gdi::RgnCopy:
        result = devicePath;
        break;
    default:
        return;
    }
    dc_.clip = result;
    dc_.hasClip = true;
    applyClip();
}

// The rectangle is mapped as a path, so under a rotation the clip is the turned shape and not its
// bounding box.
void GdiDevice::intersectClipRect(const QRectF& r) {
    setClip(toDevice_.map(rectPath(r.normalized())), gdi::RgnAnd);
}

void GdiDevice::excludeClipRect(const QRectF& r) {
    setClip(toDevice_.map(rectPath(r.normalized())), gdi::RgnDiff);
}

void GdiDevice::offsetClip(QPointF logical) {
    if (!dc_.hasClip)
        return;
    // The difference of two mapped points removes the translation, leaving the offset as a pure
    // vector in device units.
    const QPointF d = toDevice_.map(logical) - toDevice_.map(QPointF(0, 0));
    dc_.clip.translate(d);
    applyClip();
}

// A null region with the copy mode lifts the context's clip; with any other mode it changes
// nothing. A region given is combined as it stands, with no mapping.
void GdiDevice::selectClipRegion(const Region* deviceRegion, int mode) {
    if (!deviceRegion) {
        if (mode == gdi::RgnCopy) {
            dc_.hasClip = false;
            dc_.clip = QPainterPath();
            applyClip();
        }
        return;
    }
    setClip(deviceRegion->path, mode);
}

// ---- painting -----------------------------------------------------------------------------

void GdiDevice::measure(const QRectF& deviceRect) {
    // Skips a rectangle with neither width nor height. One that is flat in a single direction,
    // such as a horizontal line, still counts.
    if (!deviceRect.isValid() && deviceRect.isNull())
        return;
    const QRectF r = deviceRect.normalized();
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height()))
        return;
    // The first rectangle replaces the null one, so the origin is not drawn into the bounds.
    measured_ = measured_.isNull() ? r : measured_.united(r);
}

QPen GdiDevice::makePen() const {
    const LogPen& p = dc_.pen;
    const std::uint32_t style = p.style & gdi::PsStyleMask;
    if (style == gdi::PsNull)
        return Qt::NoPen;
    // A pen of width 0 is a hairline: one pixel of the target, at any scale. Other pens have
    // their own width, scaled like the rest of the picture: the thin lines of a shrunken picture
    // grow faint, not heavy.
    const double logicalWidth = p.width * deviceScale();
    // A width of 3 at a scale of 0.1 gives 0.3 device units. The floor keeps the width above zero,
    // since the dash lengths below are divided by it.
    double width = p.width == 0 ? 1.0 / targetScale() : std::max(logicalWidth, 1e-3);
    // A pen wider than a few times the picture covers all of it whatever its width, but its round
    // ends would be cut into as many pieces as a circle that size needs: millions, for the
    // widths a 32-bit field allows.
    if (painter_ && painter_->device()) {
        // For a target of 300 by 400 pixels the diagonal is 500, so the limit is 2000 target
        // pixels, turned into device units.
        const QPaintDevice* d = painter_->device();
        const double widest = 4.0 * std::hypot(d->width(), d->height()) / targetScale();
        width = std::min(width, std::max(widest, 1e-3));
    }
    QPen pen(QColor(p.color), width);
    const bool geometric = (p.style & gdi::PsGeometric) != 0;
    // Pens wider than a device pixel have round ends and joins unless they say otherwise.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (geometric || p.style & (gdi::PsEndCapMask | gdi::PsJoinMask)) {
        switch (p.style & gdi::PsEndCapMask) {
        case gdi::PsEndCapSquare:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case gdi::PsEndCapFlat:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            break;
        }
        switch (p.style & gdi::PsJoinMask) {
        case gdi::PsJoinBevel:
            pen.setJoinStyle(Qt::BevelJoin);
            break;
        case gdi::PsJoinMiter:
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(std::clamp(dc_.miterLimit, 1.0, 100.0));
            break;
        default:
            break;
        }
    }
    // Styled pens: a thin pen's dashes are measured in device pixels, a geometric pen's in its
    // width; a plain pen wider than one device pixel is drawn solid.
    QList<qreal> dashes;
    // Qt measures dashes in pen widths, so this factor turns device pixels into widths: with a
    // pixel of 1 and a pen of 0.5, a dash of 3 becomes 6 widths, which is 3 pixels.
    const double unit = devicePixel_ / width;
    switch (style) {
    case gdi::PsDash:
        dashes = {18, 6};
        break;
    case gdi::PsDot:
        dashes = {3, 3};
        break;
    case gdi::PsDashDot:
        dashes = {9, 6, 3, 6};
        break;
    case gdi::PsDashDotDot:
        dashes = {9, 3, 3, 3, 3, 3};
        break;
    case gdi::PsAlternate:
        dashes = {1, 1};
        break;
    case gdi::PsUserStyle:
        for (double d : p.dashes)
            dashes.append(std::max(d, 0.0));
        break;
    default:
        break;
    }
    if (!dashes.isEmpty()) {
        const bool thin = logicalWidth <= devicePixel_ * 1.5;
        // Geometric dashes are already in widths once divided: 18 and 6 become a dash of 6 widths
        // and a gap of 2.
        if (geometric && style != gdi::PsUserStyle) {
            for (auto& d : dashes)
                d /= 3; // geometric dashes scale with the width
        } else if (!geometric && !thin) {
            dashes.clear();
        } else {
            // A geometric pen's own dashes are in logical units. A dash of 10 at a scale of 2 is
            // 20 device units, or 5 widths of a pen 4 wide.
            const double scale =
                style == gdi::PsUserStyle && geometric ? deviceScale() / width : unit;
            for (auto& d : dashes)
                d *= scale;
        }
        double total = 0;
        for (auto d : dashes)
            total += d;
        // Qt needs pairs of dash and gap. An odd count, or a total that is next to nothing or
        // huge, leaves the pen solid.
        if (dashes.size() % 2 == 0 && total > 1e-3 && total < 1e6) {
            // Zero entries get a small length, so that each dash and gap still advances along the
            // line.
            for (auto& d : dashes)
                d = std::max(d, 0.05);
            pen.setDashPattern(dashes);
            // Round caps would reach into the gaps of a thin pen and close them up.
            if (thin)
                pen.setCapStyle(Qt::FlatCap);
        }
    }
    return pen;
}

QBrush GdiDevice::makeBrush(const LogBrush& b) const {
    switch (b.style) {
    case gdi::BsSolid:
        return QBrush(QColor(b.color));
    case gdi::BsHatched: {
        static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch number is an index into the table above, so one past its end falls back to a
        // solid fill.
        return QBrush(QColor(b.color), b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    case gdi::BsPattern:
    case gdi::BsDibPattern:
    case gdi::BsDibPatternPt:
        if (!b.pattern.isNull()) {
            QBrush brush(b.pattern);
            // One pattern pixel covers one device pixel, whatever the mapping of the picture.
            brush.setTransform(QTransform::fromScale(devicePixel_, devicePixel_));
            return brush;
        }
        return QBrush(QColor(b.color));
    default:
        return Qt::NoBrush;
    }
}

// Needs a painter. False means that nothing is to be drawn. The codes for black, white and the
// inverted pen fall to the default, since paint() changes the colours for them.
bool GdiDevice::setRasterOp(int rop2) {
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop2) {
    case gdi::R2Nop:
        return false;
    case 2:
        mode = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case 3:
        mode = QPainter::RasterOp_NotSourceAndDestination;
        break;
    case 5:
        mode = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case gdi::R2Not:
        mode = QPainter::RasterOp_NotDestination;
        break;
    case gdi::R2XorPen:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case 8:
        mode = QPainter::RasterOp_NotSourceOrNotDestination;
        break;
    case gdi::R2MaskPen:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case gdi::R2NotXorPen:
        mode = QPainter::RasterOp_NotSourceXorDestination;
        break;
    case 12:
        mode = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case 14:
        mode = QPainter::RasterOp_SourceOrNotDestination;
        break;
    case gdi::R2MergePen:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    default:
        break;
    }
    // Notes that the result depends on what lies underneath, which a plain source-over drawing
    // does not record.
    if (mode != QPainter::CompositionMode_SourceOver)
        readDestination_ = true;
    painter_->setCompositionMode(mode);
    return true;
}

// The last step of filling and stroking: takes device units, charges the budget by path elements,
// then measures or draws. It leaves the composition mode alone, so callers that set one must put
// it back.
void GdiDevice::paintWith(const QPainterPath& devicePath, const QPen& pen, const QBrush& brush) {
    if (!budget_.spend(devicePath.elementCount() + 1))
        return;
    if (!painter_) {
        const double w = pen.style() == Qt::NoPen ? 0 : pen.widthF();
        // A stroke reaches half its width to each side of the path. The control points enclose the
        // curves, so the bounds may be larger than the drawing but not smaller.
        measure(devicePath.controlPointRect().adjusted(-w / 2, -w / 2, w / 2, w / 2));
        return;
    }
    // Cut in the target's pixels to a reach around the picture (its size again on every side,
    // and the pen's width): what shows is drawn as before, the far-away rest costs nothing.
    const QPaintDevice* device = painter_->device();
    const qreal penWidth = pen.style() == Qt::NoPen ? 0 : pen.widthF() * targetScale();
    // For a target of 100 by 50 pixels and no pen the margin is 152, so the reach runs from -152
    // to 252 across.
    const qreal margin = device->width() + device->height() + penWidth + 2;
    const QRectF reach =
        QRectF(0, 0, device->width(), device->height()).adjusted(-margin, -margin, margin, margin);
    QPainterPath drawn = devicePath;
    const QPainterPath target = deviceToTarget_.map(devicePath);
    bool invertible = false;
    // Cutting happens in target pixels and the result must be mapped back to device units. Without
    // an inverse the path is drawn uncut.
    const QTransform back = deviceToTarget_.inverted(&invertible);
    if (invertible && !reach.contains(target.controlPointRect()))
        drawn = back.map(clippedToReach(target, reach, pen.style() != Qt::NoPen));
    painter_->setTransform(deviceToTarget_);
    painter_->setPen(pen);
    painter_->setBrush(brush);
    painter_->drawPath(drawn);
}

// For drawing that isn't a path: the callback gets the painter in logical units. The bounds are
// used only when measuring, so they must enclose what the callback draws.
void GdiDevice::drawLogical(const QRectF& logicalBounds, std::int64_t cost,
                            const std::function<void(QPainter&)>& draw) {
    if (!budget_.spend(cost + 1))
        return;
    if (!painter_) {
        measure(toDevice_.mapRect(logicalBounds));
        return;
    }
    // The callback may change any painter state; save and restore keep that from later drawing.
    painter_->save();
    painter_->setTransform(toDevice_ * deviceToTarget_);
    draw(*painter_);
    painter_->restore();
}

void GdiDevice::paintBrushOnly(const QPainterPath& devicePath, const LogBrush& logBrush) {
    if (logBrush.style == gdi::BsNull)
        return;
    // Hatch brushes paint only their lines, so on an opaque background the area is filled with the
    // background colour first.
    if (logBrush.style == gdi::BsHatched && dc_.bkMode == gdi::Opaque)
        paintWith(devicePath, Qt::NoPen, QBrush(QColor(dc_.bkColor)));
    paintWith(devicePath, Qt::NoPen, makeBrush(logBrush));
}

// Strokes and fills a device path with the context's pen, brush and raster operation. The fill
// goes first, so the outline lies on top of it.
void GdiDevice::paint(const QPainterPath& devicePath, bool stroke, bool fill) {
    QPen pen = stroke ? makePen() : QPen(Qt::NoPen);
    LogBrush brush = dc_.brush;
    if (!fill)
        brush.style = gdi::BsNull;
    if (pen.style() == Qt::NoPen && brush.style == gdi::BsNull)
        return;
    const int rop2 = dc_.rop2;
    if (painter_) {
        if (!setRasterOp(rop2))
            return;
        // Black, white and the inverted pen replace the colours; the others combine them.
        if (rop2 == gdi::R2Black || rop2 == gdi::R2White || rop2 == gdi::R2NotCopyPen) {
            auto recolour = [&](QRgb c) {
                // The inversion keeps the colour opaque: 0xff102030 becomes 0xffefdfcf.
                return rop2 == gdi::R2Black   ? qRgb(0, 0, 0)
                       : rop2 == gdi::R2White ? qRgb(255, 255, 255)
                                              : (~c & 0xffffff) | 0xff000000;
            };
            pen.setColor(QColor(recolour(pen.color().rgb())));
            brush.color = recolour(brush.color);
            // The brush is now one flat colour, so hatches and patterns are dropped; a null brush
            // stays null.
            if (brush.style != gdi::BsNull)
                brush.style = gdi::BsSolid;
        }
    }
    if (fill)
        paintBrushOnly(devicePath, brush);
    if (pen.style() != Qt::NoPen) {
        // Gaps of a styled pen show the background colour on an opaque background.
        if (pen.style() == Qt::CustomDashLine && dc_.bkMode == gdi::Opaque) {
            // The same pen without dashes goes underneath, so the background colour shows through
            // only where the dashes leave gaps.
            QPen gap = pen;
            gap.setStyle(Qt::SolidLine);
            gap.setColor(QColor(dc_.bkColor));
            paintWith(devicePath, gap, Qt::NoBrush);
        }
        paintWith(devicePath, pen, Qt::NoBrush);
    }
    // Later fills that set no mode of their own, such as setPixel(), count on source-over.
    if (painter_)
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The common end of the shape calls. While a path is open the shape is only collected, already in
// device units, so a later change of mapping does not move it. The pen, brush and fill rule are
// then those in force when the path is painted.
void GdiDevice::shape(const QPainterPath& logicalPath, bool stroke, bool fill) {
    QPainterPath device = toDevice_.map(logicalPath);
    if (inPath_) {
        if (budget_.spend(device.elementCount()))
            path_.addPath(device);
        return;
    }
    device.setFillRule(dc_.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    paint(device, stroke, fill);
}

// ---- lines and shapes ---------------------------------------------------------------------

void GdiDevice::moveTo(QPointF p) {
    // The position is kept in logical units and mapped on use, so it follows later changes of the
    // mapping.
    dc_.currentPos = p;
    if (inPath_)
        path_.moveTo(toDevice_.map(p));
}

void GdiDevice::lineTo(QPointF p) {
    polylineTo(QPolygonF{p});
}

void GdiDevice::polyline(const QPolygonF& points) {
    if (points.size() < 2)
        return;
    QPainterPath p;
    p.moveTo(points[0]);
    for (qsizetype i = 1; i < points.size(); ++i)
        p.lineTo(points[i]);
    shape(p, true, false);
}

void GdiDevice::polylineTo(const QPolygonF& points) {
    if (points.isEmpty())
        return;
    if (inPath_) {
        const QPointF start = toDevice_.map(dc_.currentPos);
        // A new figure starts only when the path isn't already at the current position. Otherwise
        // consecutive lines would become separate figures, with caps where joins belong, and
        // closeFigure() would close only the last piece.
        if (path_.elementCount() == 0 || path_.currentPosition() != start)
            path_.moveTo(start);
        for (const QPointF& q : points)
            path_.lineTo(toDevice_.map(q));
        budget_.spend(points.size());
    } else {
        QPainterPath p;
        p.moveTo(dc_.currentPos);
        for (const QPointF& q : points)
            p.lineTo(q);
        shape(p, true, false);
    }
    dc_.currentPos = points.back();
}

void GdiDevice::polygon(const QPolygonF& points) {
    if (points.size() < 2)
        return;
    QPainterPath p;
    p.addPolygon(points);
    p.closeSubpath();
    shape(p, true, true);
}

void GdiDevice::polyPolygon(const std::vector<QPolygonF>& polygons) {
    // The polygons share one path, so the fill rule works across them: under odd-even filling, a
    // polygon inside another cuts a hole.
    QPainterPath p;
    for (const QPolygonF& poly : polygons) {
        if (poly.size() < 2)
            continue;
        p.addPolygon(poly);
        p.closeSubpath();
    }
    if (!p.isEmpty())
        shape(p, true, true);
}

void GdiDevice::polyPolyline(const std::vector<QPolygonF>& polylines) {
    QPainterPath p;
    for (const QPolygonF& poly : polylines) {
        if (poly.size() < 2)
            continue;
        p.moveTo(poly[0]);
        for (qsizetype i = 1; i < poly.size(); ++i)
            p.lineTo(poly[i]);
    }
    if (!p.isEmpty())
        shape(p, true, false);
}

void GdiDevice::polyBezier(const QPolygonF& points) {
    if (points.size() < 4)
        return;
    QPainterPath p;
    p.moveTo(points[0]);
    // After the start point each curve takes three points. Eight points give two curves, and the
    // last point is left over and ignored.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        p.cubicTo(points[i], points[i + 1], points[i + 2]);
    shape(p, true, false);
}

void GdiDevice::polyBezierTo(const QPolygonF& points) {
    if (points.size() < 3)
        return;
    // The current position is the start, so only whole groups of three count: of 8 points 6 are
    // used, and the position moves to the sixth.
    const qsizetype n = points.size() - points.size() % 3;
    if (inPath_) {
        const QPointF start = toDevice_.map(dc_.currentPos);
        if (path_.elementCount() == 0 || path_.currentPosition() != start)
            path_.moveTo(start);
        for (qsizetype i = 0; i + 2 < n; i += 3)
            path_.cubicTo(toDevice_.map(points[i]), toDevice_.map(points[i + 1]),
                          toDevice_.map(points[i + 2]));
        budget_.spend(n);
    } else {
        QPainterPath p;
        p.moveTo(dc_.currentPos);
        for (qsizetype i = 0; i + 2 < n; i += 3)
            p.cubicTo(points[i], points[i + 1], points[i + 2]);
        shape(p, true, false);
    }
    dc_.currentPos = points[n - 1];
}

void GdiDevice::polyDraw(const QPolygonF& points, const QList<std::uint8_t>& types) {
    enum { CloseFigure = 1, LineTo = 2, BezierTo = 4, MoveTo = 6 };
    QPainterPath p;
    p.moveTo(dc_.currentPos);
    QPointF figureStart = dc_.currentPos;
    for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
        // The lowest bit closes the figure and the rest names the step: 3 is a line (2) that also
        // closes.
        const int type = types[i] & ~CloseFigure;
        if (type == MoveTo) {
            p.moveTo(points[i]);
            figureStart = points[i];
        } else if (type == LineTo) {
            p.lineTo(points[i]);
        } else if (type == BezierTo && i + 2 < points.size()) {
            p.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            break;
        }
        if (types[i] & CloseFigure) {
            p.closeSubpath();
            p.moveTo(figureStart);
        }
        dc_.currentPos = points[i];
    }
    shape(p, true, false);
}

void GdiDevice::rectangle(const QRectF& r) {
    const QRectF n = r.normalized();
    if (n.width() <= 0 || n.height() <= 0)
        return;
    shape(rectPath(n), true, true);
}

void GdiDevice::roundRect(const QRectF& r, QSizeF corner) {
    const QRectF n = r.normalized();
    if (n.width() <= 0 || n.height() <= 0)
        return;
    QPainterPath p;
    // The corner size is the full width and height of the corner ellipse, so it is halved into
    // radii. On a rectangle 30 wide, a corner of 20 gives a radius of 10, and one of 80 is held to
    // 15.
    p.addRoundedRect(n, std::min(std::abs(corner.width()) / 2, n.width() / 2),
                     std::min(std::abs(corner.height()) / 2, n.height() / 2));
    shape(p, true, true);
}

void GdiDevice::ellipse(const QRectF& r) {
    const QRectF n = r.normalized();
    if (n.width() <= 0 || n.height() <= 0)
        return;
    QPainterPath p;
    p.addEllipse(n);
    shape(p, true, true);
}

QPainterPath GdiDevice::arcPath(ArcKind kind, const QRectF& box, QPointF start, QPointF end) const {
    const QRectF r = box.normalized();
    const QPointF c = r.center();
    // The angles of the radials through the two points, measured on the ellipse.
    auto angle = [&](QPointF p) {
        // Multiplying by the opposite extents undoes the stretch of the ellipse, so the angle
        // suits Qt's arcTo(). The minus sign is there because Qt's angles turn counter-clockwise
        // while y grows downwards.
        return std::atan2(-(p.y() - c.y()) * r.width(), (p.x() - c.x()) * r.height()) * 180 /
               std::numbers::pi;
    };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    // Brings the sweep above 0 and up to 360: from 90 to 30 degrees is -60, which becomes 300.
    while (sweep <= 0)
        sweep += 360;
    // Arcs turn counter-clockwise as seen on the device unless the direction is reversed; a
    // mapping that flips an axis reverses what "counter-clockwise" means in logical units.
    const bool flipped = toDevice_.m11() * toDevice_.m22() - toDevice_.m12() * toDevice_.m21() < 0;
    const bool clockwise = (dc_.arcDirection == gdi::Clockwise) != flipped;
    // The same two radials the other way round: a sweep of 300 becomes -60.
    if (clockwise)
        sweep -= 360;
    QPainterPath p;
    if (kind == ArcKind::Pie) {
        p.moveTo(c);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
    } else {
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord)
            p.closeSubpath();
    }
    return p;
}

void GdiDevice::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
    const QRectF r = box.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainterPath p = arcPath(kind, r, start, end);
    if (kind == ArcKind::ArcTo) {
        QPainterPath withLine;
        // Joins the current position to the start of the arc by a line, then leaves the position
        // at the arc's end. The other kinds don't touch it.
        withLine.moveTo(dc_.currentPos);
        withLine.connectPath(p);
        dc_.currentPos = p.currentPosition();
        p = withLine;
    }
    // Only chords and pies enclose an area to fill; arcs are stroked alone.
    const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
    shape(p, true, closed);
}

void GdiDevice::angleArc(QPointF center, double radius, double startDeg, double sweepDeg) {
    // Written as a negation so that a NaN radius is refused too.
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(startDeg) ||
        !std::isfinite(sweepDeg))
        return;
    const QRectF r(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath p;
    p.moveTo(dc_.currentPos);
    // Qt's arcTo() draws the line from the current position to the start of the arc by itself. The
    // sweep is held to ten turns either way.
    p.arcTo(r, startDeg, std::clamp(sweepDeg, -3600.0, 3600.0));
    dc_.currentPos = p.currentPosition();
    shape(p, true, false);
}

void GdiDevice::setPixel(QPointF p, QRgb color) {
    // Only the position is mapped; the dot stays one device pixel in size at any scale. It goes
    // straight to paintWith(), so it is painted even while a path is open.
    const QPointF d = toDevice_.map(p);
    QPainterPath dot;
    dot.addRect(QRectF(d, QSizeF(devicePixel_, devicePixel_)));
    paintWith(dot, Qt::NoPen, QBrush(QColor(color)));
}

// ---- paths --------------------------------------------------------------------------------

void GdiDevice::beginPath() {
    // Drops any earlier path, finished or not.
    inPath_ = true;
    path_ = QPainterPath();
}

void GdiDevice::endPath() {
    // path_ is kept, for the fill, stroke, widen or clip call that follows.
    inPath_ = false;
}

void GdiDevice::abortPath() {
    // Unlike endPath(), this throws the collected figures away.
    inPath_ = false;
    path_ = QPainterPath();
}

void GdiDevice::closeFigure() {
    if (inPath_)
        path_.closeSubpath();
}

void GdiDevice::fillPath() {
    // Painting ends the path and uses it up: path_ is emptied, so a second call has nothing to
    // paint. It goes to paint() and not shape(), since the path is already in device units and
    // must not be mapped again.
    inPath_ = false;
    QPainterPath p = path_;
    path_ = QPainterPath();
    p.closeSubpath();
    p.setFillRule(dc_.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    paint(p, false, true);
}

void GdiDevice::strokePath() {
    inPath_ = false;
    QPainterPath p = path_;
    path_ = QPainterPath();
    paint(p, true, false);
}

void GdiDevice::strokeAndFillPath() {
    inPath_ = false;
    QPainterPath p = path_;
    path_ = QPainterPath();
    p.setFillRule(dc_.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    paint(p, true, true);
}

void GdiDevice::widenPath() {
    // Works only on a finished path that isn't empty. Stroking produces many elements for each one
    // given, hence the charge of 16.
    if (inPath_ || path_.isEmpty() || !budget_.spend(16 * path_.elementCount()))
        return;
    QPainterPathStroker stroker(makePen());
    // The path becomes the outline of its own stroke, so a later fillPath() paints the area the
    // pen would have covered.
    path_ = stroker.createStroke(path_);
}

void GdiDevice::selectClipPath(int mode) {
    // Uses the path up as painting does, but hands it to setClip(), which combines it with the
    // current clip by mode.
    inPath_ = false;
    QPainterPath p = path_;
    path_ = QPainterPath();
    p.closeSubpath();
    p.setFillRule(dc_.polyFillMode == gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    setClip(p, mode);
}

} // namespace platform::metafile
