#include "platform/pictures/naturalview.h"

#include "platform/core/decodecancel.h"
#include "platform/core/scheduler.h"
#include "platform/pictures/colour.h"
#include "platform/pictures/decodecache.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Whose jobs the parts' decodes are, for waitForNaturalViews. The cache is made before the first
// one, so that it outlives the scheduler's end, which waits for the decodes.
const void* partDecodes() {
    static const char owner = 0;
    (void)DecodeCache::instance();
    return &owner;
}

// The most parts ahead the viewer asks for at once: long decodes ahead are spread so that one
// starts every decode time divided by as many of them as decode side by side.
constexpr int AheadSideBySide = 4;

// A first decode still under way after this long is a long one: the next part starts beside it.
constexpr qint64 LongFirstMs = 60;

// Decodes shorter than this run as soon as they are asked for: spreading them would gain
// nothing the eye could see.
constexpr double PacedDecodeMs = 20;

// Every NaturalViews alive, for waitForNaturalViews (all on the GUI thread).
std::vector<NaturalViews*>& allViews() {
    static std::vector<NaturalViews*> views;
    return views;
}

// The rectangle of an image, sharing its pixels rather than copying them (a copy of a screenful
// costs as much as a good part of its decode, its fresh memory faulted in page by page): the
// image it views is kept for as long as the view lives.
QImage partOf(const QImage& image, QRect rect) {
    if (image.isNull() || rect == image.rect())
        return image;
    // Qt takes outside pixels whose rows start on 32-bit boundaries; any other part is copied.
    const qsizetype offset =
        qsizetype(rect.y()) * image.bytesPerLine() + qsizetype(rect.x()) * (image.depth() / 8);
    if (image.depth() < 8 || offset % 4 != 0 || image.bytesPerLine() % 4 != 0)
        return image.copy(rect);
    const auto* kept = new QImage(image);
    const uchar* first = kept->constBits() + offset;
    QImage view(
        first, rect.width(), rect.height(), kept->bytesPerLine(), kept->format(),
        [](void* info) { delete static_cast<const QImage*>(info); }, const_cast<QImage*>(kept));
    view.setColorTable(kept->colorTable());
    view.setDevicePixelRatio(kept->devicePixelRatio());
    return view;
}

} // namespace

struct NaturalViews::Decoded {
    QImage image;
    QByteArray fileState;
    double ms = 0;
};

std::optional<NaturalViews::Decoded>
NaturalViews::decodePart(const std::weak_ptr<const Picture>& weak,
                         const std::atomic<bool>& cancelled, QSize size, QRect region) {
    if (cancelled.load())
        return std::nullopt;
    const PictureRef picture = weak.lock();
    if (!picture)
        return std::nullopt;
    // Dropped while it runs (newer clicks made it useless): the decode stops reading.
    const decodecancel::Scope scope(cancelled);
    QElapsedTimer took;
    Decoded d;
    // The file's state before and after the decode: a change while it ran makes the part another
    // file's, and it is decoded again (a few times at most: a file that keeps changing is taken
    // as it came). Here, so that the GUI thread need not ask.
    for (int attempt = 0; attempt < 3; ++attempt) {
        took.start();
        d.fileState = picture->fileState();
        d.image = picture->regionAt(size, region);
        if (decodecancel::requested())
            return std::nullopt;
        if (picture->fileState() == d.fileState)
            break;
    }
    d.ms = double(took.nsecsElapsed()) / 1e6;
    return d;
}

// A part decoded before any control asked for it (decodeEarly). Its result is set under the
// early part's lock; the controls waiting for it live on the GUI thread.
struct NaturalViews::EarlyPart {
    std::weak_ptr<const Picture> picture;
    const Picture* address = nullptr;
    QSize size;
    QRect region;
    quint64 colours = 0; ///< the screen's profile it is decoded for
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::optional<Decoded> result;
    std::vector<std::function<void(const Decoded&)>> waiting;
};

