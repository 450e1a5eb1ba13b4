#include "platform/controls/windowless.h"

#include "platform/controls/accessibility_events.h"
#include "platform/core/twips.h"
#include "platform/files/paths.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace platform {

namespace {

// The height of a band of the index, in pixels: about a row of thumbnails.
constexpr int BandHeight = 128;
// A control taller than this many bands is kept apart and looked at by every query.
constexpr int MaxBandsPerControl = 32;

int bandOf(int y) {
    return y >= 0 ? y / BandHeight : -((-y - 1) / BandHeight) - 1;
}

} // namespace

WindowlessControl::WindowlessControl(const QString& name, Container& host, QAccessible::Role role)
    : Control(name, nullptr)
    , host_(&host)
    , layer_(&windowlessLayerOf(host))
    , role_(role) {
    layer_->add(this);
    accessibility::controlCreated(*this);
}

WindowlessControl::~WindowlessControl() {
    if (label_)
        label_->labelled_ = nullptr;
    if (labelled_)
        labelled_->label_ = nullptr;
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
    offersClicks_ = source.offersClicks_;
}

QPoint WindowlessControl::screenPoint(float x, float y) const {
    const QPoint at(twipsToPixels(left_ + x), twipsToPixels(top_ + y));
    return layer_ ? layer_->mapToGlobal(at) : at;
}

void WindowlessControl::click(int button) {
    MouseArgs a;
    a.button = button;
    a.x = width_ / 2;
    a.y = height_ / 2;
    raiseMouseDown(a);
    raiseMouseUp(a);
}

void WindowlessControl::setLabel(WindowlessControl& label) {
    if (label_)
        label_->labelled_ = nullptr;
    if (label.labelled_)
        label.labelled_->label_ = nullptr;
    label_ = &label;
    label.labelled_ = this;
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
    layer_->reindex(this);
    const QRect now = pixelRect();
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
        layer_->invalidate(shownAt_);
    }
    accessibility::controlShownOrHidden(*this);
}

WindowlessLayer::WindowlessLayer(QWidget* client)
    : QWidget(client) {
    setObjectName(QStringLiteral("windowless"));
    setMouseTracking(true);
    // Controls keep their places from the top left corner when the container grows.
    setAttribute(Qt::WA_StaticContents);
    setGeometry(client->rect());
    client->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* from, QWidget* to) { keyboardMoved(from, to); });
    lower();
    show();
}

bool WindowlessLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void WindowlessLayer::add(WindowlessControl* c) {
    c->place_ = controls_.insert(controls_.end(), c);
    order_.append(c);
    c->drawOrder_ = nextDrawOrder_++;
    reindex(c);
}

void WindowlessLayer::remove(WindowlessControl* c) {
    if (pressed_ == c)
        pressed_ = nullptr;
    if (focus_ == c) {
        invalidate(focusArea()); // the frame round its label goes with it
        focus_ = nullptr;
    }
    unindex(c);
    controls_.erase(c->place_);
    order_.remove(c);
}

int WindowlessLayer::indexOfControl(const WindowlessControl& c) const {
    return c.layer_ == this ? order_.indexOf(&c) : -1;
}

void WindowlessLayer::unindex(WindowlessControl* c) {
    const QRect was = c->indexedAt_;
    if (was.isEmpty())
        return;
    c->indexedAt_ = QRect();
    const auto drop = [c](std::vector<WindowlessControl*>& v) {
        const auto it = std::find(v.begin(), v.end(), c);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    };
    const int first = bandOf(was.top());
    const int last = bandOf(was.bottom());
    if (last - first >= MaxBandsPerControl) {
        drop(tall_);
        return;
    }
    for (int b = first; b <= last; ++b) {
        const auto it = bands_.find(b);
        if (it == bands_.end())
            continue;
        drop(it->second);
        if (it->second.empty())
            bands_.erase(it);
    }
}

void WindowlessLayer::reindex(WindowlessControl* c) {
    const QRect now = c->pixelRect();
    if (now == c->indexedAt_)
        return;
    unindex(c);
    // A control without area meets nothing: it is neither drawn nor hit.
    if (now.isEmpty())
        return;
    c->indexedAt_ = now;
    const int first = bandOf(now.top());
    const int last = bandOf(now.bottom());
    if (last - first >= MaxBandsPerControl) {
        tall_.push_back(c);
        return;
    }
    for (int b = first; b <= last; ++b)
        bands_[b].push_back(c);
}

template <typename Visit> void WindowlessLayer::visitNear(const QRect& rect, Visit&& visit) const {
    if (rect.isEmpty())
        return;
    for (WindowlessControl* c : tall_)
        visit(c);
    const int first = bandOf(rect.top());
    const int last = bandOf(rect.bottom());
    // A control filed under several bands is visited from the first of them that rect meets.
    const auto once = [&](int band, const std::vector<WindowlessControl*>& v) {
        for (WindowlessControl* c : v)
            if (std::max(bandOf(c->indexedAt_.top()), first) == band)
                visit(c);
    };
    if (std::int64_t(last) - first + 1 > std::int64_t(bands_.size())) {
        // A rectangle taller than what is filed: walking the filed bands is cheaper.
        for (const auto& [band, v] : bands_)
            if (band >= first && band <= last)
                once(band, v);
        return;
    }
    for (int b = first; b <= last; ++b) {
        const auto it = bands_.find(b);
        if (it != bands_.end())
            once(b, it->second);
    }
}

std::vector<WindowlessControl*> WindowlessLayer::controlsMeeting(const QRect& rect) const {
    std::size_t looked = 0;
    return meeting(rect, false, looked);
}

