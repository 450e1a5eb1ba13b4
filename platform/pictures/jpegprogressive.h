#pragma once

#include "platform/files/hostfile.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

// A progressive JPEG decoded by libjpeg without the buffer of every block's coefficients that
// its decode of such a file holds (150 MB at 50 megapixels). The file's scans are decoded here,
// keeping only what the picture asked for needs, and libjpeg is handed a sequential stream of
// the same frame, tables of quantisation and segments (the EXIF orientation, a colour profile,
// the Adobe marker) whose blocks carry those values: it decodes that to the very pixels it makes
// of the file itself, its own upsampling and colour conversion included.
//
// A thumbnail at 1/8 or smaller needs little: there the inverse DCT reads each block's DC value
// alone, and the DC scans, a small part of the file, hold them all; only a component that
// libjpeg-turbo enlarges by its inverse DCT rather than upsample (the chroma of 4:2:0, at
// 2 x 2) has its AC scans decoded too, for the 24 AC values that transform reads. The AC scans
// of the others are passed over but for their markers.
//
// A part at natural size (what the viewer shows of a photo) needs every coefficient of its own
// blocks, and the scans are read as far as the part's last row.
//
// Nothing of the whole picture is held: the scans are decoded side by side, down the picture one
// MCU row at a time, each keeping its own place in the file, and each row goes into the stream
// as soon as every scan has been applied to it. So the decode holds the stream and one row.
namespace platform::jpeg {

class ProgressiveReader;

/// The stream of one progressive JPEG file. Throws nothing but what the file's reads throw.
class ProgressiveStream {
public:
    /// The picture at 1/8: every block, with what libjpeg's decode at 1/8 reads of it.
    explicit ProgressiveStream(const HostFile& file);
    /// A part: the MCUs that hold the stored rectangle rect (as the file holds the picture,
    /// before any EXIF orientation) and one MCU round it, with all their coefficients.
    ProgressiveStream(const HostFile& file, QRect rect);
    ~ProgressiveStream();
    ProgressiveStream(const ProgressiveStream&) = delete;
    ProgressiveStream& operator=(const ProgressiveStream&) = delete;

    /// Whether the file is a progressive JPEG whose frame the stream can hold (ten blocks an
    /// MCU at most; at 1/8, no component that libjpeg enlarges by more than 2).
    bool valid() const { return reader_ != nullptr; }
    /// What stream() holds at its peak: the row of values being read, each scan's place in the
    /// file and the stream (as estimated, from the blocks and the scans' data).
    qint64 bytes() const;
    /// Where the stream's picture lies in the file's, and its size.
    QPoint origin() const;
    QSize size() const;
    /// Reads the scans and makes the stream; empty when the file's scans are not read here
    /// without doubt: one out of turn, cut short, with a code in no table or a restart out of
    /// turn, tables of quantisation changed after the first scan, a scan or a segment that
    /// libjpeg would refuse, AC values that libjpeg would smooth (some of the first nine never
    /// refined to their last bit), more than 64 scans to decode (a sound encoder writes a dozen
    /// or so). Such a file is decoded by libjpeg from the file as before.
    QByteArray stream();

private:
    std::unique_ptr<ProgressiveReader> reader_;
};

} // namespace platform::jpeg
