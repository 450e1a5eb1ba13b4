#include "platform/image.h"

#include "platform/twips.h"

#include <QPainter>
#include <QWidget>

namespace platform {

Image::Image(const QString& name, Container& host)
    : WindowlessControl(name, host) {}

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
            // At natural size from the top-left corner, as large as the picture is.
            const QSize natural = picture_->naturalPixels();
            const QSize full(qRound(natural.width() * dpr), qRound(natural.height() * dpr));
            p.drawImage(QRect(area.topLeft(), natural), picture_->imageAt(full));
        }
    }
    if (border_) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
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
