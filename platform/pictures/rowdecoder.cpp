/*
 * Both decodes differ only in the ImageSink they build; the subclass's decodeInto fills it, and
 * the byte counts here let callers reserve budget beforehand.
 */
#include "platform/pictures/rowdecoder.h"

#include "platform/pictures/filecursor.h"
#include "platform/pictures/imagesink.h"

namespace platform {

qint64 RowDecoder::workingBytes(QSize target) const {
    return ImageSink::bytesFor(size_, target) + bufferBytes() + FileCursor::DefaultWindowBytes;
}

qint64 RowDecoder::regionBytes(QRect region) const {
    // A region is not scaled, so its size is both source and target.
    return ImageSink::bytesFor(region.size(), region.size()) + bufferBytes() +
           FileCursor::DefaultWindowBytes;
}

QImage RowDecoder::decode(QSize target) const {
    if (!valid_)
        return {};
    ImageSink sink(size_, target, hasAlpha());
    return decodeInto(sink);
}

QImage RowDecoder::decodeRegion(QRect region) const {
    // Tested before size_ shapes the sink.
    if (!valid_)
        return {};
    ImageSink sink(size_, region, hasAlpha());
    return decodeInto(sink);
}

} // namespace platform
