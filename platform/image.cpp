#include "platform/image.h"

#include "platform/twips.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace platform {

class Image::Widget final : public QWidget, public ControlLink {
public:
    using QWidget::QWidget;
    Image* image() const { return static_cast<Image*>(control); }

    QRect inner() const {
        return image() && image()->border_ ? rect().adjusted(1, 1, -1, -1) : rect();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        Image* img = image();
        if (!img)
            return;
        QPainter p(this);
        const QRect area = inner();
        if (img->picture_) {
            const QSize device = img->displaySize();
            const QSize natural = img->picture_->naturalPixels();
            if (img->stretch_) {
                p.drawImage(area, img->picture_->imageAt(device));
            } else {
                // At natural size from the top-left corner, as large as the picture is.
                const qreal dpr = devicePixelRatioF();
                const QSize full(qRound(natural.width() * dpr), qRound(natural.height() * dpr));
                p.drawImage(QRect(area.topLeft(), natural), img->picture_->imageAt(full));
            }
        }
        if (img->border_) {
            p.setPen(Qt::black);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (control)
            control->raiseMouseDown(*e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (control)
            control->raiseMouseMove(*e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (control)
            control->raiseMouseUp(*e);
    }
};

Image::Image(const QString& name, QWidget* parent)
    : Control(name, new Widget(parent)) {
    widget()->setMouseTracking(true);
    widget()->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

std::unique_ptr<Image> Image::copyOf(const Image& source, const QString& name) {
    auto copy = std::make_unique<Image>(name, source.widget()->parentWidget());
    copy->stretch_ = source.stretch_;
    copy->border_ = source.border_;
    copy->move(source.left_, source.top_, source.width_, source.height_);
    copy->onMouseDown = source.onMouseDown;
    copy->onMouseMove = source.onMouseMove;
    copy->onMouseUp = source.onMouseUp;
    return copy;
}

QSize Image::displaySize() const {
    const auto* w = static_cast<const Widget*>(widget());
    const QRect area = w->inner();
    const qreal dpr = w->devicePixelRatioF();
    return QSize(qRound(area.width() * dpr), qRound(area.height() * dpr));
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
    widget()->update();
}

void Image::setStretch(Flag on) {
    stretch_ = on ? True : False;
    fitToPicture();
    widget()->update();
}

void Image::setBorderSingle(Flag on) {
    border_ = on ? True : False;
    widget()->update();
}

} // namespace platform
