#pragma once

#include "platform/pictures/picturefile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {

/// The thumbnail of a file that the desktop's shared thumbnail cache holds (the freedesktop
/// Thumbnail Managing Standard: $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails; "normal"
/// up to 128 pixels a side, "large" up to 256), made to the display size, when it can stand for
/// the picture there: a PNG named by the MD5 of the file's URI, no bigger than its folder allows,
/// whose Thumb::URI is the file's and whose Thumb::MTime (and Thumb::Size, where it has one) is
/// the file's as it was opened; at least the display size, from a folder whose size covers it,
/// and of the picture's proportions. Null otherwise: none, a stale or foreign one, a broken one.
/// The cache is only read, never written: what the desktop's thumbnailers made costs nothing
/// here, and what this program decodes is never stored. Thread-safe; throws nothing.
QImage sharedThumbnail(const QByteArray& hostPath, const FileIdentity& identity, QSize natural,
                       QSize display);

/// The URI of a host path as the standard names a file (its bytes escaped where a URI's path may
/// not hold them), and the name of its thumbnail in the cache's folders.
QByteArray thumbnailUri(const QByteArray& hostPath);
QByteArray thumbnailFileName(const QByteArray& uri);

} // namespace platform
