#pragma once

#include "platform/files/hostfile.h"
#include "platform/pictures/colour.h"

#include <QByteArray>
#include <QList>
#include <QSize>

#include <memory>

// The picture loader's view of a file: opened by its host bytes, its format decided from its
// content, its header read and its completeness checked before any decoder touches it.

namespace platform {

enum class PictureFormat { Unknown, Bmp, Jpeg, Gif, Icon, Metafile };

/// The largest icon or cursor image decoded, a side. Icons are 256 x 256 at most in practice; an
/// image whose header claims more than this is refused before anything is allocated for it.
constexpr int MaxIconSide = 1024;

/// One image of an icon or cursor file, as its directory and image header describe it.
struct IconEntry {
    QSize size;
    int bitCount = 0;
    /// Where its image lies in the file, and whether that is a PNG (whose chunks may say what
    /// its colours are).
    qint64 offset = 0;
    qint64 bytes = 0;
    bool png = false;
};

struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    /// The stored size in pixels, before any EXIF orientation; for icons, see icons.
    QSize size;
    /// Whether the file holds all the data its header promises (and an RLE bitmap's codes stay
    /// within the bitmap). Qt's decoders show what they can of a truncated or overrunning file;
    /// the toolkit refuses one.
    bool complete = false;
    QList<IconEntry> icons;
    /// A progressive or multi-scan JPEG's buffer of coefficients, which its decode holds
    /// whatever the size it is decoded at; 0 for the others.
    qint64 coefficientBytes = 0;
    /// What the file says of its colours (an icon's are its chosen image's: colourFactsOf).
    colour::Facts colours;
};

/// Reads a file's header, deciding the format from the content alone, never from the name.
/// An unknown or malformed header gives format Unknown.
PictureHeader readPictureHeader(const HostFile& file);

/// What an icon's image says of its colours: a PNG's chunks; sRGB for a bitmap.
colour::Facts iconColourFacts(const HostFile& file, const IconEntry& entry);

/// The device Qt's decoder reads a picture file of the format through: a JPEG's ends once the
/// file has begun more segments than any real one carries (jpegsegments.h).
std::unique_ptr<QIODevice> readerDevice(const HostFile& file, PictureFormat format);

/// Qt's decoder for a format: "bmp", "jpeg", "gif" or "ico"; empty for the others.
QByteArray qtFormatName(PictureFormat format);

/// The image of an icon or cursor closest to target x target pixels: an exact size first, else
/// the nearest (a larger one on a tie, since shrinking looks better than enlarging); among
/// equals the deepest colours, then the first. -1 when there is none.
int chooseIcon(const QList<IconEntry>& icons, int target);

} // namespace platform