QMutex& NaturalViews::earlyMutex() {
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<NaturalViews::EarlyPart>& NaturalViews::earlySlot() {
    static std::shared_ptr<EarlyPart> slot;
    return slot;
}

struct NaturalViews::Entry {
    std::uint64_t id = 0;
    std::weak_ptr<const Picture> picture;
    const Picture* address = nullptr;
    QSize size;
    QRect region;
    bool ready = false;
    bool launched = false;
    Priority priority = Priority::Ahead;
    QImage image;
    QByteArray fileState; ///< the state of the picture's file when the decode began
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    bool is(const NaturalPart& part) const {
        // The address alone could be a newer picture's, made where a released one was.
        return address == part.picture.get() && !picture.expired() && size == part.size &&
               region == part.region;
    }
};

// What the workers reach the views through: cleared when the views go, under the lock, so that
// a worker never posts to views that are gone.
struct NaturalViews::Link {
    QMutex mutex;
    NaturalViews* views = nullptr;
};

NaturalViews::NaturalViews(std::function<void()> ready)
    : ready_(std::move(ready))
    , link_(std::make_shared<Link>()) {
    link_->views = this;
    pacer_.setSingleShot(true);
    pacer_.setTimerType(Qt::PreciseTimer);
    connect(&pacer_, &QTimer::timeout, this, [this] { releaseAhead(); });
    allViews().push_back(this);
}

NaturalViews::~NaturalViews() {
    std::erase(allViews(), this);
    QMutexLocker lock(&link_->mutex);
    link_->views = nullptr;
    for (const auto& e : entries_)
        e->cancelled->store(true);
}

NaturalViews::Entry* NaturalViews::find(const NaturalPart& part) {
    for (const auto& e : entries_)
        if (e->is(part))
            return e.get();
    return nullptr;
}

NaturalViews::Entry& NaturalViews::start(const NaturalPart& part, Priority priority, bool paced) {
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->picture = part.picture;
    entry->address = part.picture.get();
    entry->size = part.size;
    entry->region = part.region;
    entry->priority = priority;
    Entry& e = *entry;
    entries_.push_back(std::move(entry));
    if (paced) {
        waiting_ << e.id;
        releaseAhead();
    } else {
        launch(e, priority);
    }
    return e;
}

qint64 NaturalViews::gapMs() const {
    if (decodeMs_ < PacedDecodeMs)
        return 0;
    return static_cast<qint64>(
        decodeMs_ / std::min(AheadSideBySide, Scheduler::program().threads(Lane::Decode)));
}

void NaturalViews::releaseAhead() {
    // The first part decodes alone (the viewer's opening, whose own picture is asked for first,
    // even before it is shown): the parts ahead wait for it, and for the time it took. One that
    // is still under way after LongFirstMs is long (a progressive photo's part, whose scans are
    // read in turn): the next part then starts beside it, or the first step after the opening
    // would wait for both decodes in turn. A short one (a baseline photo's, spread over every
    // core) is not slowed by another.
    if (decodeMs_ == 0 && std::any_of(entries_.begin(), entries_.end(),
                                      [](const auto& e) { return e->launched && !e->ready; })) {
        if (besideFirst_ || waiting_.isEmpty() || !sinceFirst_.isValid())
            return;
        if (sinceFirst_.elapsed() < LongFirstMs) {
            pacer_.start(static_cast<int>(LongFirstMs - sinceFirst_.elapsed()));
            return;
        }
        while (!waiting_.isEmpty() && !besideFirst_) {
            const std::uint64_t id = waiting_.takeFirst();
            const auto it = std::find_if(entries_.begin(), entries_.end(),
                                         [id](const auto& e) { return e->id == id; });
            if (it == entries_.end() || (*it)->launched)
                continue;
            launch(**it, (*it)->priority);
            sinceLaunch_.start();
            besideFirst_ = true;
        }
        return;
    }
    while (!waiting_.isEmpty()) {
        const qint64 gap = gapMs();
        if (gap > 0 && sinceLaunch_.isValid() && sinceLaunch_.elapsed() < gap) {
            pacer_.start(static_cast<int>(gap - sinceLaunch_.elapsed()));
            return;
        }
        const std::uint64_t id = waiting_.takeFirst();
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [id](const auto& e) { return e->id == id; });
        if (it == entries_.end() || (*it)->launched)
            continue; // dropped meanwhile, or shown and so launched at once
        launch(**it, (*it)->priority);
        sinceLaunch_.start();
    }
}

