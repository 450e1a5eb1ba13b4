/*
 * Keeps a control's place, size and visibility and mirrors them onto a Qt widget, which may be
 * null or already destroyed, so the widget is tested before use. Setters store the value first,
 * then update the widget, then call the size or visibility hook. In the other direction, Qt events
 * are turned into plain arguments and handed to the control's handlers through dispatch.
 */
#include "platform/controls/control.h"

#include "platform/controls/dispatch.h"
#include "platform/controls/form.h"
#include "platform/core/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace platform {

int shiftMask(Qt::KeyboardModifiers m) {
    int mask = 0;
    if (m & Qt::ShiftModifier)
        mask |= mouse::Shift;
    if (m & Qt::ControlModifier)
        mask |= mouse::Ctrl;
    if (m & Qt::AltModifier)
        mask |= mouse::Alt;
    return mask;
}

namespace {

int buttonsOf(Qt::MouseButtons b) {
    int mask = 0;
    if (b & Qt::LeftButton)
        mask |= mouse::Left;
    if (b & Qt::RightButton)
        mask |= mouse::Right;
    if (b & Qt::MiddleButton)
        mask |= mouse::Middle;
    return mask;
}

} // namespace

// A press or release reports the one button that changed. Qt gives no single button for a move, so
// a move reports those held: left and right together give Left | Right, and none gives 0.
MouseArgs mouseArgs(const QMouseEvent& e, bool forMove) {
    MouseArgs a;
    a.button = forMove ? buttonsOf(e.buttons()) : buttonsOf(e.button());
    a.shift = shiftMask(e.modifiers());
    a.x = pixelsToTwips(e.position().x());
    a.y = pixelsToTwips(e.position().y());
    return a;
}

Control::Control(QString name, QWidget* widget)
    : name_(std::move(name))
    , widget_(widget) {
    if (!widget)
        return;
    widget->setObjectName(name_);
    // The way back from widget to control, for widgets that carry a link. The destructor clears
    // it, since the widget outlives the control.
    if (auto* link = dynamic_cast<ControlLink*>(widget))
        link->control = this;
    // An explicit hide keeps a child widget from appearing along with its parent; it shows only
    // after setVisible.
    widget->hide();
}

Control::~Control() {
    // The widget may already be gone with its parent; a QPointer knows. It is deleted later, not
    // now, since the control may be removed by a handler of its own widget's event.
    if (QWidget* w = widget_.data()) {
        // Until the event loop deletes the widget, events can still reach it; the null link tells
        // it that its control is gone.
        if (auto* link = dynamic_cast<ControlLink*>(w))
            link->control = nullptr;
        w->hide();
        w->deleteLater();
    }
}

// Pixels are computed afresh from the stored twips each time, so rounding does not build up over
// repeated moves.
void Control::applyGeometry() {
    if (widget_)
        widget_->setGeometry(twipsToPixels(left_, top_, width_, height_));
}

void Control::setLeft(float v) {
    left_ = v;
    applyGeometry();
}

void Control::setTop(float v) {
    top_ = v;
    applyGeometry();
}

void Control::setWidth(float v) {
    width_ = v;
    applyGeometry();
    sizeChanged();
}

void Control::setHeight(float v) {
    height_ = v;
    applyGeometry();
    sizeChanged();
}

// Sets all four values before touching the widget, so it goes through one geometry change and one
// sizeChanged call, with no half-moved state between.
void Control::move(float l, float t, float w, float h) {
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    applyGeometry();
    sizeChanged();
}

void Control::setVisible(Flag v) {
    const Flag was = visible_;
    // Any non-zero value is stored as True, which keeps the comparisons with True valid.
    visible_ = v ? True : False;
    if (widget_)
        widget_->setVisible(visible_ == True);
    if (was != visible_)
        visibilityChanged();
}

void Control::holdDrawing(bool held) {
    // Qt draws the whole widget again when its updates come back on.
    if (widget_)
        widget_->setUpdatesEnabled(!held);
}

