#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace platform {

class HostFile;
class ImageSink;

/// What our decoders that write a picture row by row into an ImageSink (BMP, GIF) share: the
/// picture at a size, or a part of it at its own size, both made by the decoder's one
/// decodeInto, and the bytes each holds, for the decode budget.
class RowDecoder {
public:
    virtual ~RowDecoder() = default;
    RowDecoder(const RowDecoder&) = delete;
    RowDecoder& operator=(const RowDecoder&) = delete;

    /// False for a file whose headers the decoder does not read.
    bool isValid() const { return valid_; }
    /// The picture's size in pixels.
    QSize size() const { return size_; }
    virtual bool hasAlpha() const = 0;

    /// The bytes the decode at target holds, for the decode budget.
    qint64 workingBytes(QSize target) const;
    /// The picture at target (at most its size in each direction); null when it cannot be
    /// decoded or target cannot be allocated.
    QImage decode(QSize target) const;
    /// The part of the picture inside region (within its size) at its own size.
    QImage decodeRegion(QRect region) const;
    /// The bytes decodeRegion holds.
    qint64 regionBytes(QRect region) const;

protected:
    explicit RowDecoder(const HostFile& file)
        : file_(file) {}

    /// The bytes the decoder's own buffers hold beside the sink and the file's window.
    virtual qint64 bufferBytes() const = 0;
    /// Decodes the picture into the sink, which keeps what it is asked for.
    virtual QImage decodeInto(ImageSink& sink) const = 0;

    const HostFile& file_;
    bool valid_ = false;
    QSize size_;
};

} // namespace platform
