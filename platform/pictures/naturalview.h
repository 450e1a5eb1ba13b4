#pragma once

#include "platform/pictures/picture.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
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
    /// The parts to decode ahead, most wanted first. Parts decoded or queued ahead that are not
    /// among them are dropped; their decodes, if they have not started, never run.
    void ahead(const std::vector<NaturalPart>& parts);

    /// How many parts are held decoded (the shown one included).
    int held() const;

private:
    struct Entry;
    struct Link;
    Entry* find(const NaturalPart& part);
    Entry& start(const NaturalPart& part, int priority);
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
};

/// Waits until every decode of natural parts has finished (tests, benchmarks).
void waitForNaturalViews();

} // namespace platform
