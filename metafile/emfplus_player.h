#pragma once

#include "metafile/byte_reader.h"
#include "metafile/gdi_device.h"

#include <memory>

namespace platform::metafile {

/// How an enhanced metafile's EMF+ records take part in its drawing.
enum class EmfPlusUse {
    /// None, or some that this player cannot draw: the EMF records draw the picture.
    None,
    /// They draw the picture; every EMF record is played as well, since none of those that
    /// draw stands beside them other than where an EMF+ GetDC hands the drawing over.
    Only,
    /// A dual file: its EMF records draw the same picture again, with less (no transparency,
    /// no smoothing). The EMF+ records draw it, and of the EMF records only those that follow an
    /// EMF+ GetDC, up to the next EMF+ record, are played.
    Dual,
};

EmfPlusUse emfPlusUse(ByteReader emf);

/// Plays the EMF+ records that the comments of an enhanced metafile carry, on the device: its
/// objects, transforms, saved states and clips live here; the drawing goes through the device.
class EmfPlusPlayer {
public:
    explicit EmfPlusPlayer(GdiDevice& device);
    ~EmfPlusPlayer();
    EmfPlusPlayer(const EmfPlusPlayer&) = delete;
    EmfPlusPlayer& operator=(const EmfPlusPlayer&) = delete;

    /// Plays the records of one comment (its bytes after the "EMF+" identifier); true when the
    /// last of them hands the drawing over to the EMF records that follow.
    bool play(ByteReader records);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::metafile
