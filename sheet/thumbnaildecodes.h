#pragma once

#include "platform/picture.h"

#include <QSize>
#include <QStringList>

#include <memory>
#include <optional>

namespace vistolo {

/// The picture decodes of one fill of the sheet: started at once for every file, in list order,
/// on the worker pool (all cores), each a scaled decode at the size the thumbnail shows; taken
/// back in list order, so the user sees what a one-thread fill would show, sooner. Destroying
/// the object cancels the decodes not yet started.
class ThumbnailDecodes {
public:
    ThumbnailDecodes(const QStringList& windowsPaths, QSize displaySize);
    ~ThumbnailDecodes();
    ThumbnailDecodes(const ThumbnailDecodes&) = delete;
    ThumbnailDecodes& operator=(const ThumbnailDecodes&) = delete;

    int count() const;
    /// Stops the decodes not yet started; a wait in take() ends with error 481 when the file it
    /// waits for will not be decoded.
    void cancel();
    /// The picture of file i, waiting for it while letting events run (the wait is part of the
    /// loading step; a newer fill may start meanwhile: the caller checks afterwards). Throws the
    /// loader's failure (53, 481, ...).
    platform::PictureRef take(int i);

    /// What the fill and its decodes on the pool share; outlives either.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace vistolo
