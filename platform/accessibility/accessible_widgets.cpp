// Forms and picture boxes as assistive technology sees them: a form is a window, called by its
// caption, at its outer place; a picture box is a panel that holds other controls.
#include "platform/accessibility/accessible_interfaces.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace platform::accessibility {

namespace {

// Qt describes a top-level widget as a client area at its inner place; a form is a window, and
// its place is that of its frame, as the form's own left, top, width and height are.
class FormInterface final : public QAccessibleWidget {
public:
    explicit FormInterface(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    QRect rect() const override { return widget()->frameGeometry(); }
};

} // namespace

QAccessibleInterface* makeFormInterface(QWidget* window) {
    return new FormInterface(window);
}

QAccessibleInterface* makePictureBoxInterface(QWidget* box) {
    // Qt calls a frame a frame, which a screen reader announces as a window.
    return new QAccessibleWidget(box, QAccessible::Pane);
}

void hearCaptionChanged(QWidget* window) {
    // Qt does not announce a new window title by itself.
    if (!window || !QAccessible::isActive())
        return;
    QAccessibleEvent event(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform::accessibility
