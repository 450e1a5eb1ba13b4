#include "sheet/sheet.h"

#include "app/foto.h"
#include "platform/guard.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "sheet/thumbnaildecodes.h"
#include "sheet/thumbnailpixels.h"

#include <QPointer>

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;

namespace {

// Counts the fills: a fill that finds the count changed after a yield was overtaken by a newer
// one (a tree click during the yield) and ends, so that it never touches the newer thumbnails.
std::uint64_t fillGeneration = 0;
ThumbnailDecodes* runningDecodes = nullptr;

// Pixels of the thumbnails' own size, at which they are decoded.
QSize thumbnailDisplaySize(Foto& f) {
    return f.Foto1(0).displaySize();
}

} // namespace

void MostraCartella(QString path) {
    Foto& f = FOTO();
    const std::uint64_t generation = ++fillGeneration;
    // The decodes of an older fill that is still running are of no more use.
    if (runningDecodes)
        runningDecodes->cancel();
    const auto overtaken = [generation] { return generation != fillGeneration; };

    // 1.
    step([&] { f.VScroll1.setValue(0); });
    step([&] { f.VScroll1.setVisible(platform::False); });
    step([&] { f.Frame1.setVisible(platform::True); });
    // 2.
    step([&] { f.Frame1.setWidth(f.viewportWidth(false)); });
    // 3.
    step([] { platform::yield(); });
    if (overtaken())
        return;
    // 4. The running column and row; 32-bit, since a viewport can be wider than 32,767 twips.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // 5. The old thumbnails go, and the decodes asked for their pixels.
    thumbnailpixels::reset();
    {
        const std::int32_t old = platform::guarded::valueOr([&] { return f.File1.listCount(); }, 0);
        for (std::int32_t i = 0; i < old; ++i) {
            step([&] { f.Foto1.unload(i + 1); });
            step([&] { f.Label1.unload(i + 1); });
        }
    }
    // 6. A folder that cannot be listed shows an empty sheet, not the previous folder's files.
    bool listed = step([&] { f.File1.setPath(path); });
    if (listed)
        listed = step([&] { f.File1.setFileName(f.File1.path()); });
    if (!listed)
        f.File1.clear();
    // 7.
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    // 8.
    const std::int32_t count = platform::guarded::valueOr([&] { return f.File1.listCount(); }, 0);
    QStringList files;
    QStringList names;
    files.reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
        names << f.File1.list(i);
        files << path + names.last();
    }
    ThumbnailDecodes decodes(files, thumbnailDisplaySize(f));
    ThumbnailDecodes* outer = runningDecodes;
    runningDecodes = &decodes;
    struct Restore {
        ThumbnailDecodes*& slot;
        ThumbnailDecodes* previous;
        ThumbnailDecodes* mine;
        ~Restore() {
            if (slot == mine)
                slot = previous;
        }
    } restore{runningDecodes, outer, &decodes};

    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t k = i + 1;
        // 8.1
        step([&] { f.Foto1.load(k); });
        step([&] { f.Label1.load(k); });
        // 8.2 The picture, decoded ahead on the worker pool. Waiting for it lets events run.
        step([&] {
            platform::PictureRef picture = decodes.take(i);
            if (!overtaken())
                f.Foto1(k).setPicture(picture);
        });
        if (overtaken())
            return;
        // 8.3 - 8.6
        step([&] { f.Foto1(k).setTop(static_cast<float>(y)); });
        step([&] { f.Foto1(k).setLeft(static_cast<float>(x)); });
        step([&] { f.Label1(k).setTop(f.Foto1(k).height() + static_cast<float>(y) + 10); });
        step([&] { f.Label1(k).setLeft(static_cast<float>(x)); });
        step([&] { f.Label1(k).setCaption(names.at(i)); });
        step([&] { f.Label1(k).setVisible(platform::True); });
        step([&] { f.Foto1(k).setVisible(platform::True); });
        // Its pixels count in the budget of display images.
        step([&] { thumbnailpixels::placed(k); });
        // 8.7
        step([] { platform::yield(); });
        if (overtaken())
            return;
        // 8.8 - 8.9
        step([&] { x = platform::toInt32(static_cast<float>(x) + f.Foto1(k).width() + 10); });
        step([&] {
            f.Picture1.setHeight(static_cast<float>(f.AltezzaRiga) + static_cast<float>(y));
        });
        // 8.10 The wrap rule: would one more thumbnail as wide fit after this one?
        if (test([&] {
                return static_cast<float>(x) + f.Foto1(k).width() + 10 > f.Frame1.width();
            })) {
            step([&] {
                y = platform::toInt32(f.Foto1(k).height() + static_cast<float>(y) +
                                      f.Label1(k).height() + 10);
            });
            x = 0;
            step([] { AggiornaScorrimento(); });
        }
        // 8.11 The scroll bar comes as soon as the sheet runs below the viewport's inner area,
        // so that no row is out of reach; the rows placed so far are laid out again for the
        // narrower viewport, so that no column is cut off.
        if (test([&] {
                return f.Picture1.height() > f.Frame1.scaleHeight() &&
                       f.VScroll1.visible() == platform::False;
            })) {
            step([&] { f.VScroll1.setVisible(platform::True); });
            step([&] { f.Frame1.setWidth(f.viewportWidth(true)); });
            step([&] {
                const SheetPosition next = RiflussoMiniature(k);
                x = next.x;
                y = next.y;
            });
            step([] { platform::yield(); });
            if (overtaken())
                return;
        }
    }
    // 9.
    step([] { AggiornaScorrimento(); });
}

