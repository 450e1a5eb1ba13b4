// Bitmap operations and region painting of the device context: the raster operations that the
// blits name, mapped to the painter's composition modes.
#include "metafile/gdi_device.h"

#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace platform::metafile {

namespace {

QPainterPath rectPath(const QRectF& r) {
    QPainterPath p;
    p.addRect(r);
    return p;
}

// A bitmap whose pixels of one kind keep the colour given and whose others are transparent: the
// stencil that the mask operations paint through.
QImage stencil(const QImage& source, bool whereWhite, QRgb colour) {
    QImage out(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const bool white = qGray(src[x]) >= 128;
            dst[x] = qAlpha(src[x]) != 0 && white == whereWhite ? (colour | 0xff000000) : 0;
        }
    }
    return out;
}

} // namespace

void GdiDevice::drawImageMapped(const QRectF& dest, const QImage& image, const QRectF& src) {
    if (src.width() <= 0 || src.height() <= 0 || dest.width() == 0 || dest.height() == 0)
        return;
    if (!budget_.spend((std::int64_t(image.width()) * image.height()) / 16 + 1))
        return;
    // Source pixels to logical units: a negative destination extent mirrors the bitmap.
    QTransform m;
    m.translate(dest.x(), dest.y());
    m.scale(dest.width() / src.width(), dest.height() / src.height());
    m.translate(-src.x(), -src.y());
    const QTransform full = m * toDevice_ * deviceToTarget_;
    if (!painter_) {
        measure((m * toDevice_).mapRect(src));
        return;
    }
    painter_->setTransform(full);
    painter_->drawImage(src, image, src);
}

namespace {
constexpr std::uint32_t SrcPaint = 0x00EE0086;
constexpr std::uint32_t SrcAnd = 0x008800C6;
} // namespace

void GdiDevice::flushBlits() {
    if (held_) {
        const HeldBlit held = std::move(*held_);
        held_.reset();
        blitNow(held.dest, held.source, SrcPaint);
    }
}

void GdiDevice::blit(const QRectF& dest, const BlitSource& source, std::uint32_t rop) {
    if (held_ && rop == SrcAnd && held_->dest == dest && !source.image.isNull() &&
        held_->source.rect.size() == source.rect.size()) {
        // The pair: colours from this bitmap, opacity from the held one (black where the
        // picture is transparent).
        const HeldBlit held = std::move(*held_);
        held_.reset();
        const QImage mask = held.source.image.copy(held.source.rect.toAlignedRect());
        QImage image =
            source.image.copy(source.rect.toAlignedRect()).convertToFormat(QImage::Format_ARGB32);
        if (!mask.isNull() && mask.size() == image.size()) {
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = (line[x] & 0xffffff) | (std::uint32_t(qGray(m[x])) << 24);
            }
            drawImageMapped(dest, image, QRectF(image.rect()));
            return;
        }
        blitNow(held.dest, held.source, SrcPaint);
    }
    flushBlits();
    if (rop == SrcPaint && !source.image.isNull()) {
        held_ = HeldBlit{dest, source};
        return;
    }
    blitNow(dest, source, rop);
}

