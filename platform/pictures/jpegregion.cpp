#include "platform/pictures/jpegregion.h"

#include "platform/core/decodecancel.h"
#include "platform/pictures/decodebudget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
#include <cstring>
#include <memory>

#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "the part decode needs libjpeg-turbo's colour space extensions"
#endif

namespace platform {

namespace {

constexpr int BufferBytes = 64 * 1024;

// libjpeg's source over the device: it reads a buffer at a time and, once the decode of this
// thread is cancelled (the device then gives no more bytes), ends the decode at once.
struct Source {
    jpeg_source_mgr manager;
    QIODevice* device;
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
    const qint64 got = source->device->read(reinterpret_cast<char*>(source->buffer), BufferBytes);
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
    case JCS_CMYK: {
        auto* out = reinterpret_cast<QRgb*>(to);
        for (int i = 0; i < width; ++i, from += 4) {
            const int k = from[3];
            out[i] = qRgb(k * from[0] / 255, k * from[1] / 255, k * from[2] / 255);
        }
        break;
    }
    default:
        std::memcpy(to, from, static_cast<size_t>(width) * 4);
        break;
    }
}

// The decode itself. Only plain data lives in this frame, so that an error's jump back to it
// leaves nothing undestroyed; the part is the caller's.
bool decode(Job& job, QSize stored, QRect rect, qint64 coefficientBytes, QImage& part,
            std::unique_ptr<decodebudget::Reservation>& reserved) {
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
    source.manager.resync_to_restart = jpeg_resync_to_restart;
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
    const QRect image(0, 0, int(info.image_width), int(info.image_height));
    if (image.size() != stored || !image.contains(rect)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = 1;
    // A block row and column of margin: the upsampling of the part's edge pixels takes the
    // neighbours a whole decode gives them, not the edge of the cropped rows repeated.
    const int marginX = info.max_h_samp_factor * DCTSIZE;
    const int marginY = info.max_v_samp_factor * DCTSIZE;
    const int left = std::max(0, rect.x() - marginX);
    const int right = std::min(image.width(), rect.x() + rect.width() + marginX);
    const int top = std::max(0, rect.y() - marginY);
    // Before anything is allocated for the part: the part, the decoder's row, the coefficients.
    reserved = std::make_unique<decodebudget::Reservation>(
        qint64(rect.width()) * rect.height() * 4 + qint64(right - left + 2 * marginX) * 4 +
        coefficientBytes + (qint64(1) << 20));
    (void)jpeg_start_decompress(&info);
    JDIMENSION cropLeft = JDIMENSION(left);
    JDIMENSION cropWidth = JDIMENSION(right - left);
    if (cropWidth < info.output_width)
        jpeg_crop_scanline(&info, &cropLeft, &cropWidth);
    const int offset = rect.x() - int(cropLeft);
    JSAMPARRAY row =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                  info.output_width * JDIMENSION(info.output_components), 1);
    part = QImage(rect.size(), format);
    if (part.isNull() ||
        (top > 0 && jpeg_skip_scanlines(&info, JDIMENSION(top)) != JDIMENSION(top))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int end = rect.y() + rect.height();
    while (int(info.output_scanline) < end) {
        const int y = int(info.output_scanline) - rect.y();
        if (jpeg_read_scanlines(&info, row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        if (y >= 0)
            copyRow(row[0] + offset * info.output_components, info.out_color_space, rect.width(),
                    part.scanLine(y));
    }
    // The rows below the part are never decoded.
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

QImage decodeJpegRegion(QIODevice& device, QSize stored, QRect rect, qint64 coefficientBytes) {
    if (rect.isEmpty())
        return {};
    const auto job = std::make_unique<Job>();
    job->source.device = &device;
    QImage part;
    std::unique_ptr<decodebudget::Reservation> reserved;
    if (!decode(*job, stored, rect, coefficientBytes, part, reserved) || decodecancel::requested())
        return {};
    return part;
}

} // namespace platform
