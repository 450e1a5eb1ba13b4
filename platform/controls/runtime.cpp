#include "platform/controls/runtime.h"

#include "platform/controls/form.h"
#include "platform/controls/wayland_workarea.h"
#include "platform/core/supervisor.h"
#include "platform/core/twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace platform {

namespace {
int currentPointer = pointer::Default;
}

void yield() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void endProgram(int exitCode) {
    // The windows go first, and the display server is told at once: a thread stuck in a read of
    // a file system that does not answer keeps the process from ending in the kernel until the
    // read comes back, and the windows would stay on the screen until then.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        QGuiApplication::sync();
    }
    // No destructor, no further event: the program writes nothing, so nothing is lost. A read
    // stuck in the kernel keeps what is left of the process, never the process the user started.
    endProcessNow(exitCode);
}

namespace {

struct WorkArea {
    QRect rect;
    bool placeKnown = true;
};

// The compositor's answer, asked again when older than this: the area is read a few times in a
// row (its place, its size), and a panel that comes or goes is seen at the next opening.
constexpr qint64 CompositorAnswerMs = 1000;

std::optional<QSize> maximizedSizeOfCompositor() {
    static QElapsedTimer asked;
    static std::optional<QSize> answer;
    if (!asked.isValid() || asked.elapsed() > CompositorAnswerMs) {
        answer = waylandMaximizedSize();
        asked.start();
    }
    return answer;
}

WorkArea workAreaOf(const Form& form) {
    const QWidget* w = form.widget();
    const QScreen* s = w ? QGuiApplication::screenAt(w->frameGeometry().center()) : nullptr;
    if (!s && w)
        s = w->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return {};
    const QRect full = s->geometry();
    // On X, the window manager's work area (_NET_WORKAREA), which Qt reads.
    const QRect available = s->availableGeometry();
    if (available != full || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {available, true};
    // None there: on Wayland, natively or through XWayland, the compositor tells the size of the
    // area it gives windows, not where it lies.
    if (const std::optional<QSize> size = maximizedSizeOfCompositor();
        size && (size->width() < full.width() || size->height() < full.height()))
        return {QRect(full.topLeft(), size->boundedTo(full.size())), false};
    return {full, true};
}

} // namespace

float screenLeft(const Form& form) {
    return pixelsToTwips(workAreaOf(form).rect.x());
}

float screenTop(const Form& form) {
    return pixelsToTwips(workAreaOf(form).rect.y());
}

float screenWidth(const Form& form) {
    return pixelsToTwips(workAreaOf(form).rect.width());
}

float screenHeight(const Form& form) {
    return pixelsToTwips(workAreaOf(form).rect.height());
}

bool screenPlaceKnown(const Form& form) {
    return workAreaOf(form).placeKnown;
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