void Control::setFocus() {
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

bool Control::hasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    // Focus on a widget nested inside this one counts as the control's own.
    return widget_ && focus && (focus == widget_ || widget_->isAncestorOf(focus));
}

Flag Control::tabStop() const {
    return widget_ && (widget_->focusPolicy() & Qt::TabFocus) ? True : False;
}

void Control::setTabStop(Flag on) {
    if (!widget_)
        return;
    const int policy = widget_->focusPolicy();
    // Only the Tab bit changes, so a widget that takes focus by click still does after its tab
    // stop is turned off.
    widget_->setFocusPolicy(
        static_cast<Qt::FocusPolicy>(on ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
}

void Control::refuseFocus() {
    if (widget_)
        widget_->setFocusPolicy(Qt::NoFocus);
}

void Control::setFocusProxy(Control* other) {
    if (widget_)
        widget_->setFocusProxy(other ? other->widget() : nullptr);
}

// Takes twips relative to the control and returns screen pixels. Without a widget there is nothing
// to map from, and the result stays relative to the control.
QPoint Control::screenPoint(float x, float y) const {
    const QPoint at(twipsToPixels(x), twipsToPixels(y));
    return widget_ ? widget_->mapToGlobal(at) : at;
}

void Control::raiseGotFocus(Qt::FocusReason reason) {
    // A copy: the handler may remove this control.
    const FocusHandler handler = onGotFocus;
    if (!handler)
        return;
    FocusReason r = FocusReason::Other;
    // Tab in either direction counts as the keyboard; shortcuts, window activation and focus set
    // from code fall under Other.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        r = FocusReason::Keyboard;
    else if (reason == Qt::MouseFocusReason)
        r = FocusReason::Mouse;
    dispatch([&] { handler(r); });
}

void Control::raiseMouseDown(QMouseEvent& e) {
    raiseMouseDown(mouseArgs(e, false));
}

void Control::raiseMouseDown(const MouseArgs& a) {
    // A copy: the handler may remove this control.
    if (MouseHandler handler = onMouseDown)
        dispatch([&] { handler(a); });
}

void Control::raiseMouseMove(QMouseEvent& e) {
    raiseMouseMove(mouseArgs(e, true));
}

void Control::raiseMouseMove(const MouseArgs& a) {
    // A copy: the handler may remove this control.
    if (MouseHandler handler = onMouseMove)
        dispatch([&] { handler(a); });
}

void Control::raiseMouseUp(QMouseEvent& e) {
    raiseMouseUp(mouseArgs(e, false));
}

void Control::raiseMouseUp(const MouseArgs& a) {
    // A copy: the handler may remove this control.
    if (MouseHandler handler = onMouseUp)
        dispatch([&] { handler(a); });
}

// The result says whether a handler was there to hear the key, not what it did with it. Nothing
// after the dispatch touches a member, as the control may be gone by then.
bool Control::raiseKeyDown(const QKeyEvent& e) {
    // A copy: the handler may remove this control.
    const KeyHandler handler = onKeyDown;
    if (!handler)
        return false;
    const int code = keyCode(e.key());
    const int shift = shiftMask(e.modifiers());
    dispatch([&] { handler(code, shift); });
    return true;
}

bool Control::raiseWheel(const QWheelEvent& e) {
    // A copy: the handler may remove this control.
    const WheelHandler handler = onWheel;
    if (!handler)
        return false;
    WheelArgs a;
    a.angle = e.angleDelta().y();
    a.pixels = e.pixelDelta().y();
    a.shift = shiftMask(e.modifiers());
    // A purely sideways scroll, such as an angle delta of (120, 0), has no vertical part and is
    // reported as not handled.
    if (a.angle == 0 && a.pixels == 0)
        return false;
    dispatch([&] { handler(a); });
    return true;
}

} // namespace platform
