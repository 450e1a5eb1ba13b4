/*
 * Makes JPEG test files in memory with libjpeg. Generated pixels go through the same encoder as
 * pixels the caller supplies, and a JpegKind decides how they are compressed. The rectangles at
 * the end depend only on a picture's size and need no JPEG.
 */
#include "jpegwriter.h"

#include <QRandomGenerator>

#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
#include <cstdlib>

#include <jpeglib.h>

namespace picture_fixtures {

const JpegKind JpegKinds[7] = {
    {"4:2:0", 3, 2, 2, false},
    {"4:4:4", 3, 1, 1, false},
    {"4:2:2", 3, 2, 1, false},
    {"4:4:0", 3, 1, 2, false},
    {"grey", 1, 1, 1, false},
    {"CMYK", 4, 1, 1, false},
    {"progressive 4:2:0", 3, 2, 2, true},
};

QByteArray writtenJpeg(const JpegKind& kind, QSize size) {
    // The fixed seed gives the same noise on every run, so a failing comparison can be repeated.
    QRandomGenerator noise(7);
    QByteArray pixels;
    pixels.reserve(qsizetype(size.width()) * size.height() * kind.components);
    // Values wrap at 256 instead of saturating: at width 203, x 202, y 0, c 2 gives 253 + 120 =
    // 373, stored as 117 before noise of 0 to 39.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            for (int c = 0; c < kind.components; ++c)
                pixels +=
                    char((x * 255 / size.width() + c * 60 + y * (c + 1) + int(noise.bounded(40))) &
                         0xFF);
    return encodedJpeg(kind, size, pixels);
}

QByteArray encodedJpeg(const JpegKind& kind, QSize size, const QByteArray& pixels, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, jpeg_mem_dest allocates the memory itself, and the caller
    // must free it.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = kind.components;
    info.in_color_space =
        kind.components == 1 ? JCS_GRAYSCALE : (kind.components == 3 ? JCS_RGB : JCS_CMYK);
    // The defaults depend on in_color_space and overwrite the sampling, marker and coding fields,
    // so the kind's settings have to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // The other components keep the default 1 x 1, so 2 x 1 here halves the chroma width only.
    info.comp_info[0].h_samp_factor = kind.h;
    info.comp_info[0].v_samp_factor = kind.v;
    info.optimize_coding = kind.optimized ? TRUE : FALSE;
    if (!kind.adobeMarker)
        info.write_Adobe_marker = FALSE;
    // A positive row count wins: libjpeg then works out the MCU interval from it when a scan
    // starts.
    info.restart_in_rows = kind.restartRows;
    info.restart_interval = JDIMENSION(kind.restartMcus);
    if (kind.progressive)
        jpeg_simple_progression(&info);
    // libjpeg keeps a pointer into this vector, so it must outlive compression and is handed over
    // only once it has stopped growing.
    std::vector<jpeg_scan_info> scans;
    for (const JpegScan& scan : kind.scans) {
        jpeg_scan_info s{};
        s.comps_in_scan = int(scan.components.size());
        for (std::size_t i = 0; i < scan.components.size(); ++i)
            s.component_index[i] = scan.components[i];
        s.Ss = scan.ss;
        s.Se = scan.se;
        s.Ah = scan.ah;
        s.Al = scan.al;
        scans.push_back(s);
    }
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    const int stride = size.width() * kind.components;
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the rows it is given, though its signature takes them writable.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(pixels.constData())) +
                       qsizetype(info.next_scanline) * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes the remaining data and sets out and outSize, so neither may be read
    // earlier.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray file(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return file;
}

QList<QRect> partsOf(QSize natural) {
    const int w = natural.width();
    const int h = natural.height();
    // For 203 x 157, the second part starts at x 162 and ends on the last column, 202.
    return {QRect(0, 0, 37, 29),           QRect(w - 41, 0, 41, 23), QRect(0, h - 19, 53, 19),
            QRect(w - 17, h - 33, 17, 33), QRect(13, 27, 101, 77),   QRect(31, 1, 1, 1),
            QRect(0, 45, w, 17),           QRect(17, 0, 9, h),       QRect(w - 1, h - 1, 1, 1),
            QRect(64, 48, 64, 48)};
}

} // namespace picture_fixtures
