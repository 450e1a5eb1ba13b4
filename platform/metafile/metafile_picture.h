#pragma once

#include "platform/picture.h"

#include <QByteArray>

namespace platform {

/// The picture of a WMF or EMF file's bytes: its natural size is the metafile's, and imageAt()
/// plays the records at the size asked (never scaling a bitmap), keeping the last image made
/// for the next call of the same size. Throws Error(481) when the bytes are not a usable
/// metafile.
PictureRef makeMetafilePicture(QByteArray bytes);

} // namespace platform
