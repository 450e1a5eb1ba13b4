#pragma once

#include "platform/controls/windowless.h"

#include <QFont>

#include <memory>

namespace platform {

/// A label: a caption in a box, optionally bordered and centred. Windowless: its container
/// draws it.
class Label final : public WindowlessControl {
public:
    Label(const QString& name, Container& host);
    static std::unique_ptr<Label> copyOf(const Label& source, const QString& name);

    const QString& caption() const { return caption_; }
    void setCaption(const QString& text);
    /// Whether the caption, as shown, fits in one line within the box's inner width (inside the
    /// border's margins); one that does not is cut at the box's edges.
    bool captionFits() const;
    /// A label is called by its caption, as it shows it.
    QString accessibleName() const override;
    Flag borderSingle() const { return border_; }
    void setBorderSingle(Flag on);
    /// 0 left, 1 right, 2 centre.
    int alignment() const { return alignment_; }
    void setAlignment(int a);
    const QFont& font() const { return font_; }
    void setFont(const QFont& f);

private:
    void paint(QPainter& painter, const QRect& rect) const override;

    QString caption_;
    QString shown_; ///< the caption as the user sees it
    QFont font_;
    Flag border_ = False;
    int alignment_ = 0;
};

} // namespace platform
