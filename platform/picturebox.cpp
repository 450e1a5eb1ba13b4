/*
 * Keeps an off-screen image the size of the area inside the border; drawing code paints into it
 * through hDC(), and a paint event copies it to the screen. sizeChanged() carries the old pixels
 * into an image of the new size, while resetImage() drops them and starts again from the back
 * colour and the picture. With auto size on, setPicture() runs both in that order, so that the
 * image is rebuilt at the fitted size. Mouse events go to the control as long as the widget is
 * linked to one.
 */
#include "platform/picturebox.h"

#include "platform/twips.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

class PictureBox::Widget final : public QFrame, public ControlLink {
public:
    using QFrame::QFrame;

    // The cast is unchecked, so control must be null or a PictureBox; null stays null, which
    // paintEvent() tests for.
    PictureBox* box() const { return static_cast<PictureBox*>(control); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        PictureBox* b = box();
        if (!b)
            return;
        QPainter p(this);
        const QRect inner = contentsRect();
        p.fillRect(inner, b->backColor_);
        if (!b->persistent_.isNull())
            p.drawImage(inner.topLeft(), b->persistent_);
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

PictureBox::PictureBox(const QString& name, QWidget* parent, Border border)
    : Control(name, new Widget(parent))
    , border_(border) {
    auto* w = static_cast<Widget*>(widget());
    if (border == Border::FixedSingle) {
        w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // Must agree with borderPixels(), from which the inner area and the scale sizes are worked
        // out.
        w->setLineWidth(2);
    } else {
        w->setFrameStyle(QFrame::NoFrame);
    }
    w->setMouseTracking(true);
    w->setFocusPolicy(Qt::StrongFocus);
    // Contained controls sit in the inner area, inside the border.
    client_ = new QWidget(w);
    client_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    client_->setMouseTracking(true);
    client_->show();
}

QWidget* PictureBox::clientWidget() const {
    return client_;
}

int PictureBox::borderPixels() const {
    return border_ == Border::FixedSingle ? 2 : 0;
}

float PictureBox::scaleWidth() const {
    // The outer width is in twips and the border is taken off both sides: with FixedSingle that is
    // 2 * 2 = 4 pixels.
    return width_ - pixelsToTwips(2 * borderPixels());
}

float PictureBox::scaleHeight() const {
    return height_ - pixelsToTwips(2 * borderPixels());
}

void PictureBox::setBackColor(const QColor& c) {
    backColor_ = c;
    resetImage();
}

void PictureBox::setAutoSize(Flag on) {
    autoSize_ = on ? True : False;
    // Setting the same picture again fits the box to it at once, and also discards what was drawn
    // over it.
    if (autoSize_ && picture_)
        setPicture(picture_);
}

void PictureBox::sizeChanged() {
    const int b = borderPixels();
    const QRect px = twipsToPixels(left_, top_, width_, height_);
    // A box narrower than its borders gets an empty inner area: 3 pixels wide with a border of 2
    // gives -1, held at 0.
    client_->setGeometry(b, b, std::max(0, px.width() - 2 * b), std::max(0, px.height() - 2 * b));
    // The persistent image follows the inner size; what was drawn stays where it was.
    const QSize size = client_->size();
    if (persistent_.size() != size) {
        // A new QImage has undefined contents, so it is filled before the old one is laid over it.
        // Shrinking crops the drawing for good.
        QImage grown(size, QImage::Format_ARGB32_Premultiplied);
        grown.fill(backColor_);
        if (!persistent_.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, persistent_);
        }
        persistent_ = grown;
    }
    widget()->update();
}

void PictureBox::resetImage() {
    QImage fresh(client_->size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(backColor_);
    // An empty inner area gives a null image, which a QPainter cannot paint on.
    if (picture_ && !fresh.isNull()) {
        QPainter p(&fresh);
        const QImage img = picture_->imageAt(picture_->naturalPixels());
        p.drawImage(0, 0, img);
    }
    persistent_ = fresh;
    widget()->update();
}

void PictureBox::setPicture(const PictureRef& picture) {
    picture_ = picture;
    if (picture_ && autoSize_) {
        const QSize n = picture_->naturalPixels();
        // The border is added so that the inner area equals the picture: 100 pixels wide in a
        // FixedSingle box makes 104.
        const float extra = pixelsToTwips(2 * borderPixels());
        width_ = pixelsToTwips(n.width()) + extra;
        height_ = pixelsToTwips(n.height()) + extra;
        applyGeometry();
        sizeChanged();
    }
    resetImage();
}

DeviceContext PictureBox::hDC() {
    // Drawing may happen before the box was ever sized on screen; keep the image's size in step.
    if (persistent_.size() != client_->size())
        sizeChanged();
    // update() only queues a paint event, so the caller's drawing is done by the time the image is
    // shown.
    widget()->update();
    return &persistent_;
}

PictureRef PictureBox::image() const {
    // The conversion makes a separate image, so later drawing in the box does not alter the
    // picture returned.
    return pictureFromImage(persistent_.convertToFormat(QImage::Format_ARGB32));
}

} // namespace platform
