#pragma once

#include "platform/pictures/picture.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace platform {

/// The box a thumbnail is first shown in when the caller names none.
constexpr QSize DefaultDisplayBox(94, 94);

/// The toolkit's LoadPicture(file, size, colour depth) for GIF (its first frame), BMP (top-down
/// and OS/2 ones among them), RLE (a BMP with RLE4 or RLE8 codes), JPEG, icons and cursors, and
/// WMF and EMF (played by our metafile player at the size asked). The format is decided from the
/// content, never from the name. A JPEG whose EXIF thumbnail is big enough and of its proportions
/// shows that as its display image, and so does a JPEG, BMP or GIF whose thumbnail the desktop's
/// shared cache holds, current and its own (sharedthumbnail.h). BMP and GIF are decoded by our own
/// decoders (bmpdecoder.h, gifdecoder.h), which scale as they decode, and JPEG by libjpeg's DCT
/// scaling, so a thumbnail costs memory of the thumbnail's size whatever the picture's; every
/// decode waits for room in the decode budget (decodebudget.h).
///
/// The empty text gives the empty picture (nullptr). A path outside every drive fails with 76, a
/// missing file (or a folder) with 53, an unreadable one with 70, and a file that cannot be
/// decoded with 481: an unknown format (PNG and TIFF are none of the toolkit's), a truncated file,
/// a header beyond the pixel limit (decodelimits.h), pixel data far too short for the size the
/// header claims (where its compression could not make that size: uncompressed bitmap rows, a
/// JPEG's blocks, an icon's image), an icon image beyond MaxIconSide, a metafile the player
/// refuses.
///
/// size picks the image of an icon or cursor file: the one closest to 32 x 32 (the deepest
/// colours among equals). With 0, the default, the picture has that image's own size, which is
/// 32 x 32 whenever the file holds one; with 3 (the shell's large icon) or 1 it is made
/// 32 x 32, with 2 (the shell's small icon) 16 x 16, as the toolkit stretches an icon to the size
/// asked. colourDepth is ignored: every image is decoded at full colour.
///
/// displayBox is where the picture will first be shown, in device pixels: the loader decodes the
/// picture scaled to fitWithin(natural size, displayBox), which proves that it decodes and becomes
/// its display image (see RasterPicture). An empty box means DefaultDisplayBox.
///
/// Thread-safe: meant to run on the decoding workers.
PictureRef loadPicture(const QString& windowsPath, int size = 0, int colourDepth = 0,
                       QSize displayBox = {});
/// The same for a host path, which is bytes and need not be UTF-8.
PictureRef loadPictureFromHost(const QByteArray& hostPath, int size = 0, int colourDepth = 0,
                               QSize displayBox = {});

/// The picture of a host path as the viewer shows it first, before any thumbnail of it exists:
/// loaded and checked as loadPictureFromHost does, but a raster picture is made from its header
/// alone, with no display image (nothing stands in until the viewer's part is decoded), so that
/// the part's decode does not wait for a thumbnail's. A metafile is played at the default box.
/// Throws as loadPictureFromHost. Thread-safe.
PictureRef loadPictureForViewer(const QByteArray& hostPath);

/// The largest size of natural's proportions within box, never bigger than natural itself and at
/// least 1 x 1; each side rounded to the nearest pixel. The display image has this size, so a
/// caller that sizes its control with it finds the display image ready.
QSize fitWithin(QSize natural, QSize box);

/// Decodes a picture at its natural size ahead of need, on a small worker pool of its own: the
/// viewer calls it for the neighbours of the picture it shows. The result waits in the bounded
/// decode cache; a picture released before its turn comes is skipped.
void prefetchFull(const PictureRef& picture);
/// Drops the prefetches that have not started (the viewer moved on).
void cancelPrefetches();
/// Waits until every prefetch asked for has finished (orderly shutdown, tests).
void waitForPrefetches();

} // namespace platform
