// Windowless controls as assistive technology sees them: children of their layer's interface, in
// the layer's order, found by place and by point without a walk of all of them, each with its
// role, name, states and place on the screen, and announced as they come, go, move, show, hide
// and are renamed.
#include "platform/accessibility/accessible_interfaces.h"
#include "platform/controls/windowless.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace platform::accessibility {

namespace {

// One windowless control. It lives as long as its control: the control's end deletes it. A
// control that offers its clicks offers them as actions; a control and its label are related.
class ControlInterface final : public LeafInterface, public QAccessibleActionInterface {
public:
    explicit ControlInterface(const WindowlessControl& c)
        : control_(&c) {}

    const WindowlessControl& control() const { return *control_; }

    bool isValid() const override { return true; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return control_->accessibleRole(); }
    QAccessible::State state() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    const WindowlessControl* control_;
};

// The interfaces made so far, by control. Made for good (never destroyed), since the last
// controls may go after static objects have.
QHash<const WindowlessControl*, QAccessible::Id>& interfaces() {
    static auto* made = new QHash<const WindowlessControl*, QAccessible::Id>;
    return *made;
}

QAccessibleInterface* existingInterface(const WindowlessControl& c) {
    const QAccessible::Id id = interfaces().value(&c, 0);
    return id ? QAccessible::accessibleInterface(id) : nullptr;
}

QAccessibleInterface* interfaceOf(const WindowlessControl& c) {
    if (QAccessibleInterface* made = existingInterface(c))
        return made;
    auto* made = new ControlInterface(c);
    interfaces().insert(&c, QAccessible::registerAccessibleInterface(made));
    return made;
}

void announce(QAccessibleInterface* iface, QAccessible::Event type) {
    QAccessibleEvent event(iface, type);
    QAccessible::updateAccessibility(&event);
}

// The part of the layer that its ancestors leave on the screen, in the layer's own pixels: the
// sheet is taller than the viewport that shows it.
QRect visibleArea(const WindowlessLayer& layer) {
    QRect area = layer.rect();
    for (const QWidget* w = layer.parentWidget(); w; w = w->parentWidget()) {
        area &= QRect(layer.mapFrom(w, QPoint(0, 0)), w->size());
        if (w->isWindow())
            break;
    }
    return area;
}

QWindow* ControlInterface::window() const {
    const WindowlessLayer* layer = control_->layer();
    return layer ? layer->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ControlInterface::parent() const {
    const WindowlessLayer* layer = control_->layer();
    return layer && layer->parentWidget() ? containerOf(*layer->parentWidget()) : nullptr;
}

QString ControlInterface::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? control_->accessibleName() : QString();
}

QRect ControlInterface::rect() const {
    const WindowlessLayer* layer = control_->layer();
    if (!layer)
        return QRect();
    const QRect r = control_->pixelRect();
    return QRect(layer->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State ControlInterface::state() const {
    QAccessible::State s;
    const WindowlessLayer* layer = control_->layer();
    if (!layer || control_->visible() != True || !layer->isVisible())
        s.invisible = true;
    else if (!visibleArea(*layer).intersects(control_->pixelRect()))
        s.offscreen = true; // scrolled out of the viewport
    if (layer && layer->focusControl() == control_) {
        s.focusable = true;
        s.focused = layer->hasKeyboard();
    } else if (control_->offersClicks()) {
        s.focusable = true;
    }
    return s;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
ControlInterface::relations(QAccessible::Relation match) const {
    // Qt's relations say what the other one is to this one: the label is this one's Label, the
    // control a label names is that label's Labelled.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
    if ((match & QAccessible::Label) && control_->label())
        found.append({interfaceOf(*control_->label()), QAccessible::Label});
    if ((match & QAccessible::Labelled) && control_->labelled())
        found.append({interfaceOf(*control_->labelled()), QAccessible::Labelled});
    return found;
}

void* ControlInterface::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface && control_->offersClicks())
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList ControlInterface::actionNames() const {
    if (!control_->offersClicks())
        return {};
    return {pressAction(), showMenuAction()};
}

void ControlInterface::doAction(const QString& name) {
    int button = 0;
    if (name == pressAction())
        button = mouse::Left;
    else if (name == showMenuAction())
        button = mouse::Right;
    const WindowlessLayer* layer = control_->layer();
    if (!button || !layer || !control_->offersClicks())
        return;
    // The click runs after the call has returned: what it opens (a window, a popup menu that
    // waits for a choice) must not keep the assistive technology that asked waiting for an
    // answer. A control that went meanwhile is not clicked.
    const QAccessible::Id id = QAccessible::uniqueId(this);
    QMetaObject::invokeMethod(
        const_cast<WindowlessLayer*>(layer),
        [id, button] {
            if (auto* iface = dynamic_cast<ControlInterface*>(QAccessible::accessibleInterface(id)))
                const_cast<WindowlessControl&>(iface->control()).click(button);
        },
        Qt::QueuedConnection);
}

QStringList ControlInterface::keyBindingsForAction(const QString& name) const {
    if (name == pressAction())
        return {QStringLiteral("Return")};
    if (name == showMenuAction())
        return {QStringLiteral("Menu")};
    return {};
}

// A layer: its children are its windowless controls, in its order. A reader meets them as the
// children of the layer's container (below); the layer's own interface answers code that asks
// for it.
class LayerInterface final : public QAccessibleWidget {
public:
    explicit LayerInterface(WindowlessLayer* layer)
        : QAccessibleWidget(layer, QAccessible::Client) {}

    int childCount() const override { return layer()->controlCount(); }

    QAccessibleInterface* child(int index) const override {
        const WindowlessControl* c = layer()->controlByIndex(index);
        return c ? interfaceOf(*c) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* c = dynamic_cast<const ControlInterface*>(child);
        return c ? layer()->indexOfControl(c->control()) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        return shownControlAt(*layer(), QPoint(x, y));
    }

private:
    WindowlessLayer* layer() const { return static_cast<WindowlessLayer*>(widget()); }
};

// How many controls at the front of a layer's order are left out of what a reader is shown.
int leftOut(const WindowlessLayer& layer) {
    int n = 0;
    while (const WindowlessControl* c = layer.controlByIndex(n)) {
        if (c->shownToReaders())
            break;
        ++n;
    }
    return n;
}

} // namespace

int shownControlCount(const WindowlessLayer& layer) {
    return layer.controlCount() - leftOut(layer);
}

QAccessibleInterface* shownControl(const WindowlessLayer& layer, int index) {
    if (index < 0)
        return nullptr;
    const WindowlessControl* c = layer.controlByIndex(index + leftOut(layer));
    return c ? interfaceOf(*c) : nullptr;
}

int indexOfShownControl(const WindowlessLayer& layer, const QAccessibleInterface* child) {
    const auto* c = dynamic_cast<const ControlInterface*>(child);
    if (!c || !c->control().shownToReaders())
        return -1;
    const int index = layer.indexOfControl(c->control());
    return index < 0 ? -1 : index - leftOut(layer);
}

QAccessibleInterface* shownControlAt(const WindowlessLayer& layer, QPoint screen) {
    const WindowlessControl* c = layer.controlAt(layer.mapFromGlobal(screen));
    return c && c->shownToReaders() ? interfaceOf(*c) : nullptr;
}

QAccessibleInterface* makeLayerInterface(WindowlessLayer* layer) {
    return new LayerInterface(layer);
}

// Controls come in numbers (a fill adds two a thumbnail, thousands in a second): each one's coming
// is not announced, nor is an interface made for it. The controls a layer gains meanwhile are
// announced together, a moment later, as one new child of its container (the last one gained):
// a listener that wants them reads the container's children, and only what it reads gets an
// interface. They go in numbers too (a refill takes the old sheet away at once): of the controls
// a listener has read, the first one that goes is announced as a child gone from its container,
// while it is still there to look at, and those that follow it until the next announcement go
// untold, as the children a listener reads again. What happens to a control later is announced
// only to a listener that has read it, and costs nothing for one that never did. A hidden control's
// moves are not announced: no one reads where it is until it shows, and showing is announced; nor
// are the moves of one out of sight (a re-flow moves thousands), which a listener reads when it
// looks.

namespace {

// How long the controls a layer gains are gathered before they are announced: short enough for
// a listener to hear of a fill's new thumbnails while they come, long enough that a fill of
// thousands is a few announcements (each one costs the bridge, and the reads of the listener that
// follow are answered on this thread too).
constexpr int GatherMilliseconds = 250;

// The layers that gained controls since the last announcement, those whose going controls have
// been announced since then; the timer that announces them.
struct Gathered {
    QList<QPointer<WindowlessLayer>> layers;
    QList<QPointer<WindowlessLayer>> emptied;
    QTimer timer;
};

Gathered& gathered() {
    static auto* g = [] {
        auto* made = new Gathered;
        made->timer.setSingleShot(true);
        made->timer.setInterval(GatherMilliseconds);
        QObject::connect(&made->timer, &QTimer::timeout, [] { announceGathered(); });
        return made;
    }();
    return *g;
}

// Whether a control, where it stands now, meets the part of its layer that can be seen.
bool inSight(const WindowlessControl& c) {
    const WindowlessLayer* layer = c.layer();
    return layer && visibleArea(*layer).intersects(c.pixelRect());
}

} // namespace

void announceGathered() {
    Gathered& g = gathered();
    g.timer.stop();
    const QList<QPointer<WindowlessLayer>> layers = std::exchange(g.layers, {});
    g.emptied.clear();
    if (!QAccessible::isActive())
        return;
    for (const QPointer<WindowlessLayer>& layer : layers) {
        const WindowlessControl* last =
            layer ? layer->controlByIndex(layer->controlCount() - 1) : nullptr;
        if (last && last->shownToReaders())
            announce(interfaceOf(*last), QAccessible::ObjectCreated);
    }
}

namespace {

// Adds a layer to a list of the gathered ones, once, and sees that the timer runs.
void gather(QList<QPointer<WindowlessLayer>>& list, WindowlessLayer* layer) {
    if (!list.contains(layer))
        list.append(layer);
    if (!gathered().timer.isActive())
        gathered().timer.start();
}

} // namespace

void hearCreated(const WindowlessControl& c) {
    if (!QAccessible::isActive() || !c.layer())
        return;
    gather(gathered().layers, c.layer());
}

void hearDestroying(const WindowlessControl& c) {
    const QAccessible::Id id = interfaces().value(&c, 0);
    if (!id)
        return;
    WindowlessLayer* layer = c.layer();
    Gathered& g = gathered();
    if (QAccessible::isActive() && layer && !g.emptied.contains(layer)) {
        announce(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
        gather(g.emptied, layer);
    }
    interfaces().remove(&c);
    QAccessible::deleteAccessibleInterface(id);
}

void hearMoved(const WindowlessControl& c) {
    if (c.visible() != True || !QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = existingInterface(c); iface && inSight(c))
        announce(iface, QAccessible::LocationChanged);
}

void hearShownOrHidden(const WindowlessControl& c) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = existingInterface(c))
        announce(iface, c.visible() == True ? QAccessible::ObjectShow : QAccessible::ObjectHide);
}

void hearFocused(const WindowlessControl& c) {
    if (QAccessible::isActive())
        announce(interfaceOf(c), QAccessible::Focus);
}

void hearRenamed(const WindowlessControl& c) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* iface = existingInterface(c))
        announce(iface, QAccessible::NameChanged);
}

} // namespace platform::accessibility
