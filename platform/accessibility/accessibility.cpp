#include "platform/accessibility/accessibility.h"

#include "platform/accessibility/accessible_interfaces.h"
#include "platform/controls/accessibility_events.h"
#include "platform/controls/form.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/treewidget.h"
#include "platform/controls/windowless.h"

#include <QWidget>

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace platform::accessibility {

namespace {

// Asked before Qt's own factory of widget interfaces, for every object that assistive technology
// reaches first: the application, layers, form windows, picture boxes and tree views get ours,
// everything else Qt's.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    (void)className;
    if (object && object == qApp)
        return makeApplicationInterface();
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto* layer = dynamic_cast<WindowlessLayer*>(object))
        return makeLayerInterface(layer);
    if (Form::ofWindow(object))
        return makeFormInterface(static_cast<QWidget*>(object));
    if (PictureBox::isBoxWidget(object))
        return makePictureBoxInterface(static_cast<QWidget*>(object));
    if (qobject_cast<TreeWidget*>(object))
        return makeTreeInterface(static_cast<QWidget*>(object));
    return nullptr;
}

// Hands the controls' announcements to the interfaces that tell them to assistive technology.
class Announcer final : public Listener {
public:
    void controlCreated(const WindowlessControl& c) override { hearCreated(c); }
    void controlDestroying(const WindowlessControl& c) override { hearDestroying(c); }
    void controlMoved(const WindowlessControl& c) override { hearMoved(c); }
    void controlShownOrHidden(const WindowlessControl& c) override { hearShownOrHidden(c); }
    void controlRenamed(const WindowlessControl& c) override { hearRenamed(c); }
    void controlFocused(const WindowlessControl& c) override { hearFocused(c); }
    void captionChanged(QWidget* window) override { hearCaptionChanged(window); }
    void nodeFocused(QWidget* tree, int node) override { hearNodeFocused(tree, node); }
    void nodeSelected(QWidget* tree, int node, bool selected) override {
        hearNodeSelected(tree, node, selected);
    }
};

QAccessible::UpdateHandler sink = nullptr;

// Qt's bridge to AT-SPI tells of no state change but a few (checked, active, enabled, focused):
// a tree's node opening or closing, which a reader says as the user opens or closes a folder, is
// sent on the bridge's own connection, as the bus has state changes: from the object's path, its
// state's name and whether it is on now.
void tellOpenedOrClosed(QPlatformAccessibility* bridge, QAccessibleEvent* event) {
    if (event->type() != QAccessible::StateChanged)
        return;
    const QAccessible::State changed =
        static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    auto* spi = dynamic_cast<QSpiAccessibleBridge*>(bridge);
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!(changed.expanded || changed.collapsed) || !spi || !iface)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(iface)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal << QStringLiteral("expanded") << (iface->state().expanded ? 1 : 0) << 0
           << QVariant::fromValue(QDBusVariant(QVariant(0))) << QVariantMap();
    spi->dBusConnection().send(signal);
}

// What is told goes on to Qt's bridge to the accessibility bus, or to the sink set instead.
void tell(QAccessibleEvent* event) {
    if (sink) {
        sink(event);
        return;
    }
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* bridge = integration->accessibility()) {
            bridge->notifyAccessibilityUpdate(event);
            tellOpenedOrClosed(bridge, event);
        }
}

// Qt tells of the keyboard coming to a widget as that widget's focus. When it comes to a
// container whose layer has a focused control (the sheet's viewport, with its thumbnail), the
// control's own focus is told right after (WindowlessLayer::setFocusControl): the container's is
// not told, so that a screen reader lands on the thumbnail, not on the panel around it.
bool focusGoesOnToAControl(const QAccessibleEvent& event) {
    if (event.type() != QAccessible::Focus)
        return false;
    const auto* w = qobject_cast<QWidget*>(event.object());
    if (!w)
        return false;
    for (const QWidget* child : w->findChildren<QWidget*>()) {
        const auto* layer = dynamic_cast<const WindowlessLayer*>(child);
        if (layer && layer->focusControl() && layer->focusControl()->visible() == True &&
            layer->hasKeyboard())
            return true;
    }
    return false;
}

void hear(QAccessibleEvent* event) {
    if (focusGoesOnToAControl(*event))
        return;
    if (qobject_cast<TreeWidget*>(event->object())) {
        // The tree's own changes of its model number the model's rows under one parent, not the
        // rows a reader is shown: the tree's interface tells its rows' changes itself. The
        // keyboard coming to the tree is told as the focus of its keyboard's node, so that a
        // reader names the folder it lands on, not the tree around it.
        if (event->type() == QAccessible::TableModelChanged)
            return;
        if (event->type() == QAccessible::Focus && event->child() < 0)
            if (QAccessibleInterface* node =
                    keyboardNodeOf(static_cast<QWidget*>(event->object()))) {
                QAccessibleEvent onNode(node, QAccessible::Focus);
                tell(&onNode);
                return;
            }
    }
    tell(event);
}

} // namespace

void setAnnouncementSink(QAccessible::UpdateHandler handler) {
    sink = handler;
}

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    static Announcer announcer;
    setListener(&announcer);
    QAccessible::installFactory(&factory);
    QAccessible::installUpdateHandler(&hear);
}

} // namespace platform::accessibility
