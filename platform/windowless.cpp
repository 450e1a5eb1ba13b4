/*
 * Lets controls without a window of their own share one widget, the layer, which lies over the
 * container's client area. A control joins the layer when constructed and leaves it when
 * destroyed; in between, its moves and visibility changes mark rectangles for repainting. The
 * layer paints the visible controls in the order they were added and hands mouse events to the
 * pressed control or the topmost one under the pointer. Events over no control go on to the
 * container.
 */
#include "platform/windowless.h"

#include "platform/accessibility.h"
#include "platform/paths.h"
#include "platform/twips.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace platform {

WindowlessControl::WindowlessControl(const QString& name, Container& host, QAccessible::Role role)
    : Control(name, nullptr)
    , host_(&host)
    , layer_(&windowlessLayerOf(host))
    , role_(role) {
    layer_->add(this);
    accessibility::controlCreated(*this);
}

WindowlessControl::~WindowlessControl() {
    // Told first, while the control is still in its layer and can be asked about its place there.
    accessibility::controlDestroying(*this);
    if (layer_) {
        layer_->invalidate(shownAt_);
        layer_->remove(this);
    }
}

void WindowlessControl::copyPlaceAndHandlers(const WindowlessControl& source) {
    move(source.left_, source.top_, source.width_, source.height_);
    onMouseDown = source.onMouseDown;
    onMouseMove = source.onMouseMove;
    onMouseUp = source.onMouseUp;
}

QRect WindowlessControl::pixelRect() const {
    return twipsToPixels(left_, top_, width_, height_);
}

void WindowlessControl::repaint() const {
    if (layer_ && visible() == True)
        layer_->invalidate(pixelRect());
}

QString WindowlessControl::accessibleName() const {
    return displayName(accessibleName_);
}

void WindowlessControl::setAccessibleName(const QString& name) {
    accessibleName_ = name;
    nameChanged();
}

void WindowlessControl::nameChanged() const {
    accessibility::controlRenamed(*this);
}

void WindowlessControl::applyGeometry() {
    if (!layer_)
        return;
    const QRect now = pixelRect();
    // A move dirties both the old and the new place. A hidden control leaves shownAt_ alone, as
    // visibilityChanged() sets it on showing; accessibility hears of the move either way.
    if (visible() == True && now != shownAt_) {
        layer_->invalidate(shownAt_);
        layer_->invalidate(now);
        shownAt_ = now;
    }
    accessibility::controlMoved(*this);
}

void WindowlessControl::visibilityChanged() {
    if (!layer_)
        return;
    if (visible() == True) {
        shownAt_ = pixelRect();
        layer_->invalidate(shownAt_);
    } else {
        // The last shown place is what must be wiped, whatever the geometry says now.
        layer_->invalidate(shownAt_);
    }
    accessibility::controlShownOrHidden(*this);
}

WindowlessLayer::WindowlessLayer(QWidget* client)
    : QWidget(client) {
    setObjectName(QStringLiteral("windowless"));
    setMouseTracking(true);
    setGeometry(client->rect());
    client->installEventFilter(this);
    accessibility::install();
    // Puts the layer beneath the client's other child widgets, so that real windows cover the
    // windowless controls.
    lower();
    show();
}

bool WindowlessLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed; true would keep the resize from the client itself.
    return false;
}

void WindowlessLayer::add(WindowlessControl* c) {
    // Keeps the position so that remove() can erase without a search; it must stay valid while
    // other controls come and go.
    c->place_ = controls_.insert(controls_.end(), c);
    order_.append(c);
}

void WindowlessLayer::remove(WindowlessControl* c) {
    // Otherwise the next mouse event would go to a control that is gone.
    if (pressed_ == c)
        pressed_ = nullptr;
    controls_.erase(c->place_);
    order_.remove(c);
}

int WindowlessLayer::indexOfControl(const WindowlessControl& c) const {
    return c.layer_ == this ? order_.indexOf(&c) : -1;
}

