#pragma once

#include "platform/core/scheduler.h"
#include "platform/pictures/picture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

/// What a control shows of a picture at its natural size: the picture drawn at size (device
/// pixels), cut to region (the part that lies in the window).
struct NaturalPart {
    PictureRef picture;
    QSize size;
    QRect region;
};

/// The parts of pictures that one control shows at natural size, decoded off the GUI thread: the
/// part shown, and the parts of the pictures it is expected to show next, decoded ahead. Nothing
/// else is kept, so the memory held is the shown part and the parts ahead (each at most the
/// window's area) besides the decode cache's bounded share. Lives on the GUI thread.
class NaturalViews final : public QObject {
public:
    /// ready is called on the GUI thread when the part last asked for by show() has been decoded.
    explicit NaturalViews(std::function<void()> ready);
    ~NaturalViews() override;

    /// The state of a part: decoded (image, null when the picture no longer decodes) or not yet.
    /// A part is decoded from its picture's file as it is when shown: one decoded ahead whose
    /// file has changed since (its size or time) is decoded again before it counts as ready.
    struct State {
        bool ready = false;
        QImage image;
    };
    /// The part to show now: its state, its decode started first when it is neither decoded nor
    /// under way. The part shown before is dropped unless it is among the parts ahead.
    State show(const NaturalPart& part);
    /// The parts to decode ahead, most wanted first; the first starts at once (the caller's own
    /// part, about to be drawn), the others in their turn: while the first decode of these
    /// views has not ended, the next one only once it has run 60 ms (a long decode, which the
    /// next step would otherwise wait for after it), the rest after it. Parts
    /// decoded or queued ahead that are not among them are dropped; their decodes, if they have not
    /// started, never run, and one under way stops reading its file (decodecancel.h). The decode
    /// cache, which keeps the pictures decoded whole (those that fit the window), is sized to hold
    /// these parts, the one shown and one behind, at the largest part's size (at least its default
    /// budget).
    ///
    /// The decodes ahead are spread over time: one starts at most every decode time divided by
    /// the number of workers (once decodes are long enough for it to matter), so that while the
    /// user steps as fast as the pictures come, they come one by one, evenly, instead of all the
    /// workers finishing together and the next step waiting a whole decode.
    void ahead(const std::vector<NaturalPart>& parts);

    /// How many parts are held decoded (the shown one included).
    int held() const;
    /// How long a part takes to decode, recent ones weighing most; 0 before the first.
    double decodeMs() const { return decodeMs_; }
    /// Starts every decode ahead that waits for its turn (waitForNaturalViews).
    void launchAll();

    /// Begins decoding a part before any control shows it: the middle of the picture a viewer
    /// opens on, as large as the screen, decoded while the windows are made. The first control
    /// whose part of that picture at that size lies within it (for the same screen colours, its
    /// file unchanged) takes its pixels from it, waiting for the decode if it still runs, instead
    /// of decoding again; one that shows another part of the picture lets it go. One at a time: a
    /// later call lets the one before go. Any thread.
    static void decodeEarly(const NaturalPart& part);
    /// Lets the part begun early go unless a control has taken it; its decode, if it has not
    /// finished, stops. Any thread.
    static void dropEarly();
    /// The part begun early that no control has taken yet, if any.
    static std::optional<NaturalPart> begunEarly();

private:
    struct Entry;
    struct Link;
    struct Decoded;
    struct EarlyPart;
    /// Decodes a part on this thread; nothing when the decode was cancelled or the picture is
    /// gone.
    static std::optional<Decoded> decodePart(const std::weak_ptr<const Picture>& picture,
                                             const std::atomic<bool>& cancelled, QSize size,
                                             QRect region);
    static QMutex& earlyMutex();
    static std::shared_ptr<EarlyPart>& earlySlot();
    /// Gives the entry, about to be launched, the part begun early when it lies within it:
    /// decoded at once, or when that decode ends. Whether it did.
    bool takeEarly(Entry& entry);
    /// A decode of the entry id has ended.
    void decoded(std::uint64_t id, const Decoded& d);
    Entry* find(const NaturalPart& part);
    /// A new entry for the part; its decode is launched at once (paced false) or in its turn.
    Entry& start(const NaturalPart& part, Priority priority, bool paced = false);
    void launch(Entry& entry, Priority priority);
    /// Launches the decodes ahead whose turn has come, and sets the pacer for the next.
    void releaseAhead();
    /// The least time between two launches of decodes ahead, 0 for none.
    qint64 gapMs() const;
    void finished(std::uint64_t id, const QImage& image, const QByteArray& fileState);
    /// Whether a decoded part's file has changed since its decode began.
    static bool stale(const Entry& entry);
    /// Drops an entry and starts its part again, first of all.
    Entry& restart(const Entry& entry);
    void drop(const std::function<bool(const Entry&)>& unwanted);

    std::function<void()> ready_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::uint64_t shown_ = 0; ///< the id of the entry shown, 0 for none
    QList<std::uint64_t> aheadIds_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<Link> link_;
    QList<std::uint64_t> waiting_; ///< entries ahead not launched yet, most wanted first
    QElapsedTimer sinceLaunch_;    ///< since the last launch of a decode ahead
    QElapsedTimer sinceFirst_;     ///< since the launch of the first decode
    bool besideFirst_ = false;     ///< a part ahead was started beside the first decode
    double decodeMs_ = 0;          ///< how long a decode takes, recent ones weighing most
    QTimer pacer_;
};

/// Waits until every decode of natural parts asked for has finished, those waiting for their
/// turn started at once (tests, benchmarks). On the GUI thread.
void waitForNaturalViews();

} // namespace platform
