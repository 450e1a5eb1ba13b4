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

// The fill that runs, as the re-flow and a newer fill started inside it see it. While a fill runs,
// thumbnails 1 to placed are in their places and the next one goes to next: a re-flow during one
// of the fill's yields walks only those and moves next to where it left the last of them, so the
// thumbnails still to come follow on from there, whatever width the viewport has taken.
struct RunningFill {
    std::uint64_t generation = 0;       ///< the fill's number in SheetFills; 0 while none runs
    FolderPrefetch* prefetch = nullptr; ///< the reading of its folder, until it takes its decodes
    ThumbnailDecodes* decodes = nullptr;
    std::int32_t placed = 0;
    SheetPosition next;
};

RunningFill running;
const ModuleState sheetState([] { running = RunningFill{}; });

// The longest the fill works before its first thumbnail without letting events run.
constexpr qint64 SliceMs = 20;

// One fill, from its start to its return: it counts itself among the fills, which makes an older
// one below it on the stack give way at its next yield, and cancels the older one's decodes.
class Fill {
public:
    Fill()
        : generation_(++SheetFills) {
        // The decodes of an older fill that is still running are of no more use, also those its
        // folder's reading began.
        if (running.prefetch)
            running.prefetch->cancelDecodes();
        if (running.decodes)
            running.decodes->cancel();
        running = RunningFill{generation_, nullptr, nullptr, 0, {}};
    }
    ~Fill() {
        if (running.generation == generation_)
            running = RunningFill{};
    }
    Fill(const Fill&) = delete;
    Fill& operator=(const Fill&) = delete;

    /// A newer fill started inside this one's yield, or a newer folder click waits its turn (the
    /// folder requests): either way this fill gives way at once. The tree's clicks never start a
    /// fill inside another (they wait their turn); a direct call can.
    bool overtaken() const { return generation_ != SheetFills || folderRequests().overtaken(); }

    /// Lets events run once; whether the fill goes on.
    bool yield() const {
        step([] { folderRequests().yield(); });
        return !overtaken();
    }

    /// The reading of the folder and then the decodes, which a newer fill cancels.
    void readWith(FolderPrefetch& prefetch) const { running.prefetch = &prefetch; }
    void decodeWith(ThumbnailDecodes& decodes) const { running.decodes = &decodes; }

private:
    std::uint64_t generation_;
};

// Pixels of the thumbnails' own size, at which they are decoded.
QSize thumbnailDisplaySize(Foto& f) {
    return f.Foto1(0).displaySize();
}

// The entries of File1, one thumbnail each. Until the first fill it lists the working folder, of
// which no thumbnail was ever made: its entries would only be walked as missing elements, so
// that folder is not read for them (on a share the GUI thread would wait for it).
std::int32_t entriesWithThumbnails(const Foto& f) {
    if (f.File1.workingFolderUnread())
        return 0;
    return platform::guarded::valueOr([&] { return f.File1.listCount(); }, 0);
}

// The old thumbnails go, as many as the list held before it is pointed at the new folder, and the
// decodes asked for their pixels. Tens of thousands of them take a while to go: events run every
// few milliseconds. Whether the fill goes on.
bool removeOldThumbnails(Foto& f, const Fill& fill) {
    thumbnailpixels::reset();
    const std::int32_t old = entriesWithThumbnails(f);
    QElapsedTimer slice;
    slice.start();
    for (std::int32_t i = 0; i < old; ++i) {
        step([&] { f.Foto1.unload(i + 1); });
        step([&] { f.Label1.unload(i + 1); });
        if (slice.elapsed() >= SliceMs) {
            if (!fill.yield())
                return false;
            slice.restart();
        }
    }
    return true;
}

