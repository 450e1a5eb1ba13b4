#pragma once

#include "platform/controls/windowless.h"
#include "platform/pictures/naturalview.h"
#include "platform/pictures/picture.h"

#include <memory>
#include <vector>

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

    /// Stretch off, a picture is drawn at its natural size from its own pixels, of which only the
    /// part inside the container's client area is decoded, off the GUI thread; until that part
    /// is ready the display image stands in for it, enlarged; it stays when the file is gone or
    /// no longer a picture. A file replaced by another picture shows that picture's part.
    ///
    /// Decodes ahead what the control would show of each picture if it were given that picture
    /// with its top-left corner at (left, top) twips, so that it shows at once when it comes;
    /// what was decoded ahead before and is not among these is dropped.
    struct Placement {
        PictureRef picture;
        float left = 0;
        float top = 0;
    };
    void decodeAhead(const std::vector<Placement>& placements);
    /// Whether the last drawing had the picture's own natural-size part decoded (drawn, or, for
    /// a file that no longer decodes, the stand-in for good) rather than still under way.
    bool naturalPartReady() const { return naturalReady_; }
    /// How many decoded parts the control holds: the one shown and those decoded ahead.
    int naturalPartsHeld() const { return views_ ? views_->held() : 0; }
    /// How long a natural-size part takes to decode (NaturalViews::decodeMs), 0 before any.
    double naturalDecodeMs() const { return views_ ? views_->decodeMs() : 0; }

private:
    void paint(QPainter& painter, const QRect& rect) const override;
    void paintNatural(QPainter& painter, const QRect& area) const;
    NaturalPart naturalPart(const PictureRef& picture, const QRect& area, qreal dpr) const;
    void fitToPicture();
    QRect innerRect(const QRect& rect) const;

    PictureRef picture_;
    Flag stretch_ = False;
    Flag border_ = False;
    mutable std::unique_ptr<NaturalViews> views_;
    mutable bool naturalReady_ = false;
};

} // namespace platform
