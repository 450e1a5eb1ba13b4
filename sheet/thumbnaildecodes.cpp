#include "sheet/thumbnaildecodes.h"

#include "platform/error.h"
#include "platform/pictureloader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <vector>

namespace vistolo {

namespace {

// Wakes the GUI thread's event loop when a decode is done, so a wait for it ends at once.
class Waker final : public QObject {};

} // namespace

struct ThumbnailDecodes::Shared {
    struct Result {
        bool done = false;
        platform::PictureRef picture;
        int error = 0;
        QString description;
    };
    QMutex mutex;
    std::vector<Result> results;
    std::atomic<bool> cancelled{false};
    QPointer<Waker> waker;
};

namespace {

// One decode on the pool; holds the shared results, so a fill that is gone costs nothing more
// than the decode that was running.
class DecodeTask final : public QRunnable {
public:
    DecodeTask(std::shared_ptr<ThumbnailDecodes::Shared> shared, int index, QString path,
               QSize size)
        : shared_(std::move(shared))
        , index_(index)
        , path_(std::move(path))
        , size_(size) {}

    void run() override {
        if (shared_->cancelled.load())
            return;
        ThumbnailDecodes::Shared::Result r;
        try {
            // Size 3: the large image of an icon or cursor.
            r.picture = platform::loadPicture(path_, 3, 0, size_);
        } catch (const platform::Error& e) {
            r.error = e.number();
            r.description = e.description();
        } catch (const std::exception&) {
            r.error = platform::err::InvalidPicture;
        }
        r.done = true;
        {
            QMutexLocker lock(&shared_->mutex);
            shared_->results[static_cast<std::size_t>(index_)] = std::move(r);
        }
        QMutexLocker lock(&shared_->mutex);
        if (Waker* w = shared_->waker.data())
            QMetaObject::invokeMethod(
                w, [] {}, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<ThumbnailDecodes::Shared> shared_;
    int index_;
    QString path_;
    QSize size_;
};

QThreadPool& decodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

} // namespace

ThumbnailDecodes::ThumbnailDecodes(const QStringList& windowsPaths, QSize displaySize)
    : shared_(std::make_shared<Shared>()) {
    shared_->results.resize(static_cast<std::size_t>(windowsPaths.size()));
    shared_->waker = new Waker;
    for (int i = 0; i < windowsPaths.size(); ++i)
        decodePool().start(new DecodeTask(shared_, i, windowsPaths.at(i), displaySize));
}

void ThumbnailDecodes::cancel() {
    shared_->cancelled.store(true);
}

ThumbnailDecodes::~ThumbnailDecodes() {
    shared_->cancelled.store(true);
    QMutexLocker lock(&shared_->mutex);
    delete shared_->waker.data();
}

int ThumbnailDecodes::count() const {
    return static_cast<int>(shared_->results.size());
}

platform::PictureRef ThumbnailDecodes::take(int i) {
    if (i < 0 || i >= count())
        throw platform::Error(platform::err::SubscriptOutOfRange);
    for (;;) {
        {
            QMutexLocker lock(&shared_->mutex);
            Shared::Result& r = shared_->results[static_cast<std::size_t>(i)];
            if (r.done) {
                if (r.error)
                    throw platform::Error(r.error, r.description.isEmpty()
                                                       ? platform::Error::describe(r.error)
                                                       : r.description);
                // Handed over: the thumbnail holds the picture from now on.
                return std::move(r.picture);
            }
        }
        if (shared_->cancelled.load())
            throw platform::Error(platform::err::InvalidPicture);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace vistolo