void WindowlessLayer::invalidate(const QRect& rect) {
    // Thousands of thumbnails move or go at once: the toolkit is told one growing rectangle, not
    // a region of thousands of pieces.
    if (rect.isEmpty() || dirty_.contains(rect))
        return;
    // Rectangles of 10 x 10 at x 0 and x 90 on one row become one of 100 x 10.
    dirty_ |= rect;
    update(dirty_.intersected(this->rect()));
}

bool WindowlessLayer::event(QEvent* e) {
    // Cleared before painting starts: a stale dirty_ would make invalidate() take new rectangles
    // as already requested and skip their update.
    if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
        dirty_ = QRect();
    if (e->type() == QEvent::ToolTip)
        return showToolTip(static_cast<QHelpEvent*>(e));
    return QWidget::event(e);
}

WindowlessControl* WindowlessLayer::controlAt(const QPoint& p) const {
    // Runs against the painting order, so that the control drawn last, on top, is found first.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->visible() == True && (*it)->pixelRect().contains(p))
            return *it;
    return nullptr;
}

void WindowlessLayer::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect dirty = e->rect();
    for (const WindowlessControl* c : controls_) {
        if (c->visible() != True)
            continue;
        const QRect r = c->pixelRect();
        if (!r.intersects(dirty))
            continue;
        // Keeps one control's clip and painter settings from reaching the next.
        p.save();
        p.setClipRect(r);
        c->paint(p, r);
        p.restore();
    }
}

MouseArgs WindowlessLayer::argsFor(const WindowlessControl& c, const QMouseEvent& e,
                                   bool forMove) const {
    MouseArgs a = mouseArgs(e, forMove);
    // Twips from the control's own corner, negative left of it or above it.
    a.x -= c.left();
    a.y -= c.top();
    return a;
}

void WindowlessLayer::forward(QMouseEvent* e) {
    // Over no control: the container's own event.
    QWidget* target = parentWidget();
    if (!target)
        return;
    QMouseEvent copy(e->type(), mapToParent(e->position()), e->scenePosition(), e->globalPosition(),
                     e->button(), e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(target, &copy);
}

void WindowlessLayer::mousePressEvent(QMouseEvent* e) {
    WindowlessControl* c = pressed_ ? pressed_ : controlAt(e->position().toPoint());
    // Set before the handler runs: if the handler destroys the control, remove() clears pressed_,
    // which a later assignment would undo.
    pressed_ = c;
    if (!c) {
        forward(e);
        return;
    }
    c->raiseMouseDown(argsFor(*c, *e, false));
}

void WindowlessLayer::mouseMoveEvent(QMouseEvent* e) {
    // A drag stays with the pressed control even outside its rectangle; with no button down,
    // pressed_ is ignored.
    WindowlessControl* c = pressed_ && e->buttons() ? pressed_ : controlAt(e->position().toPoint());
    if (!c) {
        forward(e);
        return;
    }
    c->raiseMouseMove(argsFor(*c, *e, true));
}

void WindowlessLayer::mouseReleaseEvent(QMouseEvent* e) {
    WindowlessControl* c = pressed_ ? pressed_ : controlAt(e->position().toPoint());
    // The target is picked before this, so the last release still reaches the pressed control.
    // With two buttons down, the first release keeps the capture.
    if (!e->buttons())
        pressed_ = nullptr;
    if (!c) {
        forward(e);
        return;
    }
    c->raiseMouseUp(argsFor(*c, *e, false));
}

WindowlessLayer& windowlessLayerOf(Container& host) {
    QWidget* client = host.clientWidget();
    for (QObject* child : client->children())
        if (auto* layer = dynamic_cast<WindowlessLayer*>(child))
            return *layer;
    // Owned by the client as its parent, and found among its children on the next call.
    return *new WindowlessLayer(client);
}

} // namespace platform
