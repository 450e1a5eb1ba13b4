#pragma once

#include "platform/pictures/picture.h"

#include <QSize>
#include <QStringList>

#include <memory>
#include <vector>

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
    /// Waits, letting events run, until the decode of file i is done (true) or turns out slow
    /// (false): it has run more than twice as long as the decode of a later file that is done
    /// already, so that the later ones need not wait for it. The fill then places file i's
    /// thumbnail without its picture, goes on, and draws the picture into its place once its
    /// decode is done (late()). At most window() files wait so: then the oldest is waited for.
    /// Starts the decodes up to window() files past i. A newer fill may start meanwhile: the
    /// caller checks afterwards.
    bool waitFor(int i);
    /// The picture of file i, waiting for it while letting events run (the wait is part of the
    /// loading step; a newer fill may start meanwhile: the caller checks afterwards), and starts
    /// the decodes up to window() files past i. Throws the loader's failure (53, 481, ...).
    platform::PictureRef take(int i);
    /// The files passed over by waitFor whose decodes are done now, in list order, each for
    /// take(); none is given twice.
    std::vector<int> late();
    /// How many files passed over by waitFor wait for their decodes.
    int lateWaiting() const;
    /// Waits, letting events run, until a file passed over by waitFor is done (or the decodes
    /// are cancelled).
    void waitForLate();
    /// How many results are decoded and wait to be taken; never more than window().
    int decoded() const;
    /// How many of this fill's decodes wait in the scheduler.
    int waiting() const;

    /// What the fill and its decodes on the pool share; outlives either.
    struct Shared;

private:
    void queueUpTo(int end);
    /// Lets events run until a decode is done or ms have passed (0: no time limit).
    void waitForEvents(qint64 ms);

    int inSight_;
    std::shared_ptr<Shared> shared_;
};

} // namespace vistolo
