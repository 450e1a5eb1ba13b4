#include "sheet/thumbnail_focus.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/core/guard.h"

namespace vistolo {

namespace {

// The focused thumbnail's index. Its control is the sheet's layer's focus control as long as it
// has the focus: when a fill removes it, the layer lets go of it and this index no longer counts.
std::int32_t focused = 0;
// The folder of the last fill, and in a refill of it, the file whose thumbnail is to take the
// focus back (empty for none).
QString sheetFolder;
QString refocusName;
const ModuleState focusState([] {
    focused = 0;
    sheetFolder.clear();
    refocusName.clear();
});

platform::WindowlessLayer* sheetLayer() {
    return FOTO().Foto1(0).layer();
}

bool isShown(std::int32_t k) {
    const Foto& f = FOTO();
    return k >= 1 && f.Foto1.exists(k) && f.Foto1(k).visible() == platform::True;
}

} // namespace

std::int32_t focusedThumbnail() {
    return platform::guarded::valueOr(
        [] {
            const Foto& f = FOTO();
            const platform::WindowlessLayer* layer = sheetLayer();
            if (focused >= 1 && f.Foto1.exists(focused) && layer &&
                layer->focusControl() == &f.Foto1(focused))
                return focused;
            return std::int32_t{0};
        },
        std::int32_t{0});
}

void focusThumbnail(std::int32_t k) {
    platform::guarded::step([&] {
        platform::WindowlessLayer* layer = sheetLayer();
        if (!layer)
            return;
        if (k == 0) {
            focused = 0;
            layer->setFocusControl(nullptr);
        } else if (isShown(k)) {
            focused = k;
            layer->setFocusControl(&FOTO().Foto1(k));
        }
    });
}

bool sheetHasKeyboard() {
    return platform::guarded::valueOr([] { return FOTO().Frame1.hasFocus(); }, false);
}

void Frame1_GotFocus(platform::FocusReason reason) {
    if (reason == platform::FocusReason::Keyboard && focusedThumbnail() == 0)
        focusThumbnail(1);
}

void Foto1_MouseDown(std::int32_t index, const platform::MouseArgs& args) {
    (void)args;
    focusThumbnail(index);
}

void fillBegins(const QString& folder) {
    const std::int32_t k = focusedThumbnail();
    if (folder != sheetFolder)
        refocusName.clear();
    else if (k != 0)
        refocusName =
            platform::guarded::valueOr([&] { return FOTO().Label1(k).caption(); }, QString());
    // A refill overtaken by another of the same folder keeps the name it was looking for.
    sheetFolder = folder;
}

void thumbnailShown(std::int32_t k, const QString& name) {
    if (!refocusName.isEmpty()) {
        if (name == refocusName) {
            refocusName.clear();
            focusThumbnail(k);
        }
        return;
    }
    if (k == 1 && sheetHasKeyboard())
        focusThumbnail(1);
}

void fillEnded() {
    if (refocusName.isEmpty())
        return;
    refocusName.clear();
    if (sheetHasKeyboard() && focusedThumbnail() == 0)
        focusThumbnail(1);
}

} // namespace vistolo