// Points the file list at the folder and has it read the folder again even when the path is
// unchanged. A folder that cannot be listed shows an empty sheet, not the previous folder's files.
// A big folder takes a while to read: it is read off the GUI thread while events run, or was read
// ahead (the prefetch). A newer fill that ran meanwhile has pointed the list at its own folder,
// which this one's reading then leaves alone. Whether the fill goes on.
bool readFolder(Foto& f, const QString& path, FolderPrefetch& prefetch, const Fill& fill) {
    f.File1.setLister([&](const QString& folder) -> std::optional<QList<platform::FolderEntry>> {
        QList<platform::FolderEntry> entries;
        if (prefetch.reads(folder))
            entries = prefetch.files();
        else
            platform::runWhileEventsRun(
                [&] { entries = platform::listFolderAt(folder, platform::FolderFilter::Files); });
        // Overtaken meanwhile: the list stays the newer fill's.
        if (fill.overtaken())
            return std::nullopt;
        return entries;
    });
    // Whether the path names a folder is asked off the GUI thread too: on a share that costs.
    f.File1.setFolderTest([&](const QString& asked) {
        if (prefetch.reads(asked))
            return prefetch.isFolder();
        bool folder = false;
        platform::runWhileEventsRun([&] { folder = platform::isFolderAt(asked); });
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
    if (fill.overtaken())
        return false;
    if (listed)
        listed = step([&] { f.File1.setFileName(f.File1.path()); });
    if (fill.overtaken())
        return false;
    if (!listed)
        f.File1.clear();
    return true;
}

// The names the list holds, and the files they name below the folder (whose path ends with "\").
struct FolderFiles {
    QStringList names;
    QStringList paths;
};

FolderFiles filesOf(Foto& f, const QString& folder) {
    FolderFiles files;
    const std::int32_t count = platform::guarded::valueOr([&] { return f.File1.listCount(); }, 0);
    files.names.reserve(count);
    files.paths.reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
        files.names << f.File1.list(i);
        files.paths << folder + files.names.last();
    }
    return files;
}

// Thumbnail k at its place, captioned with its file's name, shown.
void placeThumbnail(Foto& f, std::int32_t k, const QString& name, bool loaded, SheetPosition at) {
    step([&] { f.Foto1(k).setTop(static_cast<float>(at.y)); });
    step([&] { f.Foto1(k).setLeft(static_cast<float>(at.x)); });
    step([&] { f.Label1(k).setTop(geometry::captionTop(f.Foto1(k).height(), at.y)); });
    step([&] { f.Label1(k).setLeft(static_cast<float>(at.x)); });
    step([&] { f.Label1(k).setCaption(name); });
    // The whole name where the caption cuts it, and a picture that did not load says so.
    step([&] { setThumbnailTips(f.Foto1(k), f.Label1(k), name, loaded); });
    // A screen reader calls the thumbnail by its file, and its caption is its label.
    step([&] { f.Foto1(k).setAccessibleName(name); });
    step([&] { f.Foto1(k).setLabel(f.Label1(k)); });
    step([&] { f.Label1(k).setVisible(platform::True); });
    step([&] { f.Foto1(k).setVisible(platform::True); });
    // The first takes the focus when the keys are in the sheet, or in a refill the one that had it.
    step([&] { thumbnailShown(k, name); });
    // Its pixels count in the budget of display images.
    step([&] { thumbnailpixels::placed(k); });
}

// The pictures whose decodes were slow and are done now, each drawn into the thumbnail placed
// for it; one that did not load says so as any other.
void drawLatePictures(Foto& f, ThumbnailDecodes& decodes, const QStringList& names) {
    for (const int i : decodes.late()) {
        const std::int32_t k = i + 1;
        const bool loaded = step([&] { f.Foto1(k).setPicture(decodes.take(i)); });
        step([&] { setThumbnailTips(f.Foto1(k), f.Label1(k), names.at(i), loaded); });
        step([&] { thumbnailpixels::placed(k); });
    }
}

// Where the thumbnail after k goes, k standing at `at`: the next column, or the next row when one
// more as wide would not fit after it. The sheet ends at the bottom of k's row; a new row sets the
// scroll range.
SheetPosition followOn(Foto& f, std::int32_t k, SheetPosition at) {
    SheetPosition next = at;
    step([&] { next.x = geometry::nextColumn(at.x, f.Foto1(k).width()); });
    step([&] { f.Picture1.setHeight(geometry::sheetHeight(f.AltezzaRiga, at.y)); });
    if (test([&] { return geometry::rowIsFull(next.x, f.Foto1(k).width(), f.Frame1.width()); })) {
        step([&] { next.y = geometry::nextRow(at.y, f.Foto1(k).height(), f.Label1(k).height()); });
        next.x = 0;
        step([] { AggiornaScorrimento(); });
    }
    return next;
}

// The scroll bar comes as soon as the sheet runs below the viewport's inner area, so that no row
// is out of reach; the thumbnails placed so far are laid out again for the narrower viewport, so
// that no column is cut off, and the next one follows on from them.
void showBarOnceTooTall(Foto& f) {
    if (test([&] {
            return f.Picture1.height() > f.Frame1.scaleHeight() &&
                   f.VScroll1.visible() == platform::False;
        })) {
        step([&] { f.VScroll1.setVisible(platform::True); });
        step([&] { f.Frame1.setWidth(f.viewportWidth(true)); });
        step([] { RiflussoMiniature(running.placed); });
    }
}

} // namespace

