#include "platform/core/offthread.h"

#include "platform/core/threadpool.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <exception>
#include <malloc.h>

namespace platform {

namespace {

// One thread, kept: what its work allocates and frees stays in one heap of its own, reused by the
// next work, instead of a new heap for every thread.
WorkerPool& pool() {
    static WorkerPool threads(1, WorkerPool::Threads::Keep);
    return threads;
}

} // namespace

void runWhileEventsRun(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    pool().start([&, app] {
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
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