void NaturalViews::launch(Entry& e, Priority priority) {
    e.launched = true;
    if (decodeMs_ == 0 && !sinceFirst_.isValid())
        sinceFirst_.start();
    if (takeEarly(e))
        return;
    const std::weak_ptr<const Picture> weak = e.picture;
    const std::shared_ptr<std::atomic<bool>> cancelled = e.cancelled;
    const std::shared_ptr<Link> link = link_;
    const std::uint64_t id = e.id;
    const QSize size = e.size;
    const QRect region = e.region;
    Scheduler::program().post(
        Lane::Decode, priority,
        [weak, cancelled, link, id, size, region] {
            const std::optional<Decoded> decoded = decodePart(weak, *cancelled, size, region);
            if (!decoded)
                return;
            QMutexLocker lock(&link->mutex);
            if (NaturalViews* views = link->views)
                QMetaObject::invokeMethod(
                    views, [views, id, d = *decoded] { views->decoded(id, d); },
                    Qt::QueuedConnection);
        },
        partDecodes());
}

void NaturalViews::decoded(std::uint64_t id, const Decoded& d) {
    const bool first = decodeMs_ == 0;
    decodeMs_ = first ? std::max(d.ms, 0.001) : 0.7 * decodeMs_ + 0.3 * d.ms;
    finished(id, d.image, d.fileState);
    if (first)
        releaseAhead();
}

bool NaturalViews::takeEarly(Entry& e) {
    std::shared_ptr<EarlyPart> early;
    std::optional<Decoded> result;
    const QRect within = [&] {
        QMutexLocker lock(&earlyMutex());
        std::shared_ptr<EarlyPart>& slot = earlySlot();
        if (!slot || slot->address != e.address || slot->picture.expired())
            return QRect();
        // Taken, or of no use: the control shows another part of the picture than the one begun.
        early = std::exchange(slot, nullptr);
        if (early->size != e.size || !early->region.contains(e.region) ||
            early->colours != colour::screenProfileGeneration()) {
            early->cancelled->store(true);
            return QRect();
        }
        // The decode may have ended on its worker before its end reached this thread.
        result = early->result;
        const auto cut = [within = QRect(e.region.topLeft() - early->region.topLeft(),
                                         e.region.size())](const Decoded& d) {
            return Decoded{partOf(d.image, within), d.fileState, d.ms};
        };
        if (!result)
            early->waiting.push_back([link = link_, id = e.id, cut](const Decoded& d) {
                if (NaturalViews* views = link->views)
                    views->decoded(id, cut(d));
            });
        return QRect(e.region.topLeft() - early->region.topLeft(), e.region.size());
    }();
    if (within.isEmpty())
        return false;
    // Dropping the entry stops the early decode, which is now its own.
    e.cancelled = early->cancelled;
    if (!result)
        return true; // given to the entry when it ends
    // Decoded already: it counts while its file is still what it was decoded from.
    const PictureRef picture = e.picture.lock();
    if (picture && picture->fileState() != result->fileState)
        return false;
    if (decodeMs_ == 0)
        decodeMs_ = std::max(result->ms, 0.001);
    e.ready = true;
    e.image = partOf(result->image, within);
    e.fileState = result->fileState;
    return true;
}

void NaturalViews::finished(std::uint64_t id, const QImage& image, const QByteArray& state) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
    if (it == entries_.end())
        return; // dropped meanwhile
    Entry& e = **it;
    e.ready = true;
    e.image = image;
    e.fileState = state;
    if (id == shown_ && ready_)
        ready_();
}

bool NaturalViews::stale(const Entry& e) {
    const PictureRef picture = e.picture.lock();
    return picture && picture->fileState() != e.fileState;
}

NaturalViews::Entry& NaturalViews::restart(const Entry& e) {
    const NaturalPart part{e.picture.lock(), e.size, e.region};
    const std::uint64_t old = e.id;
    drop([old](const Entry& x) { return x.id == old; });
    return start(part, Priority::Shown);
}

void NaturalViews::drop(const std::function<bool(const Entry&)>& unwanted) {
    const auto gone = std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        if (!unwanted(*e))
            return false;
        e->cancelled->store(true);
        return true;
    });
    entries_.erase(gone, entries_.end());
}

