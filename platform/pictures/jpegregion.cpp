#include "platform/pictures/jpegregion.h"

#include "platform/core/decodecancel.h"
#include "platform/core/scheduler.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/jpegrestart.h"
#include "platform/pictures/jpegresume.h"
#include "platform/pictures/jpegseek.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "the part decode needs libjpeg-turbo's colour space extensions"
#endif

namespace platform {

namespace {

constexpr int BufferBytes = 64 * 1024;

// libjpeg's source: a head and a tail held in memory first, if any, then the device (if any) from
// where it stands, a buffer at a time; once the decode of this thread is cancelled (the device
// then gives no more bytes), it ends the decode at once.
struct Source {
    jpeg_source_mgr manager;
    QIODevice* device;
    QByteArrayView held[2]; ///< the head, then the tail
    int given;              ///< how many of them libjpeg has had
    int restartOffset;      ///< how far the file's restart markers are numbered past libjpeg's
    JOCTET buffer[BufferBytes];
};

// libjpeg's errors end the decode by a jump back to where it began; its warnings are not shown.
struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// Everything libjpeg touches, in one block on the heap (the source's buffer is big for a stack).
struct Job {
    jpeg_decompress_struct info;
    Errors errors;
    Source source;
};

void initSource(j_decompress_ptr) {}

boolean fillBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<Source*>(info->src);
    while (source->given < 2) {
        const QByteArrayView bytes = source->held[source->given++];
        if (bytes.isEmpty())
            continue;
        source->manager.next_input_byte = reinterpret_cast<const JOCTET*>(bytes.data());
        source->manager.bytes_in_buffer = static_cast<size_t>(bytes.size());
        return TRUE;
    }
    const qint64 got =
        source->device ? source->device->read(reinterpret_cast<char*>(source->buffer), BufferBytes)
                       : 0;
    if (got < 0 && decodecancel::requested())
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    source->manager.next_input_byte = source->buffer;
    if (got <= 0) {
        // The end of the file before the end of the picture: an end marker stands in, and the
        // rows left decode grey, as libjpeg's own file source and Qt's reader do.
        (*info->err->emit_message)(reinterpret_cast<j_common_ptr>(info), -1);
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        source->manager.bytes_in_buffer = 2;
    } else {
        source->manager.bytes_in_buffer = static_cast<size_t>(got);
    }
    return TRUE;
}

void skipData(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    while (count > 0) {
        if (count <= static_cast<long>(source->bytes_in_buffer)) {
            source->next_input_byte += count;
            source->bytes_in_buffer -= static_cast<size_t>(count);
            return;
        }
        count -= static_cast<long>(source->bytes_in_buffer);
        (void)(*source->fill_input_buffer)(info);
    }
}

void termSource(j_decompress_ptr) {}

// A stream begun at a restart interval other than the first meets the file's markers numbered on
// from where it began, where libjpeg counts from 0: the marker it wants is the file's, set off.
boolean resyncSetOff(j_decompress_ptr info, int desired) {
    const int wanted = (desired + reinterpret_cast<Source*>(info->src)->restartOffset) & 7;
    if (info->unread_marker == JPEG_RST0 + wanted) {
        info->unread_marker = 0;
        return TRUE;
    }
    return jpeg_resync_to_restart(info, wanted);
}

[[noreturn]] void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->back, 1);
}

void noMessage(j_common_ptr) {}

// A row of the decoder's output (from the column at 0) into a row of the part.
void copyRow(const JSAMPLE* from, J_COLOR_SPACE space, int width, uchar* to) {
    switch (space) {
    case JCS_GRAYSCALE:
        std::memcpy(to, from, static_cast<size_t>(width));
        break;
    default: // colours, or a CMYK file's inks as they are, for its profile to convert
        std::memcpy(to, from, static_cast<size_t>(width) * 4);
        break;
    }
}

// What a decode reserves in the budget: the part, the decoder's row (a block's margin each side),
// the coefficients and a megabyte for the library's tables and rows.
qint64 decodeBytes(QRect rect, int cropWidth, int marginX, qint64 coefficientBytes) {
    return qint64(rect.width()) * rect.height() * 4 + qint64(cropWidth + 2 * marginX) * 4 +
           coefficientBytes + (qint64(1) << 20);
}

