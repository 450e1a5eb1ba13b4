#include "platform/core/decodecancel.h"

#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <thread>

namespace platform::decodecancel {

namespace {

thread_local const std::atomic<bool>* current = nullptr;
thread_local const std::atomic<bool>* closingFlag = nullptr;

// The handler that was in place before ours; every message ours keeps goes on to it.
std::atomic<QtMessageHandler> passOn{nullptr};

// Qt's image readers log under "qt.gui.imageio" and below it ("qt.gui.imageio.jpeg": what libjpeg
// says through Qt's JPEG reader).
bool fromImageReader(const char* category) {
    constexpr char Readers[] = "qt.gui.imageio";
    constexpr std::size_t Length = sizeof(Readers) - 1;
    return category && std::strncmp(category, Readers, Length) == 0 &&
           (category[Length] == '\0' || category[Length] == '.');
}

// A cancelled decode's file ends early on purpose, and the reader says so ("Corrupt JPEG data:
// premature end of data segment"): that is no fault of the file, so it is not passed on. A
// reader's words about a file that really is short or broken still are, from every decode not
// cancelled, and so is everything else.
void dropWhatCancelledReadersSay(QtMsgType type, const QMessageLogContext& context,
                                 const QString& text) {
    if (type != QtCriticalMsg && type != QtFatalMsg && requested() &&
        fromImageReader(context.category))
        return;
    QtMessageHandler next = passOn.load();
    // Only while the handler is being installed on another thread: it is known right after.
    while (!next) {
        std::this_thread::yield();
        next = passOn.load();
    }
    next(type, context, text);
}

} // namespace

Scope::Scope(const std::atomic<bool>& flag)
    : Scope(&flag) {}

Scope::Scope(const std::atomic<bool>* flag)
    : outer_(current) {
    static std::once_flag installed;
    std::call_once(installed,
                   [] { passOn.store(qInstallMessageHandler(dropWhatCancelledReadersSay)); });
    current = flag;
}

Scope::~Scope() {
    current = outer_;
}

ClosingScope::ClosingScope(const std::atomic<bool>& closing)
    : outer_(closingFlag) {
    closingFlag = &closing;
}

ClosingScope::~ClosingScope() {
    closingFlag = outer_;
}

const std::atomic<bool>* flag() {
    return current;
}

bool requested() {
    return (current && current->load(std::memory_order_relaxed)) ||
           (closingFlag && closingFlag->load(std::memory_order_relaxed));
}

} // namespace platform::decodecancel
