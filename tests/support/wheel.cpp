/*
 * Feeds a wheel event into Qt at the window system's entrance, then flushes the queue and
 * processes pending events before returning.
 */
#include "support/wheel.h"

#include <QCoreApplication>
#include <qpa/qwindowsysteminterface.h>
#include <QWidget>
#include <QWindow>

namespace testing_support {

void systemWheel(QWidget* window, QPoint at, int angle, int pixels) {
    QWindow* handle = window->window()->windowHandle();
    // The event is addressed to the top-level window, so the point is mapped from the widget into
    // it.
    const QPoint inHandle = window->mapTo(window->window(), at);
    QWindowSystemInterface::handleWheelEvent(handle, QPointF(inHandle),
                                             QPointF(window->window()->mapToGlobal(inHandle)),
                                             QPoint(0, pixels), QPoint(0, angle), Qt::NoModifier);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

} // namespace testing_support
