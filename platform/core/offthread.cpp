#include "platform/core/offthread.h"

#include "platform/core/scheduler.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <exception>
#include <malloc.h>

namespace platform {

void runWhileEventsRun(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    const bool posted = Scheduler::program().post(Lane::Read, Priority::InSight, [&, app] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // What the work allocated and freed stays in this thread's heap: given back here, off
        // the GUI thread, it does not add to the program's memory while the thread waits.
        ::malloc_trim(0);
        done.store(true);
        // Wakes the waiting event loop at once.
        if (app)
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    });
    // The program is ending: the work is done here, as it would be without threads.
    if (!posted) {
        work();
        return;
    }
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
