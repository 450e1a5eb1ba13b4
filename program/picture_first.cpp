#include "program/picture_first.h"

#include "app/foto.h"
#include "platform/controls/filelistbox.h"
#include "platform/core/guard.h"
#include "platform/core/readbatch.h"
#include "platform/files/argumentpath.h"
#include "platform/files/folderlisting.h"
#include "platform/files/paths.h"
#include "platform/pictures/naturalview.h"
#include "platform/pictures/pictureloader.h"
#include "viewer/viewer_title.h"
#include "viewer/zoom.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <optional>

namespace program {

namespace {

// What the reads found; shared with them, as a read may outlive the start (the program may end
// while one is stuck).
struct Found {
    platform::ArgumentPath where;
    QString folder; ///< the picture's folder, a drive root ending with "\"
    QString name;   ///< its file name
    platform::PictureRef picture;
    std::optional<QList<platform::FolderEntry>> files;
};

std::shared_ptr<Found> found;
std::unique_ptr<platform::ReadBatch> reads;
bool shown = false;

// Where the path lies, and its folder and name when it is a file of a drive.
void locate(Found& f, const QByteArray& path) {
    f.where = platform::locateArgument(path);
    if (f.where.kind != platform::ArgumentPath::Kind::File)
        return;
    f.name = f.where.name();
    f.folder = f.where.folder();
}

// The picture's number among the files of its folder that the file list's pattern shows, and
// how many they are: what the sheet will make of the folder. Nothing when it is not among them.
std::optional<std::pair<std::int32_t, std::int32_t>> placeInFolder(const Found& f) {
    if (!f.files)
        return std::nullopt;
    const platform::FileNamePattern pattern(vistolo::FOTO().File1.pattern());
    std::int32_t count = 0;
    std::int32_t index = 0;
    for (const platform::FolderEntry& e : *f.files) {
        if (!pattern.matches(e.name))
            continue;
        ++count;
        if (e.name == f.name)
            index = count;
    }
    if (index == 0)
        return std::nullopt;
    return std::make_pair(index, count);
}

// What the viewer will show of the picture at its natural size, at the most: its middle as large
// as the screen, in device pixels. The viewer's window is made smaller than the screen and the
// picture is centred in it, so the part it shows lies within this one.
platform::NaturalPart middlePart(const platform::PictureRef& picture, QSize screen, qreal dpr) {
    const QSize natural = picture->naturalPixels();
    platform::NaturalPart part;
    part.picture = picture;
    part.size = QSize(qRound(natural.width() * dpr), qRound(natural.height() * dpr));
    const QSize shown = screen.boundedTo(part.size);
    part.region = QRect(
        QPoint((part.size.width() - shown.width()) / 2, (part.size.height() - shown.height()) / 2),
        shown);
    return part;
}

// Lets events run until the viewer shows its picture's own part, or is closed.
void waitUntilSharp() {
    vistolo::Zoom& zoom = vistolo::ZOOM();
    const auto done = [&] { return !zoom.isLoaded() || zoom.Image1.naturalPartReady(); };
    if (done())
        return;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(5);
    loop.exec();
}

} // namespace

void beginPictureFirst(const QByteArray& path) {
    found = std::make_shared<Found>();
    reads = std::make_unique<platform::ReadBatch>(platform::Priority::Shown);
    platform::ReadBatch* batch = reads.get();
    // The screen the viewer will open on, asked here on the GUI thread.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    const QSize pixels = screen ? screen->geometry().size() * dpr : QSize();
    reads->add([f = found, path, batch, pixels, dpr] {
        locate(*f, path);
        if (f->where.kind != platform::ArgumentPath::Kind::File)
            return;
        // The folder's files are read beside the picture's header.
        batch->add(
            [f] { f->files = platform::listFolderAt(f->folder, platform::FolderFilter::Files); });
        f->picture = platform::loadPictureForViewer(platform::hostPath(f->where.windowsPath));
        // Its part is decoded from now on, while the windows are made.
        if (f->picture && !pixels.isEmpty())
            platform::NaturalViews::decodeEarly(middlePart(f->picture, pixels, dpr));
    });
}

namespace {

// Opens the viewer on the picture read, when it loaded and its folder lists it, and waits until
// its part is on the screen.
void openViewerFirst() {
    // A picture that does not load, or a folder that cannot be listed, is left to the sheet.
    const bool read = platform::guarded::step([] { reads->wait(true); });
    reads.reset();
    const std::shared_ptr<Found> f = std::exchange(found, nullptr);
    if (!read || !f->picture)
        return;
    const auto place = placeInFolder(*f);
    if (!place)
        return;
    platform::guarded::step([&] {
        vistolo::ZOOM().showBeforeSheet({f->picture, place->first, place->second,
                                         vistolo::viewerTitle(place->first, f->folder, f->name)});
        shown = true;
    });
    if (shown)
        platform::guarded::step([] { waitUntilSharp(); });
}

} // namespace

void showPictureFirst() {
    shown = false;
    if (!reads)
        return;
    openViewerFirst();
    // Not taken by the viewer (not opened, or on another part): of no further use.
    platform::NaturalViews::dropEarly();
}

bool pictureShownFirst() {
    return shown;
}

} // namespace program
