#include "platform/accessibility.h"

#include "platform/accessible_interfaces.h"
#include "platform/form.h"
#include "platform/picturebox.h"
#include "platform/windowless.h"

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

} // namespace

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

} // namespace platform::accessibility