void MostraCartella(QString path) {
    Foto& f = FOTO();
    const Fill fill;
    // A refill of the folder shown gives the focus back to the file that had it.
    fillBegins(path);
    // The folder's listing, and then the decodes of its first files, are read from now on (or
    // were begun by the click, while the tree loaded): they are in flight while the old
    // thumbnails go.
    const std::unique_ptr<FolderPrefetch> prefetch = takeFolderPrefetch(path);
    fill.readWith(*prefetch);
    // The sheet goes back to its top and the bar away until the rows need it.
    step([&] { f.VScroll1.setValue(0); });
    step([&] { f.VScroll1.setVisible(platform::False); });
    step([&] { f.Frame1.setVisible(platform::True); });
    step([&] { f.Frame1.setWidth(f.viewportWidth(false)); });
    // The window repaints before the old thumbnails go.
    if (!fill.yield())
        return;
    if (!removeOldThumbnails(f, fill))
        return;
    if (!readFolder(f, path, *prefetch, fill))
        return;
    // The files are named below the folder.
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    const FolderFiles files = filesOf(f, path);
    // The decodes begun with the listing, when they are of these files.
    std::unique_ptr<ThumbnailDecodes> decodes = prefetch->takeDecodes(files.paths);
    if (!decodes)
        decodes = std::make_unique<ThumbnailDecodes>(files.paths, thumbnailDisplaySize(f),
                                                     thumbnailsInSight(f));
    fill.decodeWith(*decodes);

    // One thumbnail per file, in the list's order, row by row.
    for (std::int32_t i = 0; i < decodes->count(); ++i) {
        const std::int32_t k = i + 1;
        // The thumbnail and its caption, hidden copies of the templates.
        step([&] { f.Foto1.load(k); });
        step([&] { f.Label1.load(k); });
        // The picture, decoded ahead on the worker pool. Waiting for it lets events run; one
        // whose decode is slow is drawn into its place when it is done, and meanwhile the
        // thumbnails after it go on.
        const bool ready = decodes->waitFor(i);
        if (fill.overtaken())
            return;
        drawLatePictures(f, *decodes, files.names);
        bool loaded = true;
        if (ready)
            loaded = step([&] { f.Foto1(k).setPicture(decodes->take(i)); });
        placeThumbnail(f, k, files.names.at(i), loaded, running.next);
        running.placed = k;
        running.next = followOn(f, k, running.next);
        showBarOnceTooTall(f);
        // The thumbnail becomes visible at once.
        if (!fill.yield())
            return;
    }
    // The slow ones still to come, each drawn as it is done.
    while (decodes->lateWaiting() > 0) {
        decodes->waitForLate();
        if (fill.overtaken())
            return;
        drawLatePictures(f, *decodes, files.names);
        if (!fill.yield())
            return;
    }
    step([] { fillEnded(); });
    step([] { AggiornaScorrimento(); });
}

std::int32_t thumbnailsOnSheet() {
    if (running.generation != 0)
        return running.placed;
    return entriesWithThumbnails(FOTO());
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
    // The running fill goes on from where its last thumbnail now stands.
    if (running.generation != 0 && count == running.placed)
        running.next = at;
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
    // After a click on the bar or a drag of its thumb the keyboard goes to the viewport, so that
    // the keys then act in the sheet. A change from code (a layout or a fill bringing the sheet
    // back to its top, a key or the wheel in the sheet) leaves the keyboard where it is.
    if (f.VScroll1.changingByUser())
        step([&] { f.Frame1.setFocus(); });
    // Thumbnails that come near the viewport get their pixels back, ahead of the scroll.
    step([] { thumbnailpixels::viewportMoved(); });
}

void VScroll1_Scroll() {
    VScroll1_Change();
}

} // namespace vistolo
