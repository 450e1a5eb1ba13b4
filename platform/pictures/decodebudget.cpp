#include "platform/pictures/decodebudget.h"

#include <QMutex>
#include <QWaitCondition>

#include <algorithm>

namespace platform::decodebudget {

namespace {

struct Budget {
    QMutex mutex;
    QWaitCondition released;
    qint64 held = 0;
    qint64 peak = 0;
    // Reservations are granted in the order they were asked for, so a big one is not passed
    // for ever by a stream of small ones.
    quint64 nextTicket = 0;
    quint64 serving = 0;
};

Budget& budget() {
    static Budget b;
    return b;
}

} // namespace

Reservation::Reservation(qint64 bytes)
    : bytes_(std::max<qint64>(bytes, 0)) {
    Budget& b = budget();
    QMutexLocker lock(&b.mutex);
    const quint64 ticket = b.nextTicket++;
    while (ticket != b.serving || (b.held > 0 && b.held + bytes_ > BudgetBytes))
        b.released.wait(&b.mutex);
    ++b.serving;
    b.held += bytes_;
    b.released.wakeAll(); // the next in line may fit too
    b.peak = std::max(b.peak, b.held);
}

Reservation::~Reservation() {
    Budget& b = budget();
    QMutexLocker lock(&b.mutex);
    b.held -= bytes_;
    b.released.wakeAll();
}

qint64 bytesHeld() {
    QMutexLocker lock(&budget().mutex);
    return budget().held;
}

qint64 peakBytesHeld() {
    QMutexLocker lock(&budget().mutex);
    return budget().peak;
}

} // namespace platform::decodebudget
