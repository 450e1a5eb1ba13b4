#pragma once

#include "platform/files/hostfile.h"

#include <QByteArray>

#include <memory>

// A progressive JPEG's picture at an eighth of its size from its DC scans alone. At that scale
// the inverse DCT reads only each block's DC coefficient, and a progressive file holds all of
// them in its DC scans, a small part of its data: those scans are decoded, the AC scans' bytes
// passed over unread but for their markers, and one DC value kept a block (1/64 of the
// coefficients a decode of the whole file holds). What comes back is a sequential stream of the
// same frame, tables of quantisation and segments (the EXIF orientation, a colour profile, the
// Adobe marker) whose blocks carry only those DC values; libjpeg decodes it at 1/8 to the very
// pixels it makes of the file itself, its own upsampling and colour conversion included.
namespace platform::jpeg {

class DcScanReader;

/// The stream of one progressive JPEG file. Throws nothing but what the file's reads throw.
class DcScans {
public:
    /// Reads the file's markers up to its first scan.
    explicit DcScans(const HostFile& file);
    ~DcScans();
    DcScans(const DcScans&) = delete;
    DcScans& operator=(const DcScans&) = delete;

    /// Whether the file is a progressive JPEG whose frame the stream can hold (ten blocks an
    /// MCU at most, no component that libjpeg enlarges by more than 2 at 1/8).
    bool valid() const { return reader_ != nullptr; }
    /// What stream() holds at its peak: the values kept a block and the stream.
    qint64 bytes() const;
    /// Reads the scans and makes the stream; empty when the file's DC scans (and the AC scans
    /// of a component that libjpeg enlarges at 1/8) are not read here without doubt: one out of
    /// turn, cut short, with a code in no table or a restart out of turn, tables of
    /// quantisation changed after the first scan, a scan or a segment that libjpeg would
    /// refuse, a component whose values libjpeg would smooth. Such a file is decoded whole as
    /// before.
    QByteArray stream();

private:
    std::unique_ptr<DcScanReader> reader_;
};

} // namespace platform::jpeg
