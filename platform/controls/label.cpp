/*
 * Draws one line of text in a box and keeps it in two forms: the caption as set, and its
 * displayName() form, which painting, measuring and the accessible name use. Setters store a value
 * and request a repaint, and paint() reads the fields afresh. captionFits() and paint() share
 * textRect(), so the width tested is the width drawn into.
 */
#include "platform/controls/label.h"

#include "platform/files/paths.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

namespace platform {

Label::Label(const QString& name, Container& host)
    : WindowlessControl(name, host, QAccessible::StaticText)
    , font_(host.clientWidget()->font()) {}

std::unique_ptr<Label> Label::copyOf(const Label& source, const QString& name) {
    auto copy = std::make_unique<Label>(name, source.host());
    copy->border_ = source.border_;
    copy->alignment_ = source.alignment_;
    copy->caption_ = source.caption_;
    copy->shown_ = source.shown_;
    copy->font_ = source.font_;
    copy->copyPlaceAndHandlers(source);
    return copy;
}

void Label::setCaption(const QString& text) {
    caption_ = text;
    // Names that are not valid text on the host show a replacement character.
    shown_ = displayName(text);
    repaint();
    nameChanged();
}

QString Label::accessibleName() const {
    return shown_;
}

void Label::setBorderSingle(Flag on) {
    border_ = on ? True : False;
    repaint();
}

void Label::setAlignment(int a) {
    alignment_ = a;
    repaint();
}

void Label::setFont(const QFont& f) {
    font_ = f;
    repaint();
}

namespace {

// Where the caption is drawn within the box.
QRect textRect(const QRect& box) {
    // The margins apply with or without a border: a box 100 pixels wide leaves 96 for text.
    return box.adjusted(2, 1, -2, -1);
}

} // namespace

bool Label::captionFits() const {
    const QFontMetricsF metrics = layer() ? QFontMetricsF(font_, layer()) : QFontMetricsF(font_);
    return metrics.horizontalAdvance(shown_) <= textRect(pixelRect()).width();
}

void Label::paint(QPainter& p, const QRect& rect) const {
    if (border_) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle, so
        // shrinking it keeps them inside the box.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    if (shown_.isEmpty())
        return;
    // Values other than 1 and 2 fall back to left, as setAlignment() stores any number.
    const Qt::Alignment h = alignment_ == 2   ? Qt::AlignHCenter
                            : alignment_ == 1 ? Qt::AlignRight
                                              : Qt::AlignLeft;
    p.setFont(font_);
    p.setPen(p.device() && layer() ? layer()->palette().color(QPalette::WindowText) : Qt::black);
    p.drawText(textRect(rect), h | Qt::AlignTop | Qt::TextSingleLine, shown_);
}

} // namespace platform
