/*
 * Shows a caption through a QLabel subclass that hands its mouse events to the control. The fields
 * hold the state: each setter stores its value, then refresh() writes the whole look to the
 * widget. A copy fills the fields directly and so must end with the same call.
 */
#include "platform/label.h"

#include "platform/paths.h"

#include <QLabel>
#include <QMouseEvent>

namespace platform {

class Label::Widget final : public QLabel, public ControlLink {
public:
    using QLabel::QLabel;

protected:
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

Label::Label(const QString& name, QWidget* parent)
    : Control(name, new Widget(parent)) {
    auto* w = static_cast<Widget*>(widget());
    // Without tracking, Qt sends moves only while a button is held.
    w->setMouseTracking(true);
    // A caption such as "<b>" shows as typed, not as markup.
    w->setTextFormat(Qt::PlainText);
    w->setWordWrap(false);
    refresh();
}

std::unique_ptr<Label> Label::copyOf(const Label& source, const QString& name) {
    auto copy = std::make_unique<Label>(name, source.widget()->parentWidget());
    copy->border_ = source.border_;
    copy->alignment_ = source.alignment_;
    copy->caption_ = source.caption_;
    copy->widget()->setFont(source.widget()->font());
    copy->move(source.left_, source.top_, source.width_, source.height_);
    copy->onMouseDown = source.onMouseDown;
    copy->onMouseMove = source.onMouseMove;
    copy->onMouseUp = source.onMouseUp;
    // The constructor's refresh saw an empty caption and default settings, which the widget would
    // otherwise keep.
    copy->refresh();
    return copy;
}

void Label::setCaption(const QString& text) {
    caption_ = text;
    refresh();
}

void Label::setBorderSingle(Flag on) {
    border_ = on ? True : False;
    refresh();
}

void Label::setAlignment(int a) {
    alignment_ = a;
    refresh();
}

// The cast holds because the constructor hands Control a Widget. caption_ keeps any escaped bytes,
// so caption() returns the text as it was set.
void Label::refresh() {
    auto* w = static_cast<Widget*>(widget());
    // Names that are not valid text on the host show a replacement character.
    w->setText(displayName(caption_));
    // A value other than 1 or 2, such as 3, aligns left.
    const Qt::Alignment h = alignment_ == 2   ? Qt::AlignHCenter
                            : alignment_ == 1 ? Qt::AlignRight
                                              : Qt::AlignLeft;
    w->setAlignment(h | Qt::AlignTop);
    w->setFrameStyle(border_ ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    w->setLineWidth(1);
}

} // namespace platform
