#include "sheet/thumbnail_focus.h"

#include "app/foto.h"
#include "platform/core/guard.h"

namespace vistolo {

namespace {

// The focused thumbnail's index. Its control is the sheet's layer's focus control as long as it
// has the focus: when a fill removes it, the layer lets go of it and this index no longer counts.
std::int32_t focused = 0;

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

void thumbnailShown(std::int32_t k) {
    if (k == 1 && sheetHasKeyboard())
        focusThumbnail(1);
}

} // namespace vistolo
