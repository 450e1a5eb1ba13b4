#pragma once

#include "platform/pictures/colour.h"

#include <QByteArray>

#include <vector>

// What each format's header says of its colours (colour.h), read as the loader reads the header:
// the work grows with the bytes read, and no more than a profile's bytes are kept.
namespace platform {

class HostFile;

namespace colour {

/// A JPEG's APP2 ICC_PROFILE segments, gathered as its header is walked. A profile too big for
/// one segment is cut in chunks numbered 1 to n, which may come in any order.
class IccChunks {
public:
    /// An APP2 segment whose body (after its length) starts at offset and holds length bytes.
    void add(const HostFile& file, qint64 offset, int length);
    /// The profile the chunks make, read from the file; empty when there are none, or a chunk
    /// is missing or doubled, or they disagree on how many there are.
    QByteArray assemble(const HostFile& file) const;

private:
    struct Chunk {
        int number;
        int count;
        qint64 offset;
        int length;
    };
    std::vector<Chunk> chunks_;
};

/// A BMP's colours from its info header of headerSize bytes at offset 14: a version 4 or 5
/// header's colour space (calibrated endpoints with their gammas, or sRGB), a version 5 header's
/// embedded profile; sRGB for every other header, and for a profile linked by a file name (no
/// other file is read).
Facts bmpFacts(const HostFile& file, quint32 headerSize);

/// A PNG's colours (an icon's image) from its chunks before the image data, the PNG at offset and
/// bytes long: iCCP (inflated within a bound), else sRGB, else cHRM and gAMA.
Facts pngFacts(const HostFile& file, qint64 offset, qint64 bytes);

} // namespace colour
} // namespace platform
