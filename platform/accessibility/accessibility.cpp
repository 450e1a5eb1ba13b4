#include "platform/accessibility/accessibility.h"

#include "platform/accessibility/accessible_interfaces.h"
#include "platform/controls/accessibility_events.h"
#include "platform/controls/form.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/windowless.h"

#include <QAccessible>

namespace platform::accessibility {

namespace {

// Asked before Qt's own factory of widget interfaces, for every object that assistive technology
// reaches first: layers, form windows and picture boxes get ours, everything else Qt's.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    (void)className;
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto* layer = dynamic_cast<WindowlessLayer*>(object))
        return makeLayerInterface(layer);
    if (Form::ofWindow(object))
        return makeFormInterface(static_cast<QWidget*>(object));
    if (PictureBox::isBoxWidget(object))
        return makePictureBoxInterface(static_cast<QWidget*>(object));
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
};

} // namespace

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    static Announcer announcer;
    setListener(&announcer);
    QAccessible::installFactory(&factory);
}

} // namespace platform::accessibility
