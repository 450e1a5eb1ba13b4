/*
 * Reads a folder's listing on a read thread and hands the result to the GUI thread, which turns
 * the matching names into thumbnail decodes. The worker and the object meet in a shared block: the
 * worker fills it under the mutex, sets the done flag and posts a call to the waker. Callers that
 * need the listing sooner run events until that flag is set. One static slot holds the reading
 * begun ahead, until a fill takes it or another replaces it.
 */
#include "sheet/folder_prefetch.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/controls/filelistbox.h"
#include "platform/core/guard.h"
#include "platform/core/outcome.h"
#include "platform/core/readbatch.h"
#include "platform/files/paths.h"
#include "sheet/sheet_geometry.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <exception>
#include <optional>

namespace vistolo {

namespace {

// Wakes the GUI thread when the reading is done, and runs the start of the decodes there.
class Waker final : public QObject {};

// The reading begun by a click for its fill. Never destroyed at exit: it may hold decodes, whose
// queue goes before the statics of this file would.
std::unique_ptr<FolderPrefetch>& waiting() {
    static auto* slot = new std::unique_ptr<FolderPrefetch>;
    return *slot;
}
const ModuleState prefetchState([] { waiting().reset(); });

} // namespace

struct FolderPrefetch::Shared {
    QString path;
    platform::FileNamePattern pattern;
    QMutex mutex;
    std::atomic<bool> done{false};
    platform::Outcome<QList<platform::FolderEntry>> files;
    bool isFolder = false;
    QPointer<Waker> waker;
};

FolderPrefetch::FolderPrefetch(const QString& path, const QString& pattern, QSize displaySize,
                               int inSight)
    : path_(path)
    , displaySize_(displaySize)
    , inSight_(inSight)
    , shared_(std::make_shared<Shared>()) {
    shared_->path = path;
    shared_->pattern = platform::FileNamePattern(pattern);
    shared_->waker = new Waker;
    // The worker keeps the shared block alive by itself, so the object may be destroyed while the
    // listing still runs. The raw self pointer is used only inside the call posted to the waker.
    platform::startRead(platform::Priority::Prefetch, [shared = shared_, self = this] {
        const bool isFolder = platform::isFolderAt(shared->path);
        platform::Outcome<QList<platform::FolderEntry>> files = platform::outcomeOf(
            [&] { return platform::listFolderAt(shared->path, platform::FolderFilter::Files); });
        // The slow disk calls above run without the lock, so a destructor on the GUI thread never
        // waits for them.
        QMutexLocker lock(&shared->mutex);
        shared->isFolder = isFolder;
        shared->files = std::move(files);
        shared->done = true;
        // The decodes start on the GUI thread as soon as it runs events; a reading that is gone
        // has taken its waker with it.
        if (Waker* w = shared->waker.data())
            QMetaObject::invokeMethod(
                w, [self] { self->startDecodes(); }, Qt::QueuedConnection);
    });
}

FolderPrefetch::~FolderPrefetch() {
    QMutexLocker lock(&shared_->mutex);
    // Deleted under the lock the worker posts under: either its call is already queued and Qt
    // discards it with the receiver, or the worker finds the pointer null.
    delete shared_->waker.data();
}

bool FolderPrefetch::reads(const QString& folder) const {
    return platform::namesSameHostPath(path_, folder);
}

void FolderPrefetch::wait() {
    // The call the worker posts after setting the flag also wakes this loop, if it is already
    // asleep.
    while (!shared_->done.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QList<platform::FolderEntry> FolderPrefetch::files() {
    wait();
    QMutexLocker lock(&shared_->mutex);
    return shared_->files.get();
}

bool FolderPrefetch::isFolder() {
    wait();
    QMutexLocker lock(&shared_->mutex);
    return shared_->isFolder;
}

void FolderPrefetch::startDecodes() {
    // Once only: decodes handed over are not begun again.
    if (decodesBegun_ || !shared_->done.load())
        return;
    // Set before the checks below, so a failed listing is not tried again either.
    decodesBegun_ = true;
    QStringList paths;
    {
        QMutexLocker lock(&shared_->mutex);
        if (shared_->files.failed() || !shared_->isFolder)
            return;
        const QString below = path_.endsWith(QLatin1Char('\\')) ? path_ : path_ + QLatin1Char('\\');
        for (const platform::FolderEntry& e : shared_->files.get())
            if (shared_->pattern.matches(e.name))
                paths << below + e.name;
    }
    decodes_ = std::make_unique<ThumbnailDecodes>(paths, displaySize_, inSight_);
}

void FolderPrefetch::cancelDecodes() {
    // Also stops a start that is still queued on the waker.
    decodesBegun_ = true;
    decodes_.reset();
}

std::unique_ptr<ThumbnailDecodes> FolderPrefetch::takeDecodes(const QStringList& windowsPaths) {
    startDecodes();
    // The order counts too: the same files sorted otherwise give none.
    if (!decodes_ || decodes_->paths() != windowsPaths)
        return nullptr;
    return std::move(decodes_);
}

int thumbnailsInSight(Foto& f) {
    return platform::guarded::valueOr(
        [&] {
            return sheet_geometry::thumbnailsInSight(f.Foto1(0).width(), f.AltezzaRiga,
                                                     f.Frame1.width(), f.Frame1.scaleHeight());
        },
        ThumbnailDecodes::window());
}

namespace {

std::unique_ptr<FolderPrefetch> prefetchFor(Foto& f, const QString& path) {
    return std::make_unique<FolderPrefetch>(path, f.File1.pattern(), f.Foto1(0).displaySize(),
                                            thumbnailsInSight(f));
}

} // namespace

void prefetchFolder(const QString& path) {
    waiting() = prefetchFor(FOTO(), path);
}

void dropFolderPrefetch() {
    waiting().reset();
}

std::unique_ptr<FolderPrefetch> takeFolderPrefetch(const QString& path) {
    std::unique_ptr<FolderPrefetch> taken = std::move(waiting());
    // Compared as text, unlike reads(). A reading for another path is dropped on return.
    if (taken && taken->path() == path)
        return taken;
    return prefetchFor(FOTO(), path);
}

} // namespace vistolo
