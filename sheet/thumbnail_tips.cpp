/*
 * Works out the two tooltips from the name and two flags, then sets both on each call, an empty
 * tip included.
 */
#include "sheet/thumbnail_tips.h"

#include "platform/controls/image.h"
#include "platform/controls/label.h"

namespace vistolo {

ThumbnailTips thumbnailTips(const QString& name, bool captionFits, bool pictureLoaded) {
    ThumbnailTips tips;
    if (!captionFits)
        tips.caption = name;
    // A failed picture names its file even when the caption fits: "a.jpg" gives "a.jpg", a line
    // break and the message.
    if (!pictureLoaded)
        tips.thumbnail = name + QLatin1Char('\n') + ImmagineNonLeggibile;
    else
        tips.thumbnail = tips.caption;
    return tips;
}

void setThumbnailTips(platform::Image& thumbnail, platform::Label& caption, const QString& name,
                      bool pictureLoaded) {
    const ThumbnailTips tips = thumbnailTips(name, caption.captionFits(), pictureLoaded);
    caption.setToolTip(tips.caption);
    thumbnail.setToolTip(tips.thumbnail);
}

} // namespace vistolo
