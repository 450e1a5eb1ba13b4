#pragma once

#include "platform/metafile/byte_reader.h"
#include "platform/metafile/gdi_device.h"

#include <memory>

namespace platform::metafile {

/// Whether an enhanced metafile draws through its EMF+ records alone: it carries them, and no
/// EMF record that draws stands beside them, other than those that follow an EMF+ record
/// handing the drawing over to EMF. Dual files, whose EMF records draw the same picture, play
/// their EMF records instead.
bool drawsWithEmfPlusOnly(ByteReader emf);

/// Plays the EMF+ records that the comments of an enhanced metafile carry, on the device: its
/// objects, transforms, saved states and clips live here; the drawing goes through the device.
class EmfPlusPlayer {
public:
    explicit EmfPlusPlayer(GdiDevice& device);
    ~EmfPlusPlayer();
    EmfPlusPlayer(const EmfPlusPlayer&) = delete;
    EmfPlusPlayer& operator=(const EmfPlusPlayer&) = delete;

    /// Plays the records of one comment (its bytes after the "EMF+" identifier).
    void play(ByteReader records);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::metafile