void GdiDevice::blitNow(const QRectF& dest, const BlitSource& source, std::uint32_t rop) {
    const int op = int((rop >> 16) & 0xff);
    const QPainterPath destPath = toDevice_.map(rectPath(dest.normalized()));
    auto fill = [&](const QBrush& brush, QPainter::CompositionMode mode) {
        if (painter_) {
            painter_->setCompositionMode(mode);
            if (mode != QPainter::CompositionMode_SourceOver)
                readDestination_ = true;
        }
        paintWith(destPath, Qt::NoPen, brush);
        if (painter_)
            painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    switch (op) {
    case 0x00: // blackness
        fill(QBrush(Qt::black), QPainter::CompositionMode_SourceOver);
        return;
    case 0xff: // whiteness
        fill(QBrush(Qt::white), QPainter::CompositionMode_SourceOver);
        return;
    case 0xaa: // the destination stays
        return;
    case 0x55: // the destination inverted
        fill(QBrush(Qt::white), QPainter::RasterOp_NotDestination);
        return;
    case 0xf0: // the pattern
        paintBrushOnly(destPath, dc_.brush);
        return;
    case 0x5a: // the pattern XOR the destination
        fill(makeBrush(dc_.brush), QPainter::RasterOp_SourceXorDestination);
        return;
    default:
        break;
    }
    if (source.image.isNull())
        return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QImage image = source.image;
    switch (op) {
    case 0xee:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case 0x88:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case 0x66:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case 0x44:
        mode = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case 0x33:
        mode = QPainter::RasterOp_NotSource;
        break;
    case 0x11:
        mode = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case 0xbb:
        mode = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case 0xb8: // where the source is black the brush, elsewhere the destination stays
        image = stencil(source.image, false, dc_.brush.color);
        break;
    case 0xe2: // where the source is white the brush, elsewhere the destination stays
        image = stencil(source.image, true, dc_.brush.color);
        break;
    default: // copies, and the operations that mix in the pattern, draw the source
        break;
    }
    if (painter_) {
        if (mode != QPainter::CompositionMode_SourceOver)
            readDestination_ = true;
        painter_->setCompositionMode(mode);
    }
    drawImageMapped(dest, image, source.rect);
    if (painter_)
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiDevice::alphaBlend(const QRectF& dest, const BlitSource& source, double opacity) {
    if (source.image.isNull() || !(opacity > 0))
        return;
    // The bits carry premultiplied colours; a colour above its alpha is clamped to it.
    QImage image = source.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a),
                            std::min(qBlue(line[x]), a), a);
        }
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    if (painter_)
        painter_->setOpacity(std::min(opacity, 1.0));
    drawImageMapped(dest, image, source.rect);
    if (painter_)
        painter_->setOpacity(1.0);
}

void GdiDevice::transparentBlit(const QRectF& dest, const BlitSource& source, QRgb transparent) {
    if (source.image.isNull())
        return;
    QImage image = source.image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent & 0xffffff;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xffffff) == key)
                line[x] = 0;
    }
    drawImageMapped(dest, image, source.rect);
}

void GdiDevice::gradientRect(const QRectF& r, QRgb c0, QRgb c1, bool vertical) {
    const QRectF n = r.normalized();
    if (n.width() <= 0 || n.height() <= 0)
        return;
    // The gradient runs in device units, like the path it fills.
    const QPointF from = toDevice_.map(r.topLeft());
    const QPointF to =
        toDevice_.map(vertical ? QPointF(r.left(), r.bottom()) : QPointF(r.right(), r.top()));
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, QColor(c0));
    gradient.setColorAt(1, QColor(c1));
    paintWith(toDevice_.map(rectPath(n)), Qt::NoPen, QBrush(gradient));
}

void GdiDevice::gradientTriangle(const QPolygonF& triangle, const QRgb colours[3]) {
    // A three-colour shading has no painter brush; the triangle takes the mean of its corners.
    const int red = (qRed(colours[0]) + qRed(colours[1]) + qRed(colours[2])) / 3;
    const int green = (qGreen(colours[0]) + qGreen(colours[1]) + qGreen(colours[2])) / 3;
    const int blue = (qBlue(colours[0]) + qBlue(colours[1]) + qBlue(colours[2])) / 3;
    QPainterPath p;
    p.addPolygon(triangle);
    p.closeSubpath();
    paintWith(toDevice_.map(p), Qt::NoPen, QBrush(QColor(red, green, blue)));
}

// ---- regions ------------------------------------------------------------------------------

void GdiDevice::fillRegion(const Region& r, const LogBrush& brush) {
    paintBrushOnly(toDevice_.map(r.path), brush);
}

void GdiDevice::paintRegion(const Region& r) {
    paintBrushOnly(toDevice_.map(r.path), dc_.brush);
}

void GdiDevice::invertRegion(const Region& r) {
    if (painter_) {
        painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
        readDestination_ = true;
    }
    paintWith(toDevice_.map(r.path), Qt::NoPen, QBrush(Qt::white));
    if (painter_)
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiDevice::frameRegion(const Region& r, const LogBrush& brush, QSizeF stroke) {
    const QPainterPath device = toDevice_.map(r.path);
    if (!budget_.spend(32 * (device.elementCount() + 1)))
        return;
    // The frame lies inside the region: a stroke twice as wide, cut to the region.
    const double w = std::max(std::abs(stroke.width()), std::abs(stroke.height())) * deviceScale();
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(2 * w, 1e-3));
    stroker.setJoinStyle(Qt::MiterJoin);
    paintBrushOnly(stroker.createStroke(device).intersected(device), brush);
}

} // namespace platform::metafile
