/*
 * Wraps application-wide Qt services: pumping events, ending the process, measuring a screen and
 * setting the cursor. The four screen functions share one lookup that picks a screen by the form's
 * window and convert one pixel figure to twips. The pointer functions share currentPointer, which
 * also records whether an override cursor is in force.
 */
#include "platform/controls/runtime.h"

#include "platform/controls/form.h"
#include "platform/core/twips.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {
int currentPointer = pointer::Default;
}

void yield() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void endProgram(int exitCode) {
    // _exit skips the stdio cleanup, so text still buffered would be lost without these flushes.
    std::fflush(stdout);
    std::fflush(stderr);
    // No destructor, no further event: the program writes nothing, so nothing is lost.
    ::_exit(exitCode);
}

namespace {

QRect screenGeometryOf(const Form& form) {
    const QWidget* w = form.widget();
    const QScreen* s = w ? QGuiApplication::screenAt(w->frameGeometry().center()) : nullptr;
    // A centre that lies on no screen falls back to the widget's own screen before the primary
    // one.
    if (!s && w)
        s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

} // namespace

float screenLeft(const Form& form) {
    return pixelsToTwips(screenGeometryOf(form).x());
}

float screenTop(const Form& form) {
    return pixelsToTwips(screenGeometryOf(form).y());
}

float screenWidth(const Form& form) {
    return pixelsToTwips(screenGeometryOf(form).width());
}

float screenHeight(const Form& form) {
    return pixelsToTwips(screenGeometryOf(form).height());
}

void setMousePointer(int p) {
    if (p == currentPointer)
        return;
    // Qt stacks override cursors, so the old one is popped first: going from 1 to 9 leaves one
    // entry, going to 0 leaves none.
    if (currentPointer != pointer::Default)
        QGuiApplication::restoreOverrideCursor();
    currentPointer = p;
    switch (p) {
    case pointer::Default:
        break;
    case pointer::SizeWE:
        QGuiApplication::setOverrideCursor(QCursor(Qt::SizeHorCursor));
        break;
    default:
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        break;
    }
}

int mousePointer() {
    return currentPointer;
}

} // namespace platform