std::vector<WindowlessControl*> WindowlessLayer::meeting(const QRect& rect, bool visibleOnly,
                                                         std::size_t& looked) const {
    std::vector<WindowlessControl*> found;
    visitNear(rect, [&](WindowlessControl* c) {
        ++looked;
        if (c->indexedAt_.intersects(rect) && (!visibleOnly || c->visible() == True))
            found.push_back(c);
    });
    std::sort(found.begin(), found.end(),
              [](const WindowlessControl* a, const WindowlessControl* b) {
                  return a->drawOrder_ < b->drawOrder_;
              });
    return found;
}

QRect WindowlessLayer::visibleRect() const {
    // Nothing is drawn while the layer is hidden, or its container's drawing is held.
    if (!isVisible() || !updatesEnabled())
        return {};
    QRect seen = rect();
    // Each ancestor clips its children to its own rectangle; origin is the ancestor's top left
    // corner in the layer's pixels.
    QPoint origin(0, 0);
    for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        origin -= w->pos();
        seen &= QRect(origin, w->parentWidget()->size());
        if (seen.isEmpty())
            return {};
    }
    return seen;
}

void WindowlessLayer::invalidate(const QRect& rect) {
    // Only what can be seen is drawn again: a control that changes below the viewport costs no
    // paint, and the toolkit draws what scrolls into sight by itself.
    const QRect seen = rect & visibleRect();
    if (seen.isEmpty())
        return;
    // Many visible thumbnails move or go at once: the toolkit is told one growing rectangle, not
    // a region of many pieces.
    dirty_ |= seen;
    update(dirty_);
}

bool WindowlessLayer::event(QEvent* e) {
    if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
        dirty_ = QRect();
    if (e->type() == QEvent::ToolTip)
        return showToolTip(static_cast<QHelpEvent*>(e));
    return QWidget::event(e);
}

WindowlessControl* WindowlessLayer::controlAt(const QPoint& p) const {
    WindowlessControl* top = nullptr;
    visitNear(QRect(p, QSize(1, 1)), [&](WindowlessControl* c) {
        if (c->visible() == True && c->indexedAt_.contains(p) &&
            (!top || c->drawOrder_ > top->drawOrder_))
            top = c;
    });
    return top;
}

void WindowlessLayer::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect dirty = e->rect();
    examined_ = 0;
    for (const WindowlessControl* c : meeting(dirty, true, examined_)) {
        const QRect r = c->pixelRect();
        p.save();
        p.setClipRect(r);
        c->paint(p, r);
        p.restore();
    }
    const QRect frame = focusFrame();
    if (frame.intersects(dirty)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = frame;
        // Drawn however the keyboard came (some styles draw it only after a Tab): it shows where
        // the keys act.
        option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

QRect WindowlessLayer::focusFrame() const {
    if (!focus_ || focus_->visible() != True || !hasKeyboard())
        return {};
    // Round the control and its label, where there is one (a thumbnail and its caption), inside
    // their edges, where their borders lie: thumbnails stand closer together than a frame's width.
    return focusArea().adjusted(1, 1, -1, -1);
}

QRect WindowlessLayer::focusArea() const {
    if (!focus_)
        return {};
    QRect r = focus_->pixelRect();
    if (const WindowlessControl* label = focus_->label())
        r |= label->pixelRect();
    return r;
}

bool WindowlessLayer::hasKeyboard() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    for (const QWidget* w = this; w && !w->isWindow(); w = w->parentWidget())
        if (w == focus)
            return true;
    return false;
}

void WindowlessLayer::setFocusControl(WindowlessControl* c) {
    if (c && c->layer_ != this)
        return;
    if (c == focus_)
        return;
    if (focus_)
        invalidate(focusArea());
    focus_ = c;
    if (!focus_)
        return;
    invalidate(focusArea());
    if (hasKeyboard())
        announceFocusLater();
}

void WindowlessLayer::announceFocusLater() {
    // Told once the events of the moment have run, and only of where the focus stands then. The
    // container that took the keyboard is not told of as focused meanwhile (the accessibility
    // layer leaves its focus out), so that a screen reader lands on the control.
    if (focusAnnouncing_ || !QAccessible::isActive())
        return;
    focusAnnouncing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            focusAnnouncing_ = false;
            if (focus_ && hasKeyboard())
                accessibility::controlFocused(*focus_);
        },
        Qt::QueuedConnection);
}

void WindowlessLayer::keyboardMoved(QWidget* from, QWidget* to) {
    if (!focus_)
        return;
    const auto within = [this](const QWidget* w) {
        for (const QWidget* a = this; w && a && !a->isWindow(); a = a->parentWidget())
            if (a == w)
                return true;
        return false;
    };
    const bool had = within(from);
    const bool has = within(to);
    if (had == has)
        return;
    invalidate(focusArea());
    if (has)
        announceFocusLater();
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
    pressed_ = c;
    if (!c) {
        forward(e);
        return;
    }
    c->raiseMouseDown(argsFor(*c, *e, false));
}

void WindowlessLayer::mouseMoveEvent(QMouseEvent* e) {
    WindowlessControl* c = pressed_ && e->buttons() ? pressed_ : controlAt(e->position().toPoint());
    if (!c) {
        forward(e);
        return;
    }
    c->raiseMouseMove(argsFor(*c, *e, true));
}

void WindowlessLayer::mouseReleaseEvent(QMouseEvent* e) {
    WindowlessControl* c = pressed_ ? pressed_ : controlAt(e->position().toPoint());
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
    return *new WindowlessLayer(client);
}

} // namespace platform
