#pragma once

#include "platform/pictures/picture.h"

#include <QSize>
#include <QStringList>

#include <memory>

namespace vistolo {

/// The picture decodes of one fill of the sheet, each a scaled decode at the size the thumbnail
/// shows, run on the scheduler's decode lane in list order (those in sight first) a bounded
/// distance ahead of the fill: at most window() files past the one the fill takes next are decoded
/// or decoding, so a folder of any size holds only that many results waiting for their turn. They
/// are taken back in list order, so the user sees what a one-thread fill would show, sooner.
/// Cancelling, or destroying the object, drops the decodes not yet started from the scheduler.
class ThumbnailDecodes {
public:
    /// The first inSight files are those the viewport shows: their decodes go at the priority of
    /// what is in sight, the others' as prefetches.
    ThumbnailDecodes(const QStringList& windowsPaths, QSize displaySize, int inSight);
    ~ThumbnailDecodes();
    ThumbnailDecodes(const ThumbnailDecodes&) = delete;
    ThumbnailDecodes& operator=(const ThumbnailDecodes&) = delete;

    /// How many decodes run ahead of the fill: a few per thread of the decode lane.
    static int window();

    int count() const;
    /// The files decoded, in list order.
    const QStringList& paths() const;
    /// Drops the decodes not yet started; a wait in take() ends with error 481 when the file it
    /// waits for will not be decoded.
    void cancel();
    /// The picture of file i, waiting for it while letting events run (the wait is part of the
    /// loading step; a newer fill may start meanwhile: the caller checks afterwards), and starts
    /// the decodes up to window() files past i. Throws the loader's failure (53, 481, ...).
    platform::PictureRef take(int i);
    /// How many results are decoded and wait to be taken; never more than window().
    int decoded() const;
    /// How many of this fill's decodes wait in the scheduler.
    int waiting() const;

    /// What the fill and its decodes on the pool share; outlives either.
    struct Shared;

private:
    void queueUpTo(int end);

    int inSight_;
    std::shared_ptr<Shared> shared_;
};

} // namespace vistolo
