#pragma once

#include <QString>

namespace platform {
class Image;
class Label;
} // namespace platform

// What a thumbnail and its caption say while the mouse rests on them: the whole file name where
// the caption cuts it, and, for a picture that did not load, that it could not be read.
namespace vistolo {

/// Said of a thumbnail whose file did not load, on the line after its name.
inline const QString ImmagineNonLeggibile = QStringLiteral("Immagine non leggibile");

struct ThumbnailTips {
    QString caption;   ///< empty when the caption shows the whole name
    QString thumbnail; ///< empty when there is nothing the caption does not say
};

/// The tips of a thumbnail of a file named name, its caption showing it whole or not, its
/// picture loaded or not.
ThumbnailTips thumbnailTips(const QString& name, bool captionFits, bool pictureLoaded);

/// Gives a thumbnail and its caption their tips, the caption already set to name.
void setThumbnailTips(platform::Image& thumbnail, platform::Label& caption, const QString& name,
                      bool pictureLoaded);

} // namespace vistolo
