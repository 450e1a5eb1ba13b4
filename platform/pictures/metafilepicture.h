#pragma once

#include "platform/pictures/picture.h"

#include <QByteArray>

namespace platform {

/// The largest metafile the loader reads into memory; larger files are refused (481).
constexpr qint64 MaxMetafileBytes = qint64(256) << 20;

/// The picture of a WMF or EMF file's bytes: its natural size is the metafile's, and imageAt()
/// plays the records at the size asked (never scaling a bitmap), keeping the last image made
/// for the next call of the same size. Throws Error(481) when the bytes are not a usable
/// metafile.
PictureRef makeMetafilePicture(QByteArray bytes);

} // namespace platform
