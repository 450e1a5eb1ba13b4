#include "platform/controls/image.h"

#include "platform/core/twips.h"

#include <QPainter>
#include <QWidget>

namespace platform {

Image::Image(const QString& name, Container& host)
    : WindowlessControl(name, host, QAccessible::Graphic) {}

std::unique_ptr<Image> Image::copyOf(const Image& source, const QString& name) {
    auto copy = std::make_unique<Image>(name, source.host());
    copy->stretch_ = source.stretch_;
    copy->border_ = source.border_;
    copy->copyPlaceAndHandlers(source);
    return copy;
}

QRect Image::innerRect(const QRect& rect) const {
    return border_ ? rect.adjusted(1, 1, -1, -1) : rect;
}

QSize Image::displaySize() const {
    const QRect area = innerRect(pixelRect());
    const qreal dpr = layer() ? layer()->devicePixelRatioF() : 1.0;
    return QSize(qRound(area.width() * dpr), qRound(area.height() * dpr));
}

void Image::paint(QPainter& p, const QRect& rect) const {
    const QRect area = innerRect(rect);
    if (picture_) {
        const qreal dpr = p.device()->devicePixelRatioF();
        if (stretch_) {
            // The picture's own display image (decoded ahead at the size shown), scaled by the
            // painter to the control: no decode happens while painting. One whose pixels were
            // given back shows the empty box until they are decoded again.
            const QSize device(qRound(area.width() * dpr), qRound(area.height() * dpr));
            const QImage img = picture_->imageForPaint(picture_->displaySizeFor(device));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(area, img);
        } else {
            paintNatural(p, area);
        }
    }
    if (border_) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

NaturalPart Image::naturalPart(const PictureRef& picture, const QRect& area, qreal dpr) const {
    // The picture from the control's top-left corner, as large as it is; of it, what lies in
    // the container's client area, in device pixels of the picture drawn at natural size.
    const QSize natural = picture->naturalPixels();
    const QRect target(area.topLeft(), natural);
    // The client area's own size: the layer follows it only when the window is shown, and
    // what is decoded ahead of the first showing must fit the window as it will be.
    const QRect visible = target & host().clientWidget()->rect();
    NaturalPart part;
    part.picture = picture;
    part.size = QSize(qRound(natural.width() * dpr), qRound(natural.height() * dpr));
    if (visible.isEmpty())
        return part;
    const QPoint at = visible.topLeft() - target.topLeft();
    part.region = QRect(qRound(at.x() * dpr), qRound(at.y() * dpr), qRound(visible.width() * dpr),
                        qRound(visible.height() * dpr)) &
                  QRect(QPoint(0, 0), part.size);
    return part;
}

void Image::paintNatural(QPainter& p, const QRect& area) const {
    const qreal dpr = p.device()->devicePixelRatioF();
    const NaturalPart part = naturalPart(picture_, area, dpr);
    if (part.region.isEmpty())
        return;
    if (!views_)
        views_ = std::make_unique<NaturalViews>([this] { repaint(); });
    const NaturalViews::State state = views_->show(part);
    naturalReady_ = state.ready;
    // Logical pixels of the region: the image holds device pixels, one to one on the screen.
    const QRectF shown(area.x() + part.region.x() / dpr, area.y() + part.region.y() / dpr,
                       part.region.width() / dpr, part.region.height() / dpr);
    if (state.ready && !state.image.isNull()) {
        p.drawImage(shown, state.image);
        return;
    }
    // Not decoded yet, or the file is gone or no longer a picture: the display image enlarged
    // stands in, as the thumbnail shows it, never the picture shown before.
    const QImage kept = picture_->keptImage();
    if (kept.isNull())
        return;
    const double kx = double(kept.width()) / part.size.width();
    const double ky = double(kept.height()) / part.size.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(shown, kept,
                QRectF(part.region.x() * kx, part.region.y() * ky, part.region.width() * kx,
                       part.region.height() * ky));
}

void Image::decodeAhead(const std::vector<Placement>& placements) {
    if (stretch_ || !layer())
        return;
    if (!views_)
        views_ = std::make_unique<NaturalViews>([this] { repaint(); });
    const qreal dpr = layer()->devicePixelRatioF();
    std::vector<NaturalPart> parts;
    // The control's own picture first: it is about to be drawn where it now lies.
    if (picture_)
        parts.push_back(naturalPart(picture_, innerRect(pixelRect()), dpr));
    for (const Placement& at : placements) {
        if (!at.picture)
            continue;
        const QSize n = at.picture->naturalPixels();
        const float extra = border_ ? pixelsToTwips(2) : 0.0f;
        const QRect rect = twipsToPixels(at.left, at.top, pixelsToTwips(n.width()) + extra,
                                         pixelsToTwips(n.height()) + extra);
        parts.push_back(naturalPart(at.picture, innerRect(rect), dpr));
    }
    views_->ahead(parts);
}

void Image::fitToPicture() {
    if (stretch_ || !picture_)
        return;
    const QSize n = picture_->naturalPixels();
    const float extra = border_ ? pixelsToTwips(2) : 0.0f;
    width_ = pixelsToTwips(n.width()) + extra;
    height_ = pixelsToTwips(n.height()) + extra;
    applyGeometry();
}

void Image::setPicture(const PictureRef& picture) {
    picture_ = picture;
    naturalReady_ = false;
    if (!picture_)
        views_.reset(); // nothing shown: no decoded part is kept, nor any decoded ahead
    fitToPicture();
    repaint();
}

void Image::setStretch(Flag on) {
    stretch_ = on ? True : False;
    fitToPicture();
    repaint();
}

void Image::setBorderSingle(Flag on) {
    border_ = on ? True : False;
    repaint();
}

} // namespace platform
