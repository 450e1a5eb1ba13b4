#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSize>

#include <memory>

// The picture loader's view of a file: opened by its host bytes, its format decided from its
// content, its header read and its completeness checked before any decoder touches it.

namespace platform {

/// What tells one state of a file from another: its size and its modification time.
struct FileIdentity {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at a host path as it is now, without opening it; size -1 when there
/// is no regular file there (gone, a folder, a device).
FileIdentity identityOf(const QByteArray& hostPath);

/// A regular file open for reading, named by its host bytes (which need not be UTF-8).
class HostFile {
public:
    /// Throws Error 53 when the file does not exist or is a folder, 70 when it may not be read,
    /// 481 when it is not a regular file (a device or a pipe is never read: it could block).
    explicit HostFile(const QByteArray& hostPath);
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    FileIdentity identity() const { return identity_; }
    qint64 size() const { return identity_.size; }

    /// Reads up to n bytes at offset, fewer at the end of the file; returns how many it read.
    qint64 readAt(qint64 offset, char* into, qint64 n) const;
    QByteArray readAt(qint64 offset, qint64 n) const;

    /// A device over the whole file for Qt's decoders; it does not own the descriptor. It reads
    /// nothing more once the decode on the reading thread is cancelled (decodecancel.h).
    std::unique_ptr<QIODevice> device() const;

private:
    int fd_ = -1;
    FileIdentity identity_;
};

enum class PictureFormat { Unknown, Bmp, Jpeg, Gif, Icon, Metafile };

/// The largest icon or cursor image decoded, a side. Icons are 256 x 256 at most in practice; an
/// image whose header claims more than this is refused before anything is allocated for it.
constexpr int MaxIconSide = 1024;

/// One image of an icon or cursor file, as its directory and image header describe it.
struct IconEntry {
    QSize size;
    int bitCount = 0;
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
};

/// Reads a file's header, deciding the format from the content alone, never from the name.
/// An unknown or malformed header gives format Unknown.
PictureHeader readPictureHeader(const HostFile& file);

/// Qt's decoder for a format: "bmp", "jpeg", "gif" or "ico"; empty for the others.
QByteArray qtFormatName(PictureFormat format);

/// The image of an icon or cursor closest to target x target pixels: an exact size first, else
/// the nearest (a larger one on a tie, since shrinking looks better than enlarging); among
/// equals the deepest colours, then the first. -1 when there is none.
int chooseIcon(const QList<IconEntry>& icons, int target);

} // namespace platform
