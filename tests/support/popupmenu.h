#pragma once

// The popup menu as a test meets it: a menu's own loop runs while it is open, so what the test
// does with it runs from a timer once it shows.
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace testing_support {

/// Calls use with the popup menu once one shows (polled every few milliseconds), once. The menu
/// is used only once the window system has told of its activation (the offscreen platform
/// activates a popup as it shows it, by an event of its own): told after the menu had closed,
/// the activation of a window gone would take the keyboard from the window below for good.
inline void whenPopupMenuShows(std::function<void(QMenu*)> use) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, use = std::move(use)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !menu->windowHandle() ||
            QGuiApplication::focusWindow() != menu->windowHandle())
            return;
        poll->stop();
        poll->deleteLater();
        use(menu);
    });
    poll->start();
}

} // namespace testing_support
