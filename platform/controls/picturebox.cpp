#include "platform/controls/picturebox.h"

#include "platform/controls/accessibility_events.h"
#include "platform/core/twips.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace platform {

class PictureBox::Widget final : public QFrame, public ControlLink {
public:
    using QFrame::QFrame;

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
        else if (b->picture_)
            p.drawImage(inner.topLeft(), b->picture_->imageAt(b->picture_->naturalPixels()));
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
    // The wheel over a box, or over what it holds that does not take the wheel (its windowless
    // controls, a box inside it), comes here; unhandled it goes on to the box's container.
    void wheelEvent(QWheelEvent* e) override {
        if (control && control->raiseWheel(*e))
            e->accept();
        else
            e->ignore();
    }
    void focusInEvent(QFocusEvent* e) override {
        QFrame::focusInEvent(e);
        if (control)
            control->raiseGotFocus(e->reason());
    }
    // The keys of a box inside it (the sheet in its viewport) come here when that box does not
    // take them.
    void keyPressEvent(QKeyEvent* e) override {
        if (control && control->raiseKeyDown(*e))
            e->accept();
        else
            QFrame::keyPressEvent(e);
    }
};

PictureBox::PictureBox(const QString& name, QWidget* parent, Border border)
    : Control(name, new Widget(parent))
    , border_(border) {
    auto* w = static_cast<Widget*>(widget());
    if (border == Border::FixedSingle) {
        w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        w->setLineWidth(2);
    } else {
        w->setFrameStyle(QFrame::NoFrame);
    }
    w->setMouseTracking(true);
    w->setFocusPolicy(Qt::StrongFocus);
    // What the box shows hangs from its top left corner (the background, the picture, the
    // persistent image, the contained controls): a box that grows draws only the strip it gains,
    // so the sheet that grows below the viewport draws nothing. A border moves with the edges,
    // so a bordered box draws itself whole.
    if (border != Border::FixedSingle)
        w->setAttribute(Qt::WA_StaticContents);
    // Contained controls sit in the inner area, inside the border.
    client_ = new QWidget(w);
    client_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    client_->setMouseTracking(true);
    client_->setAttribute(Qt::WA_StaticContents);
    client_->show();
}

QWidget* PictureBox::clientWidget() const {
    return client_;
}

bool PictureBox::isBoxWidget(const QObject* object) {
    return dynamic_cast<const Widget*>(object) != nullptr;
}

int PictureBox::borderPixels() const {
    return border_ == Border::FixedSingle ? 2 : 0;
}

float PictureBox::scaleWidth() const {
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
    if (autoSize_ && picture_)
        setPicture(picture_);
}

void PictureBox::sizeChanged() {
    const int b = borderPixels();
    const QRect px = twipsToPixels(left_, top_, width_, height_);
    client_->setGeometry(b, b, std::max(0, px.width() - 2 * b), std::max(0, px.height() - 2 * b));
    // A persistent image, where there is one, follows the inner size; what was drawn stays where
    // it was. A box without one (the sheet, the viewport) allocates nothing however tall it grows.
    // What a resize uncovers the toolkit draws by itself; a box whose size did not change (the
    // sheet is given its height after every thumbnail) draws nothing again.
    const QSize size = client_->size();
    if (!persistent_.isNull() && persistent_.deviceIndependentSize() != QSizeF(size)) {
        QImage grown = canvas(size);
        QPainter p(&grown);
        p.drawImage(0, 0, persistent_);
        p.end();
        persistent_ = grown;
        widget()->update();
    }
}

QImage PictureBox::canvas(QSize size) const {
    // As many pixels as the screen shows for the box: what is drawn stays sharp at any device
    // pixel ratio, while every place and size drawn into it is a logical pixel.
    const qreal ratio = widget()->devicePixelRatioF();
    QImage img(size * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(backColor_);
    return img;
}

QImage PictureBox::freshImage() const {
    QImage fresh = canvas(client_->size());
    if (picture_ && !fresh.isNull()) {
        QPainter p(&fresh);
        const QSize natural = picture_->naturalPixels();
        p.drawImage(QRect(QPoint(0, 0), natural),
                    picture_->imageAt(natural * fresh.devicePixelRatio()));
    }
    return fresh;
}

void PictureBox::resetImage() {
    // With automatic redraw on, the background and the picture start the persistent image that
    // drawing then fills; without it nothing is kept and the box paints them directly.
    persistent_ = autoRedraw_ ? freshImage() : QImage();
    widget()->update();
}

void PictureBox::setPicture(const PictureRef& picture) {
    picture_ = picture;
    if (picture_ && autoSize_) {
        const QSize n = picture_->naturalPixels();
        const float extra = pixelsToTwips(2 * borderPixels());
        width_ = pixelsToTwips(n.width()) + extra;
        height_ = pixelsToTwips(n.height()) + extra;
        applyGeometry();
        sizeChanged();
    }
    resetImage();
}

DeviceContext PictureBox::hDC() {
    if (persistent_.isNull())
        persistent_ = freshImage();
    else if (persistent_.deviceIndependentSize() != QSizeF(client_->size()))
        sizeChanged();
    widget()->update();
    return &persistent_;
}

PictureRef PictureBox::image() const {
    const QImage& img = persistent_.isNull() ? freshImage() : persistent_;
    return pictureFromImage(img.convertToFormat(QImage::Format_ARGB32));
}

} // namespace platform
