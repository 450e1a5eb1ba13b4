#pragma once

#include "platform/controls/control.h"
#include "platform/pictures/devicecontext.h"
#include "platform/pictures/picture.h"

#include <QColor>
#include <QImage>

namespace platform {

/// Border styles of picture boxes, images and labels.
enum class Border {
    None,
    FixedSingle, ///< a picture box's default: a sunken 3-D frame, 2 pixels on each side
};

/// A picture box: a container that can show a picture and keeps a persistent image that drawing
/// fills while automatic redraw is on.
class PictureBox final : public Control, public Container {
public:
    PictureBox(const QString& name, QWidget* parent, Border border = Border::FixedSingle);

    QWidget* clientWidget() const override;
    /// Whether an object is the widget of a picture box.
    static bool isBoxWidget(const QObject* object);

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& c);
    Flag autoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(Flag on) { autoRedraw_ = on ? True : False; }
    /// With automatic sizing on, a picture gives the box its natural size (plus the border).
    Flag autoSize() const { return autoSize_; }
    void setAutoSize(Flag on);
    Border border() const { return border_; }

    /// The inner size in twips: the size less the border.
    float scaleWidth() const;
    float scaleHeight() const;

    PictureRef picture() const { return picture_; }
    /// The empty picture (nullptr) clears the box to its background, keeping its size.
    void setPicture(const PictureRef& picture);

    /// The device context: the persistent image, sized to the inner area.
    DeviceContext hDC();
    /// The persistent image as a picture of its own.
    PictureRef image() const;

    /// Where drawing into the persistent image begins, in twips: its top left corner, which
    /// nothing moves.
    float currentX() const { return currentX_; }
    float currentY() const { return currentY_; }

private:
    class Widget;
    void sizeChanged() override;
    void resetImage();
    QImage canvas(QSize size) const;
    QImage freshImage() const;
    int borderPixels() const;

    QWidget* client_ = nullptr;
    QColor backColor_ = QColor(0xC0, 0xC0, 0xC0);
    Flag autoRedraw_ = False;
    Flag autoSize_ = False;
    Border border_;
    PictureRef picture_;
    QImage persistent_;
    float currentX_ = 0;
    float currentY_ = 0;
};

} // namespace platform
