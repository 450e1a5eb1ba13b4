#include "sheet/sheet.h"

#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "platform/controls/runtime.h"
#include "platform/core/guard.h"
#include "platform/core/numbers.h"
#include "platform/core/offthread.h"
#include "sheet/folder_prefetch.h"
#include "sheet/sheet_geometry.h"
#include "sheet/thumbnail_focus.h"
#include "sheet/thumbnail_tips.h"
#include "sheet/thumbnaildecodes.h"
#include "sheet/thumbnailpixels.h"

#include <QElapsedTimer>
#include <QPointer>

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;
namespace geometry = sheet_geometry;

namespace {

ThumbnailDecodes* runningDecodes = nullptr;
const ModuleState sheetState([] { runningDecodes = nullptr; });

// The longest the fill works before its first thumbnail without letting events run.
constexpr qint64 SliceMs = 20;

// Pixels of the thumbnails' own size, at which they are decoded.
QSize thumbnailDisplaySize(Foto& f) {
    return f.Foto1(0).displaySize();
}

} // namespace

void MostraCartella(QString path) {
    Foto& f = FOTO();
    // A fill that finds the count of fills changed after a yield was overtaken by a newer one
    // started inside it and ends, so that it never touches the newer thumbnails. The tree's
    // clicks never start one so (they wait their turn in the folder requests); a direct call can.
    const std::uint64_t generation = ++SheetFills;
    // The decodes of an older fill that is still running are of no more use.
    if (runningDecodes)
        runningDecodes->cancel();
    // Overtaken: a newer fill started inside this one's yield, or a newer folder click waits
    // its turn (the folder requests); either way this fill gives way at once.
    const auto overtaken = [generation] {
        return generation != SheetFills || folderRequests().overtaken();
    };
    // The folder's listing, and then the decodes of its first files, are read from now on (or
    // were begun by the click, while the tree loaded): they are in flight while the old
    // thumbnails go.
    const std::unique_ptr<FolderPrefetch> prefetch = takeFolderPrefetch(path);

    // The sheet goes back to its top and the bar away until the rows need it.
    step([&] { f.VScroll1.setValue(0); });
    step([&] { f.VScroll1.setVisible(platform::False); });
    step([&] { f.Frame1.setVisible(platform::True); });
    step([&] { f.Frame1.setWidth(f.viewportWidth(false)); });
    // The window repaints before the old thumbnails go.
    step([] { folderRequests().yield(); });
    if (overtaken())
        return;
    // The running column and row; 32-bit, since a viewport can be wider than 32,767 twips.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The old thumbnails go, as many as the list held before it is pointed at the new folder,
    // and the decodes asked for their pixels.
    thumbnailpixels::reset();
    {
        // Tens of thousands of them take a while to go: events run every few milliseconds.
        const std::int32_t old = platform::guarded::valueOr([&] { return f.File1.listCount(); }, 0);
        QElapsedTimer slice;
        slice.start();
        for (std::int32_t i = 0; i < old; ++i) {
            step([&] { f.Foto1.unload(i + 1); });
            step([&] { f.Label1.unload(i + 1); });
            if (slice.elapsed() >= SliceMs) {
                step([] { folderRequests().yield(); });
                if (overtaken())
                    return;
                slice.restart();
            }
        }
    }
    // The list reads the folder again even when the path is unchanged. A folder that cannot be
    // listed shows an empty sheet, not the previous folder's files. A big folder takes a while
    // to read: it is read off the GUI thread while events run. A newer fill that ran meanwhile
    // has pointed the list at its own folder, which this one's reading then leaves alone.
    f.File1.setLister([&](const QByteArray& host) {
        QList<platform::FolderEntry> entries;
        if (prefetch->reads(host))
            entries = prefetch->files();
        else
            platform::runWhileEventsRun(
                [&] { entries = platform::listFolder(host, platform::FolderFilter::Files); });
        if (overtaken())
            throw platform::Error(platform::err::InternalError, QStringLiteral("overtaken"));
        return entries;
    });
    // Whether the path names a folder is asked off the GUI thread too: on a share that costs.
    f.File1.setFolderTest([&](const QByteArray& host) {
        if (prefetch->reads(host))
            return prefetch->isFolder();
        bool folder = false;
        platform::runWhileEventsRun([&] { folder = platform::isHostFolder(host); });
        return folder;
    });
    struct PlainReading {
        platform::FileListBox& list;
        ~PlainReading() {
            list.setLister({});
            list.setFolderTest({});
        }
    } plainAfter{f.File1};
    bool listed = step([&] { f.File1.setPath(path); });
    if (overtaken())
        return;
    if (listed)
        listed = step([&] { f.File1.setFileName(f.File1.path()); });
    if (overtaken())
        return;
    if (!listed)
        f.File1.clear();
    // The files are named below the folder.
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    // One thumbnail per file, in the list's order, row by row.
    const std::int32_t count = platform::guarded::valueOr([&] { return f.File1.listCount(); }, 0);
    QStringList files;
    QStringList names;
    files.reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
        names << f.File1.list(i);
        files << path + names.last();
    }
    // The decodes begun with the listing, when they are of these files.
    std::unique_ptr<ThumbnailDecodes> decodes = prefetch->takeDecodes(files);
    if (!decodes)
        decodes = std::make_unique<ThumbnailDecodes>(files, thumbnailDisplaySize(f));
    ThumbnailDecodes* outer = runningDecodes;
    runningDecodes = decodes.get();
    struct Restore {
        ThumbnailDecodes*& slot;
        ThumbnailDecodes* previous;
        ThumbnailDecodes* mine;
        ~Restore() {
            if (slot == mine)
                slot = previous;
        }
    } restore{runningDecodes, outer, decodes.get()};

    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t k = i + 1;
        // The thumbnail and its caption, hidden copies of the templates.
        step([&] { f.Foto1.load(k); });
        step([&] { f.Label1.load(k); });
        // The picture, decoded ahead on the worker pool. Waiting for it lets events run.
        const bool loaded = step([&] {
            platform::PictureRef picture = decodes->take(i);
            if (!overtaken())
                f.Foto1(k).setPicture(picture);
        });
        if (overtaken())
            return;
        // Placed at the running column and row, captioned with the file's name, shown.
        step([&] { f.Foto1(k).setTop(static_cast<float>(y)); });
        step([&] { f.Foto1(k).setLeft(static_cast<float>(x)); });
        step([&] { f.Label1(k).setTop(geometry::captionTop(f.Foto1(k).height(), y)); });
        step([&] { f.Label1(k).setLeft(static_cast<float>(x)); });
        step([&] { f.Label1(k).setCaption(names.at(i)); });
        // The whole name where the caption cuts it, and a picture that did not load says so.
        step([&] { setThumbnailTips(f.Foto1(k), f.Label1(k), names.at(i), loaded); });
        // A screen reader calls the thumbnail by its file, and its caption is its label.
        step([&] { f.Foto1(k).setAccessibleName(names.at(i)); });
        step([&] { f.Foto1(k).setLabel(f.Label1(k)); });
        step([&] { f.Label1(k).setVisible(platform::True); });
        step([&] { f.Foto1(k).setVisible(platform::True); });
        // The first takes the focus when the keys are in the sheet.
        step([&] { thumbnailShown(k); });
        // Its pixels count in the budget of display images.
        step([&] { thumbnailpixels::placed(k); });
        // The thumbnail becomes visible at once.
        step([] { folderRequests().yield(); });
        if (overtaken())
            return;
        // The next column; the sheet ends at the bottom of this row.
        step([&] { x = geometry::nextColumn(x, f.Foto1(k).width()); });
        step([&] { f.Picture1.setHeight(geometry::sheetHeight(f.AltezzaRiga, y)); });
        // The wrap rule: would one more thumbnail as wide fit after this one?
        if (test([&] { return geometry::rowIsFull(x, f.Foto1(k).width(), f.Frame1.width()); })) {
            step([&] { y = geometry::nextRow(y, f.Foto1(k).height(), f.Label1(k).height()); });
            x = 0;
            step([] { AggiornaScorrimento(); });
        }
        // The scroll bar comes as soon as the sheet runs below the viewport's inner area,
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
            step([] { folderRequests().yield(); });
            if (overtaken())
                return;
        }
    }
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
            c.setTop(geometry::captionTop(t.height(), at.y));
            c.setLeft(static_cast<float>(at.x));
            at.x = geometry::nextColumn(at.x, t.width());
        });
        step([&] { f.Picture1.setHeight(geometry::sheetHeight(f.AltezzaRiga, at.y)); });
        // A missing element cannot be measured: it ends the row.
        if (!placed ||
            test([&] { return geometry::rowIsFull(at.x, f.Foto1(k).width(), f.Frame1.width()); })) {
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
    // The sheet goes back to its top.
    f.VScroll1.setValue(0);
    f.VScroll1.setMin(0);
    // Negative when the sheet is shorter than the viewport.
    f.VScroll1.setMax(geometry::scrollMaximum(f.Picture1.height(), f.Frame1.scaleHeight()));
    // Arrow and page clicks both move the sheet by just under a row.
    const std::int16_t s = geometry::scrollChange(f.Foto1(0).height(), f.Label1(0).height());
    f.VScroll1.setLargeChange(s);
    f.VScroll1.setSmallChange(s);
}

void VScroll1_Change() {
    Foto& f = FOTO();
    step([&] { f.Picture1.setTop(geometry::sheetTop(f.VScroll1.value())); });
    step([&] { f.Frame1.setFocus(); });
    // Thumbnails that come near the viewport get their pixels back, ahead of the scroll.
    step([] { thumbnailpixels::viewportMoved(); });
}

void VScroll1_Scroll() {
    VScroll1_Change();
}

} // namespace vistolo
