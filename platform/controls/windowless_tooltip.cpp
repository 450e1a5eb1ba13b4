#include "platform/controls/windowless.h"
#include "platform/files/paths.h"

#include <QHelpEvent>
#include <QToolTip>

namespace platform {

bool WindowlessLayer::showToolTip(QHelpEvent* e) {
    const WindowlessControl* c = controlAt(e->pos());
    if (!c || c->toolTip().isEmpty()) {
        QToolTip::hideText();
        e->ignore();
        return false;
    }
    // The tip stays while the mouse is over the same control and goes when it leaves it.
    QToolTip::showText(e->globalPos(), displayName(c->toolTip()), this, c->pixelRect());
    e->accept();
    return true;
}

} // namespace platform
