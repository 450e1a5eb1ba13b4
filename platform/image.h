#pragma once

#include "platform/picture.h"
#include "platform/windowless.h"

#include <memory>

namespace platform {

/// An image control: shows a picture, at its natural size (the control takes that size when a
/// picture is assigned) or, with stretch on, scaled to the control. Windowless: its container
/// draws it. Assistive technology sees it as a graphic called by the name it is given.
class Image final : public WindowlessControl {
public:
    Image(const QString& name, Container& host);
    /// A hidden copy of another image with its size and settings but no picture (control arrays).
    static std::unique_ptr<Image> copyOf(const Image& source, const QString& name);

    PictureRef picture() const { return picture_; }
    void setPicture(const PictureRef& picture);
    Flag stretch() const { return stretch_; }
    /// Switching stretch on keeps the size; switching it off gives the natural size back.
    void setStretch(Flag on);
    Flag borderSingle() const { return border_; }
    void setBorderSingle(Flag on);

    /// The device-pixel box in which a stretched picture is drawn (the inner area times the
    /// screen's device pixel ratio): the size worth decoding ahead.
    QSize displaySize() const;

private:
    void paint(QPainter& painter, const QRect& rect) const override;
    void fitToPicture();
    QRect innerRect(const QRect& rect) const;

    PictureRef picture_;
    Flag stretch_ = False;
    Flag border_ = False;
};

} // namespace platform