SheetPosition RiflussoMiniature(std::int32_t count) {
    Foto& f = FOTO();
    SheetPosition at;
    for (std::int32_t k = 1; k <= count; ++k) {
        bool placed = step([&] {
            platform::Image& t = f.Foto1(k);
            platform::Label& c = f.Label1(k);
            t.setTop(static_cast<float>(at.y));
            t.setLeft(static_cast<float>(at.x));
            c.setTop(t.height() + static_cast<float>(at.y) + 10);
            c.setLeft(static_cast<float>(at.x));
            at.x = platform::toInt32(static_cast<float>(at.x) + t.width() + 10);
        });
        step([&] {
            f.Picture1.setHeight(static_cast<float>(f.AltezzaRiga) + static_cast<float>(at.y));
        });
        // A missing element cannot be measured: it ends the row.
        if (!placed || test([&] {
                return f.Foto1(k).width() + 10 + static_cast<float>(at.x) > f.Frame1.width();
            })) {
            at.y += f.AltezzaRiga;
            at.x = 0;
        }
    }
    // The rows moved under the viewport.
    thumbnailpixels::viewportMoved();
    return at;
}

void AggiornaScorrimento() {
    Foto& f = FOTO();
    // 1.
    f.VScroll1.setValue(0);
    f.VScroll1.setMin(0);
    // 2. One unit is 50 twips of sheet; negative when the sheet is shorter than the viewport.
    f.VScroll1.setMax(platform::toInt32((f.Picture1.height() - f.Frame1.scaleHeight()) / 50));
    // 3. Arrow and page clicks both move the sheet by just under a row.
    const std::int16_t s =
        platform::toInt16((f.Label1(0).height() + f.Foto1(0).height() + 10) / 50);
    f.VScroll1.setLargeChange(s);
    f.VScroll1.setSmallChange(s);
}

void VScroll1_Change() {
    Foto& f = FOTO();
    step([&] { f.Picture1.setTop(static_cast<float>(-50LL * f.VScroll1.value())); });
    step([&] { f.Frame1.setFocus(); });
    // Thumbnails that come near the viewport get their pixels back, ahead of the scroll.
    step([] { thumbnailpixels::viewportMoved(); });
}

void VScroll1_Scroll() {
    VScroll1_Change();
}

} // namespace vistolo