// Where the decode puts the part's rows: into an image it makes (rows null), or into rows of an
// image the caller made, of that format.
struct Output {
    QImage* image = nullptr;
    uchar* rows = nullptr;
    qsizetype stride = 0;
    QImage::Format format = QImage::Format_Invalid;
    /// libjpeg's DCT scaling: the picture decoded at 1 / scaleDenom (1, 2, 4 or 8), rect given
    /// at that scale.
    unsigned scaleDenom = 1;
};

// The decode itself. Only plain data lives in this frame, so that an error's jump back to it
// leaves nothing undestroyed; the part is the caller's. It reserves what it holds in reserved,
// or, with reserved null, the caller has reserved it.
bool decode(Job& job, QSize stored, QRect rect, qint64 coefficientBytes, Output& out,
            std::unique_ptr<decodebudget::Reservation>* reserved) {
    jpeg_decompress_struct& info = job.info;
    info.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = errorExit;
    job.errors.manager.output_message = noMessage;
    if (setjmp(job.errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    Source& source = job.source;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillBuffer;
    source.manager.skip_input_data = skipData;
    source.manager.resync_to_restart =
        source.restartOffset != 0 ? resyncSetOff : jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;
    info.src = &source.manager;

    (void)jpeg_read_header(&info, TRUE);
    QImage::Format format = QImage::Format_RGB32;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_RGB:
    case JCS_YCbCr:
        info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        break;
    default:
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = out.scaleDenom;
    jpeg_calc_output_dimensions(&info);
    const QRect image(0, 0, int(info.output_width), int(info.output_height));
    if (QSize(int(info.image_width), int(info.image_height)) != stored || !image.contains(rect)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A block row and column of margin: the upsampling of the part's edge pixels takes the
    // neighbours a whole decode gives them, not the edge of the cropped rows repeated.
    const int marginX = info.max_h_samp_factor * DCTSIZE;
    const int marginY = info.max_v_samp_factor * DCTSIZE;
    const int left = std::max(0, rect.x() - marginX);
    const int right = std::min(image.width(), rect.x() + rect.width() + marginX);
    const int top = std::max(0, rect.y() - marginY);
    // Before anything is allocated for the part.
    if (reserved)
        *reserved = std::make_unique<decodebudget::Reservation>(
            decodeBytes(rect, right - left, marginX, coefficientBytes));
    (void)jpeg_start_decompress(&info);
    JDIMENSION cropLeft = JDIMENSION(left);
    JDIMENSION cropWidth = JDIMENSION(right - left);
    if (cropWidth < info.output_width)
        jpeg_crop_scanline(&info, &cropLeft, &cropWidth);
    const int offset = rect.x() - int(cropLeft);
    JSAMPARRAY row =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                  info.output_width * JDIMENSION(info.output_components), 1);
    if (!out.rows) {
        *out.image = QImage(rect.size(), format);
        out.rows = out.image->isNull() ? nullptr : out.image->bits();
        out.stride = out.image->bytesPerLine();
    } else if (format != out.format) {
        out.rows = nullptr;
    }
    if (!out.rows || (top > 0 && jpeg_skip_scanlines(&info, JDIMENSION(top)) != JDIMENSION(top))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int end = rect.y() + rect.height();
    while (int(info.output_scanline) < end) {
        const int y = int(info.output_scanline) - rect.y();
        // A decode no longer wanted ends at once, also when its bytes are held in memory.
        if (decodecancel::requested() || jpeg_read_scanlines(&info, row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        if (y >= 0)
            copyRow(row[0] + offset * info.output_components, info.out_color_space, rect.width(),
                    out.rows + qsizetype(y) * out.stride);
    }
    // The rows below the part are never decoded.
    jpeg_destroy_decompress(&info);
    return true;
}

// Decodes the part from a stream of a head and a tail held in memory, then the device (if any),
// whose restart markers are numbered restartOffset past libjpeg's count.
bool decodeFrom(QIODevice* device, QByteArrayView head, QByteArrayView tail, int restartOffset,
                QSize stored, QRect rect, qint64 coefficientBytes, Output& out,
                std::unique_ptr<decodebudget::Reservation>* reserved) {
    const auto job = std::make_unique<Job>();
    job->source.device = device;
    job->source.held[0] = head;
    job->source.held[1] = tail;
    job->source.given = 0;
    job->source.restartOffset = restartOffset;
    return decode(*job, stored, rect, coefficientBytes, out, reserved) &&
           !decodecancel::requested();
}

// The data above a part is walked only when there is this much of it: less is walked by libjpeg
// in about the time it takes to hand the pieces to the threads.
constexpr qint64 WalkedBytes = 256 * 1024;
// Each piece of the data walked side by side.
constexpr qint64 PieceBytes = 128 * 1024;
// The part is decoded in bands of about this many rows side by side, at most MaxBands.
constexpr int BandRows = 192;
constexpr int MaxBands = 8;
// A bigger file is never held: a photo of 200 megapixels takes a tenth of it.
constexpr qint64 MaxWalkedFile = qint64(256) << 20;
// The longest header read to find the scan: application segments are at most 64 KB each.
constexpr qint64 HeaderBytes = 1 << 20;

// The file's bytes from the device's start up to limit; empty when the file gives fewer (it
// ended, or the decode was cancelled).
QByteArray readUpTo(QIODevice& device, QByteArray held, qint64 limit) {
    const qsizetype had = held.size();
    if (limit > had) {
        held.resize(qsizetype(limit));
        const qint64 got = device.read(held.data() + had, limit - had);
        if (got != limit - had)
            return {};
    }
    return held;
}

// The file's layout, if it is of the kind whose rows are walked, read from its first bytes.
std::optional<jpeg::Layout> layoutFrom(QIODevice& device, qint64 fileSize, QByteArray& held) {
    jpeg::Layout layout;
    for (qint64 want = 64 * 1024;; want *= 2) {
        held = readUpTo(device, held, std::min({want, fileSize, HeaderBytes}));
        if (held.isEmpty())
            return std::nullopt;
        const jpeg::HeaderRead read = jpeg::readLayout(held, layout);
        if (read == jpeg::HeaderRead::Layout)
            return layout;
        if (read == jpeg::HeaderRead::Other || held.size() >= std::min(fileSize, HeaderBytes))
            return std::nullopt;
    }
}

// How many pieces the data held is walked or read in side by side: one a core at most.
int piecesOf(const jpeg::Layout& layout, const QByteArray& held) {
    return int(std::clamp<qint64>((held.size() - layout.dataStart) / PieceBytes, 1, cores()));
}

// A band of the part and the MCU row its stream begins at: the one above its margin.
struct Band {
    QRect rect;
    int row = 0;
};

std::vector<Band> bandsOf(QRect rect, int mcuHeight) {
    const int n = std::clamp(rect.height() / BandRows, 1, MaxBands);
    std::vector<Band> bands;
    for (int k = 0; k < n; ++k) {
        const int top = rect.y() + rect.height() * k / n;
        const int bottom = rect.y() + rect.height() * (k + 1) / n;
        bands.push_back({QRect(rect.x(), top, rect.width(), bottom - top),
                         std::max(0, top - mcuHeight) / mcuHeight});
    }
    return bands;
}

// A band's stream: its head, then the file's bytes held from continueFrom; its first row is the
// file's row shift, and its restart markers are numbered restartOffset on from the file's.
struct Stream {
    QByteArray head;
    qsizetype continueFrom = 0;
    int shift = 0;
    int restartOffset = 0;
};

// The streams of the bands of a file without restart markers, each beginning at the MCU row above
// the band's margin, found by walking the data held in pieces side by side (jpegseek.h); the last
// target is where the bytes the bands need end. Nothing when the walk or a stream fails.
std::optional<std::vector<Stream>> walkedStreams(const jpeg::Layout& layout, const QByteArray& held,
                                                 const std::vector<int>& rows,
                                                 const std::vector<std::int32_t>& targets) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(held.constData());
    const auto found =
        jpeg::findMcus(layout, bytes, std::size_t(held.size()), targets, piecesOf(layout, held));
    if (!found)
        return std::nullopt;
    std::vector<Stream> streams;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const jpeg::Mark& mark = (*found)[k];
        auto resumed = jpeg::resumeAtRow(layout, held.left(layout.dataStart), mark,
                                         bytes[mark.bit / 8], rows[k]);
        if (!resumed)
            return std::nullopt;
        // The stream's rows are the file's from the row above the band's own (made up).
        streams.push_back(
            {std::move(resumed->head), resumed->continueFrom, (rows[k] - 1) * layout.mcuHeight, 0});
    }
    return streams;
}

// The streams of the bands of a file with restart markers, each beginning where an interval does
// at or above the band's row (jpegrestart.h); the last interval is where the bytes the bands need
// end.
std::optional<std::vector<Stream>> restartStreams(const jpeg::Layout& layout,
                                                  const QByteArray& held,
                                                  const std::vector<int>& rows,
                                                  const std::vector<std::int32_t>& intervals) {
    const auto found =
        jpeg::findIntervals(layout, reinterpret_cast<const std::uint8_t*>(held.constData()),
                            std::size_t(held.size()), intervals, piecesOf(layout, held));
    if (!found)
        return std::nullopt;
    std::vector<Stream> streams;
    for (std::size_t k = 0; k < rows.size(); ++k)
        streams.push_back({jpeg::withHeight(layout, held.left(layout.dataStart),
                                            layout.height - rows[k] * layout.mcuHeight),
                           (*found)[k], rows[k] * layout.mcuHeight, int(intervals[k] & 7)});
    return streams;
}

// The part decoded in bands side by side, each from a stream that begins at an MCU row above it:
// for a file without restart markers the rows above found by walking its data in pieces side by
// side and the stream resumed there (jpegresume.h), for one with them the stream begun where an
// interval does. Nothing when the file is not of the kind, the part lies too near its top for it
// to pay, or the walk fails (a broken file: the decode from the start takes it as it always has);
// a null image when the decode was cancelled.
std::optional<QImage> decodeInBands(QIODevice& device, QSize stored, QRect rect,
                                    qint64 coefficientBytes, qint64 walkedAtLeast) {
    const qint64 fileSize = device.size();
    QByteArray held;
    const std::optional<jpeg::Layout> layout =
        fileSize > MaxWalkedFile ? std::nullopt : layoutFrom(device, fileSize, held);
    if (!layout || QSize(layout->width, layout->height) != stored)
        return std::nullopt;
    const int mcuHeight = layout->mcuHeight;
    const std::vector<Band> bands = bandsOf(rect, mcuHeight);
    const qint64 data = fileSize - layout->dataStart;
    // The data's bytes above a row, were every row as long as the mean.
    const auto bytesAbove = [&](int row) { return data * row / std::max(1, layout->mcuRows); };
    if (bands.front().row < 1 || bytesAbove(bands.front().row) < walkedAtLeast)
        return std::nullopt;
    // The row after the last one libjpeg reads for the part (its last row's, and the one below,
    // which its upsampling sees): the bytes held reach that far.
    const int end = (rect.y() + rect.height() - 1) / mcuHeight + 2;
    const bool restarts = layout->restartInterval != 0;
    const std::int64_t mcus = std::int64_t(layout->mcusPerRow) * layout->mcuRows;
    std::vector<int> rows;
    std::vector<std::int32_t> targets; // the MCUs, or restart intervals, where the streams begin
    for (const Band& band : bands) {
        std::int32_t interval = 0;
        rows.push_back(restarts ? jpeg::restartRowAtOrAbove(*layout, band.row, interval)
                                : band.row);
        targets.push_back(restarts ? interval : std::int32_t(band.row) * layout->mcusPerRow);
    }
    bool whole = end >= layout->mcuRows;
    if (restarts) {
        // The interval after the one that holds the end.
        const std::int64_t after =
            std::int64_t(end) * layout->mcusPerRow / layout->restartInterval + 1;
        whole = whole || after * layout->restartInterval >= mcus;
        if (!whole)
            targets.push_back(std::int32_t(after));
    } else if (!whole) {
        targets.push_back(std::int32_t(end) * layout->mcusPerRow);
    }
    // A quarter more than the mean rows take, as rows differ (a file whose rows differ more is
    // decoded from the start).
    const qint64 walked =
        whole ? fileSize
              : std::min(fileSize, layout->dataStart + bytesAbove(end) * 5 / 4 + WalkedBytes);
    const qint64 marks =
        qint64(sizeof(jpeg::Mark)) * layout->mcusPerRow * std::min(end + 1, layout->mcuRows);
    const int marginX = layout->mcuWidth;
    const auto reserved = std::make_unique<decodebudget::Reservation>(
        walked + marks +
        qint64(bands.size()) * decodeBytes(QRect(),
                                           std::min(rect.width() + 2 * marginX, stored.width()),
                                           marginX, coefficientBytes) +
        qint64(rect.width()) * rect.height() * 4);
    held = readUpTo(device, held, walked);
    if (held.isEmpty())
        return decodecancel::requested() ? std::optional<QImage>(QImage()) : std::nullopt;
    const std::optional<std::vector<Stream>> streams =
        restarts ? restartStreams(*layout, held, rows, targets)
                 : walkedStreams(*layout, held, rows, targets);
    if (!streams)
        return decodecancel::requested() ? std::optional<QImage>(QImage()) : std::nullopt;
    QImage part(rect.size(),
                layout->components.size() == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (part.isNull())
        return std::nullopt;
    Output out;
    out.format = part.format();
    out.stride = part.bytesPerLine();
    uchar* const rows0 = part.bits();
    std::atomic<bool> failed{false};
    const std::atomic<bool>* cancelled = decodecancel::flag();
    Scheduler::program().runAll(Lane::Decode, bands.size(), [&](std::size_t k) {
        const decodecancel::Scope scope(cancelled);
        const Stream& stream = (*streams)[k];
        Output band = out;
        band.rows = rows0 + qsizetype(bands[k].rect.y() - rect.y()) * out.stride;
        const QByteArrayView tail = QByteArrayView(held).sliced(stream.continueFrom);
        if (!decodeFrom(nullptr, stream.head, tail, stream.restartOffset,
                        QSize(stored.width(), stored.height() - stream.shift),
                        bands[k].rect.translated(0, -stream.shift), coefficientBytes, band,
                        nullptr))
            failed = true;
    });
    if (decodecancel::requested())
        return QImage();
    if (failed)
        return std::nullopt;
    return part;
}

} // namespace

QImage decodeJpegRegion(QIODevice& device, QSize stored, QRect rect, qint64 coefficientBytes) {
    if (rect.isEmpty())
        return {};
    const qint64 start = device.pos();
    if (start == 0 && !device.isSequential()) {
        if (std::optional<QImage> part =
                decodeInBands(device, stored, rect, coefficientBytes, WalkedBytes))
            return *part;
        if (decodecancel::requested() || !device.seek(0))
            return {};
    }
    QImage part;
    Output out;
    out.image = &part;
    std::unique_ptr<decodebudget::Reservation> reserved;
    if (!decodeFrom(&device, {}, {}, 0, stored, rect, coefficientBytes, out, &reserved))
        return {};
    return part;
}

QImage decodeJpegScaled(QIODevice& device, QSize stored, QSize atLeast, qint64 coefficientBytes) {
    unsigned denom = 1;
    while (denom < 8 && stored.width() / int(2 * denom) >= atLeast.width() &&
           stored.height() / int(2 * denom) >= atLeast.height())
        denom *= 2;
    // libjpeg rounds a scaled side up.
    const QSize scaled((stored.width() + int(denom) - 1) / int(denom),
                       (stored.height() + int(denom) - 1) / int(denom));
    QImage image;
    Output out;
    out.image = &image;
    out.scaleDenom = denom;
    std::unique_ptr<decodebudget::Reservation> reserved;
    if (!decodeFrom(&device, {}, {}, 0, stored, QRect(QPoint(0, 0), scaled), coefficientBytes, out,
                    &reserved))
        return {};
    return image;
}

QImage decodeJpegRegionInBands(QIODevice& device, QSize stored, QRect rect) {
    if (rect.isEmpty() || device.pos() != 0 || device.isSequential())
        return {};
    return decodeInBands(device, stored, rect, 0, 0).value_or(QImage());
}

} // namespace platform
