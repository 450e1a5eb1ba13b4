#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// How many segments a JPEG carries, counted as its bytes go by. libjpeg keeps every marker its
// reader asks for in a list it walks to the end for each new one, so a file of a million empty
// segments costs Qt's reader hours for a few megabytes; no real file carries more than a few
// dozen segments (a colour profile split in chunks, a long XMP packet), so past MaxSegments a
// file is taken for what it is and read no further.
namespace platform::jpeg {

/// The most segments (every marker with a length: tables, frames, scans, applications' data,
/// comments) a JPEG is read with.
constexpr int MaxSegments = 1024;

/// Follows a JPEG's bytes from its start, segment by segment and through its scans' data,
/// counting the segments; each byte is looked at once at most, a segment's body skipped.
class SegmentCounter {
public:
    /// Takes the next bytes of the file; false once more than MaxSegments have begun.
    bool feed(const char* data, qint64 n);
    int segments() const { return segments_; }
    bool withinLimit() const { return segments_ <= MaxSegments; }

private:
    enum class State { Start, Marker, Code, LengthHigh, LengthLow, Body, Scan, ScanMarker };
    void begin(int code);
    State state_ = State::Start;
    int segments_ = 0;
    int code_ = 0;
    int length_ = 0;
    qint64 left_ = 0;
    int startSeen_ = 0;
};

/// Whether a whole JPEG in memory (an embedded thumbnail) carries at most MaxSegments segments.
bool segmentsWithinLimit(const QByteArray& jpeg);

/// A device over file (open, positioned anywhere) for Qt's JPEG reader and libjpeg: the same
/// bytes, counted as they are first read, ending (a read error, as at a cut end) once the file
/// has begun more than MaxSegments segments. It owns file.
std::unique_ptr<QIODevice> countedDevice(std::unique_ptr<QIODevice> file);

} // namespace platform::jpeg