NaturalViews::State NaturalViews::show(const NaturalPart& part) {
    Entry* e = find(part);
    // A part decoded ahead is shown only while its file is still what it was decoded from.
    if (e && e->id != shown_ && e->ready && stale(*e))
        e = &restart(*e);
    if (!e)
        e = &start(part, Priority::Shown);
    else if (!e->launched)
        launch(*e, Priority::Shown); // wanted now: its turn ahead is not waited for
    if (e->id != shown_) {
        // The part shown before goes unless it is decoded ahead for a step back; pictures
        // released meanwhile go too.
        const std::uint64_t before = shown_;
        shown_ = e->id;
        drop([&](const Entry& x) {
            return x.picture.expired() || (x.id == before && !aheadIds_.contains(x.id));
        });
    }
    return State{e->ready, e->image};
}

void NaturalViews::ahead(const std::vector<NaturalPart>& parts) {
    QList<std::uint64_t> wanted;
    // The most wanted start first: they are launched in their order, and run in it.
    for (const NaturalPart& part : parts) {
        if (!part.picture || part.region.isEmpty())
            continue;
        // The most wanted is never held back: it is about to be drawn, at the priority of the
        // part shown.
        const bool first = wanted.isEmpty();
        const Priority priority = first ? Priority::Shown : Priority::Ahead;
        Entry* e = find(part);
        if (!e)
            e = &start(part, priority, !first);
        else if (first && !e->launched)
            launch(*e, priority);
        wanted << e->id;
    }
    aheadIds_ = wanted;
    drop([&](const Entry& x) { return x.id != shown_ && !wanted.contains(x.id); });
    // A picture that fits the window is decoded whole through the cache: it keeps as many as
    // the pace needs, the parts ahead, the one shown and one behind, each at most the largest
    // part.
    qint64 largest = 0;
    for (const NaturalPart& part : parts)
        largest = std::max(largest, qint64(part.region.width()) * part.region.height() * 4);
    DecodeCache::instance().setBudget(
        std::max(DecodeCache::DefaultBudget, largest * qint64(parts.size() + 2)));
}

int NaturalViews::held() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& e) { return !e->image.isNull(); }));
}

void NaturalViews::launchAll() {
    for (const std::uint64_t id : std::exchange(waiting_, {}))
        for (const auto& e : entries_)
            if (e->id == id && !e->launched)
                launch(*e, e->priority);
}

void NaturalViews::decodeEarly(const NaturalPart& part) {
    if (!part.picture || part.region.isEmpty())
        return;
    auto early = std::make_shared<EarlyPart>();
    early->picture = part.picture;
    early->address = part.picture.get();
    early->size = part.size;
    early->region = part.region;
    early->colours = colour::screenProfileGeneration();
    {
        QMutexLocker lock(&earlyMutex());
        if (earlySlot())
            earlySlot()->cancelled->store(true);
        earlySlot() = early;
    }
    Scheduler::program().post(
        Lane::Decode, Priority::Shown,
        [early] {
            const std::optional<Decoded> d =
                decodePart(early->picture, *early->cancelled, early->size, early->region);
            if (!d)
                return;
            // Kept for the control that takes it from now on; handed on the GUI thread to the
            // one that took it meanwhile.
            {
                QMutexLocker lock(&earlyMutex());
                early->result = d;
            }
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [early, d = *d] {
                        for (const auto& w : std::exchange(early->waiting, {}))
                            w(d);
                    },
                    Qt::QueuedConnection);
        },
        partDecodes());
}

void NaturalViews::dropEarly() {
    QMutexLocker lock(&earlyMutex());
    if (const std::shared_ptr<EarlyPart> early = std::exchange(earlySlot(), nullptr))
        early->cancelled->store(true);
}

std::optional<NaturalPart> NaturalViews::begunEarly() {
    QMutexLocker lock(&earlyMutex());
    const std::shared_ptr<EarlyPart>& early = earlySlot();
    if (!early || early->picture.expired())
        return std::nullopt;
    return NaturalPart{early->picture.lock(), early->size, early->region};
}

void waitForNaturalViews() {
    // Those waiting for their turn are started now: the caller waits for everything asked.
    for (NaturalViews* views : allViews())
        views->launchAll();
    Scheduler::program().waitFor(partDecodes());
}

} // namespace platform
