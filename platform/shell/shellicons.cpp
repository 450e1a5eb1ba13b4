/*
 * Turns Windows-style paths and icon names into numbered small icons, and draws them. A path is
 * first looked up on the host, which yields plain facts: a fixed index, or the icon name or icon
 * file that a folder asks for. One process-wide list then turns those facts into an index, and
 * makes the picture for an index when it is first wanted, from the theme, an icon file or the
 * project's own drawing. The Windows-named functions at the end are thin fronts over that list and
 * over the decoding of .ico files. Facts and icon files can be read beforehand and handed in, so
 * that the later calls find them without reading the disk.
 */
#include "platform/shell/shellicons.h"

#include "platform/core/error.h"
#include "platform/files/hostcalls.h"
#include "platform/files/hostfile.h"
#include "platform/shell/drawnicons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <cstring>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace platform {

namespace {

// The freedesktop names of the fixed indices, in index order.
const char* const FixedNames[ShellImageList::FirstOther] = {
    "",                         // None
    "text-x-generic",           // Document
    "application-x-executable", // Application
    "folder",                   // Folder
    "folder-open",              // FolderOpen
    "drive-harddisk",           // DriveFixed
    "drive-removable-media",    // DriveRemovable
    "media-optical",            // DriveOptical
    "folder-remote",            // DriveNetwork
    "user-home",                // Home
    "user-desktop",             // Desktop
    "folder-documents",         // Documents
    "folder-download",          // Downloads
    "folder-music",             // Music
    "folder-pictures",          // Pictures
    "folder-videos",            // Videos
    "folder-templates",         // Templates
    "folder-publicshare",       // Public
};

// The Icon= entry of a folder's .directory file ([Desktop Entry] group), empty when there is none.
QString directoryIcon(const QByteArray& hostFolder) {
    const std::optional<QByteArray> bytes = readHostFile(hostFolder + "/.directory", 64 * 1024);
    if (!bytes)
        return {};
    // Entries count only while the last header seen was [Desktop Entry]; those above the first
    // header or under another group are passed over.
    bool inEntry = false;
    for (QByteArray line : bytes->split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // The key is compared whole after trimming: "Icon = folder" matches, while a translated
        // "Icon[de]=x" does not. The first match decides, even when its value is empty.
        const int eq = line.indexOf('=');
        if (!inEntry || eq < 0 || line.left(eq).trimmed() != "Icon")
            continue;
        QByteArray value;
        const QByteArray raw = line.mid(eq + 1).trimmed();
        // Undoes the backslash escapes: "a\sb" becomes "a b", a doubled backslash becomes one, and
        // an unknown escape gives the character itself. A lone backslash at the very end has
        // nothing to escape and is kept.
        for (int i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char e = raw[++i];
                value += e == 's' ? ' ' : e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
            } else {
                value += raw[i];
            }
        }
        return nameFromHost(value);
    }
    return {};
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// "C:\" (or "C:" alone): a path that is the root of its drive.
bool isDriveRoot(const QString& path) {
    // Only the colon and what follows it are checked, not the letter: "C:" and "C:\" pass, "C:\a"
    // does not.
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return false;
    for (int i = 2; i < path.size(); ++i)
        if (!isSeparator(path.at(i)))
            return false;
    return true;
}

QString lastComponent(const QString& path) {
    // Trailing separators are dropped first, so "C:\a\b\" gives "b" and not an empty name; "C:\"
    // gives "C:".
    int end = static_cast<int>(path.size());
    while (end > 0 && isSeparator(path.at(end - 1)))
        --end;
    int start = end;
    while (start > 0 && !isSeparator(path.at(start - 1)))
        --start;
    return path.mid(start, end - start);
}

// Copies bytes into a fixed text field, cut at a UTF-8 character boundary and ended by a 0.
void copyText(char* field, std::size_t size, const QByteArray& text) {
    // The size must be at least 1, or size - 1 wraps round. The loop looks at the first byte left
    // out: while that is a continuation byte (10xxxxxx), the cut would split a character. With a
    // field of 4 and the bytes 61 62 C3 A9, n starts at 3, sees A9, steps back to 2, sees the lead
    // byte C3 and stops, leaving "ab".
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), size - 1);
    while (n > 0 && n < static_cast<std::size_t>(text.size()) &&
           (static_cast<unsigned char>(text[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
        --n;
    // Clearing the whole field supplies the closing 0 and leaves no old text behind a shorter one.
    std::memset(field, 0, size);
    std::memcpy(field, text.constData(), n);
}

QLatin1String driveTypeName(Drive::Kind kind) {
    switch (kind) {
    case Drive::Kind::Removable:
        return QLatin1String("Removable Disk");
    case Drive::Kind::Optical:
        return QLatin1String("CD Drive");
    case Drive::Kind::Network:
        return QLatin1String("Network Drive");
    case Drive::Kind::Fixed:
        break;
    }
    return QLatin1String("Local Disk");
}

} // namespace

namespace {

// An image of any size and format as a premultiplied icon of 16 x 16 logical pixels at a device
// pixel ratio, centred, aspect kept.
QImage fitted(const QImage& source, qreal ratio) {
    if (source.isNull())
        return {};
    const int side = qRound(ShellIconSide * ratio);
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    // An image that already has the right number of pixels only needs its ratio set, and is not
    // resampled.
    if (img.size() == QSize(side, side))
        return img;
    // From here to the end of painting both images have ratio 1, so that positions count real
    // pixels; a painter on an image of ratio 2 would double them. A 48 x 24 source at ratio 2 has
    // side 32, scales to 32 x 16 and is drawn at (0, 8).
    QImage scaled = img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(1.0);
    QImage out = blankShellIcon(ratio);
    out.setDevicePixelRatio(1.0);
    QPainter p(&out);
    p.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    p.end();
    out.setDevicePixelRatio(ratio);
    return out;
}

// The device pixel ratio that the shell's images are made for: the highest of the screens.
qreal iconRatio() {
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    return app ? app->devicePixelRatio() : 1.0;
}

// False as well when there is no application or only a QCoreApplication: the cast then gives null,
// and app->thread() is not reached.
bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

// The theme's picture of an icon name, or the one in an icon file named by its absolute path.
// An icon file named by its absolute path, read up to this many bytes.
constexpr qint64 IconFileLimit = 4 * 1024 * 1024;

// Missing bytes and bytes that do not decode both end as a null image, for which keepImage() puts
// the drawn icon.
QImage iconFromFile(const std::optional<QByteArray>& bytes) {
    return bytes ? fitted(QImage::fromData(*bytes), iconRatio()) : QImage();
}

QImage themeIcon(const QString& iconName) {
    if (iconName.startsWith(QLatin1Char('/')))
        return iconFromFile(readHostFile(nameToHost(iconName), IconFileLimit));
    // Older .directory files name a theme icon with its file suffix.
    QString name = iconName;
    // Each suffix is four characters long, which chop(4) relies on; a longer one such as ".jpeg"
    // would need its own length. Only the theme lookup sees the shortened name: in the list
    // "folder.png" and "folder" keep separate indices.
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(4);
            break;
        }
    }
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    // The theme may hand back a pixmap smaller than asked for, so it still goes through fitted().
    // QPixmap is why this path belongs to the GUI thread.
    return fitted(icon.pixmap(QSize(ShellIconSide, ShellIconSide), iconRatio()).toImage(),
                  iconRatio());
}

} // namespace

// A name's position in names_ is its index, so FixedNames must follow the order of the index
// constants. None stays out of byName_, since its empty name stands for no icon.
ShellImageList::ShellImageList() {
    for (int i = 0; i < FirstOther; ++i) {
        names_ << QString::fromLatin1(FixedNames[i]);
        if (i != None)
            byName_.insert(names_.last(), i);
    }
}

ShellImageList& ShellImageList::instance() {
    // One list for the whole process, so that an index means the same icon to every caller. Its
    // methods take no lock, so calls that add names or pictures must not run at the same time on
    // several threads.
    static ShellImageList list;
    return list;
}

int ShellImageList::driveIndex(Drive::Kind kind) {
    switch (kind) {
    case Drive::Kind::Removable:
        return DriveRemovable;
    case Drive::Kind::Optical:
        return DriveOptical;
    case Drive::Kind::Network:
        return DriveNetwork;
    case Drive::Kind::Fixed:
        break;
    }
    return DriveFixed;
}

int ShellImageList::userFolderIndex(const UserFolders& folders, const QByteArray& hostFolder) {
    // A folder that is none of the user's gives None, which readShellPathFacts() replaces with the
    // plain folder.
    const std::optional<UserFolders::Kind> kind = folders.kindOf(hostFolder);
    if (!kind)
        return None;
    switch (*kind) {
    case UserFolders::Kind::Home:
        return Home;
    case UserFolders::Kind::Desktop:
        return Desktop;
    case UserFolders::Kind::Documents:
        return Documents;
    case UserFolders::Kind::Download:
        return Downloads;
    case UserFolders::Kind::Music:
        return Music;
    case UserFolders::Kind::Pictures:
        return Pictures;
    case UserFolders::Kind::Videos:
        return Videos;
    case UserFolders::Kind::Templates:
        return Templates;
    case UserFolders::Kind::Public:
        break;
    }
    return Public;
}

int ShellImageList::indexOfName(const QString& iconName) {
    if (iconName.isEmpty())
        return None;
    const auto it = byName_.constFind(iconName);
    if (it != byName_.constEnd())
        return it.value();
    // New names go only at the end, so indices already handed out never shift. The count has to be
    // taken before the append: the first name that is not a fixed one gets FirstOther.
    const int index = count();
    names_ << iconName;
    byName_.insert(iconName, index);
    return index;
}

QString ShellImageList::iconName(int index) const {
    return index > None && index < count() ? names_.at(index) : QString();
}

QImage ShellImageList::image(int index) {
    if (index <= None || index >= count())
        return {};
    const auto it = images_.constFind(index);
    if (it != images_.constEnd())
        return it.value();
    // The first request for an index settles its picture, as whatever keepImage() stores is
    // returned from then on. That request therefore has to come from the GUI thread, unless
    // indexOf() has already stored the picture of an icon file.
    Q_ASSERT_X(onGuiThread(), "ShellImageList::image", "the theme's icons need the GUI thread");
    return keepImage(index, onGuiThread() ? themeIcon(names_.at(index)) : QImage());
}

QImage ShellImageList::keepImage(int index, QImage img) {
    // A failed lookup is stored too, as the drawn icon, so it is not tried again at each repaint.
    if (img.isNull())
        img = drawnShellIcon(names_.at(index), iconRatio());
    images_.insert(index, img);
    return img;
}

// The reference holds only until a later call reads the folders anew, which replaces the object
// behind it.
const UserFolders& ShellImageList::userFolders() {
    // The folders are read again when the home, the configuration folder or the file change.
    if (!userFolders_ || !userFolders_->current())
        userFolders_ = UserFolders::read();
    return *userFolders_;
}

namespace {

ShellPathFacts ofKind(int index) {
    ShellPathFacts facts;
    facts.index = index;
    return facts;
}

} // namespace

// Uses only static functions of the image list and leaves its names and pictures alone; a folder's
// own icon is returned as a name, and indexOf() numbers it later. The user folders come through a
// callback, which is called only for an existing folder without an icon of its own.
ShellPathFacts readShellPathFacts(const QString& windowsPath,
                                  const std::function<const UserFolders&()>& userFolders) {
    using List = ShellImageList;
    const DriveTable& table = DriveTable::instance();
    // Only absolute paths resolve: the letter, ':' and a separator, or the drive's root "C:".
    if (windowsPath.size() < 2 || (windowsPath.size() > 2 && !isSeparator(windowsPath.at(2))))
        return {};
    QByteArray host;
    try {
        host = table.toHost(windowsPath);
    } catch (const Error&) {
        return {};
    }
    const Drive* drive = table.find(windowsPath.at(0));
    // A drive shows its kind's icon even when it is not ready, as a drive without a medium does;
    // the hidden drive of the Windows directory is a folder like any other.
    if (drive && !drive->hidden && isDriveRoot(windowsPath))
        return ofKind(List::driveIndex(drive->kind));
    const std::optional<struct stat> st = hostcalls::status(host);
    if (!st)
        return {};
    // Whatever is not a folder counts as a file here, and one execute bit for owner, group or
    // others makes it an application: mode 0755 does, 0644 does not.
    if (!S_ISDIR(st->st_mode))
        return ofKind((st->st_mode & 0111) ? List::Application : List::Document);
    // The .directory file is asked before the user folders, so an icon set there wins over, say,
    // the one for Music.
    const QString own = directoryIcon(host);
    if (!own.isEmpty()) {
        ShellPathFacts facts = ofKind(List::Folder);
        facts.ownIcon = own;
        // An icon file named by its path is read with the folder, off the GUI thread.
        if (own.startsWith(QLatin1Char('/'))) {
            // Set even when the read fails. Empty bytes with this flag mean "tried, not readable",
            // and indexOf() then keeps the drawn icon; without the flag, image() would read the
            // file itself later.
            facts.ownIconFileRead = true;
            facts.ownIconFile = readHostFile(nameToHost(own), IconFileLimit);
        }
        return facts;
    }
    const int special = List::userFolderIndex(userFolders(), host);
    return ofKind(special != List::None ? special : List::Folder);
}

int ShellImageList::indexOf(const QString& windowsPath) {
    if (readAhead_) {
        // The path must be spelled exactly as in the table; "C:\a\" does not find "C:\a" and is
        // looked up on the disk.
        const auto it = readAhead_->constFind(windowsPath);
        if (it != readAhead_->constEnd())
            return indexOf(it.value());
    }
    return indexOf(
        readShellPathFacts(windowsPath, [this]() -> const UserFolders& { return userFolders(); }));
}

int ShellImageList::indexOf(const ShellPathFacts& facts) {
    if (facts.ownIcon.isEmpty())
        return facts.index;
    const int index = indexOfName(facts.ownIcon);
    // The picture of an icon file read with the facts is made from what was read.
    if (facts.ownIconFileRead && !images_.contains(index))
        keepImage(index, iconFromFile(facts.ownIconFile));
    return index;
}

void ShellImageList::setReadAhead(const QHash<QString, ShellPathFacts>* facts) {
    // The table is borrowed, not copied: it must outlive its use here, and the caller passes null
    // before it goes away.
    readAhead_ = facts;
}

HIMAGELIST SHGetFileInfoA(const QString& path, std::uint32_t fileAttributes, SHFILEINFOA* info,
                          std::uint32_t infoSize, std::uint32_t flags) {
    (void)fileAttributes;
    ShellImageList& list = ShellImageList::instance();
    const int index = list.indexOf(path);
    // A structure smaller than expected is not written to at all, though the return value is still
    // worked out.
    const bool writable = info && infoSize >= sizeof(SHFILEINFOA);
    // Written before the test for None, so a caller also sees that index for a path without an
    // icon.
    if (writable && (flags & SHGFI_SYSICONINDEX))
        info->iIcon = index;
    if (index == ShellImageList::None)
        return nullptr;
    if (writable && (flags & (SHGFI_DISPLAYNAME | SHGFI_TYPENAME))) {
        QString display = displayName(lastComponent(path));
        // Folders come with many indices (plain, the user's, their own icon), so the folder text
        // is the starting point and the cases below replace it.
        QString type = QStringLiteral("File folder");
        if (const Drive* d = DriveTable::instance().find(path.at(0));
            d && !d->hidden && isDriveRoot(path)) {
            // The same test as in readShellPathFacts(), so text and icon agree. A volume named
            // "Data" on D reads "Data (D:)"; without a name it reads "Local Disk (D:)" for a fixed
            // drive.
            type = driveTypeName(d->kind);
            display = (d->volumeName.isEmpty() ? type : d->volumeName) + QStringLiteral(" (") +
                      d->letter + QStringLiteral(":)");
        } else if (index == ShellImageList::Document) {
            type = QStringLiteral("File");
        } else if (index == ShellImageList::Application) {
            type = QStringLiteral("Application");
        }
        if (flags & SHGFI_DISPLAYNAME)
            copyText(info->szDisplayName, sizeof info->szDisplayName, nameToHost(display));
        if (flags & SHGFI_TYPENAME)
            copyText(info->szTypeName, sizeof info->szTypeName, type.toUtf8());
    }
    // Null does not always mean failure: a call that asks only for the texts has them filled in
    // and still gets null. The list returned is the shared one and is not the caller's to delete.
    return (flags & SHGFI_SYSICONINDEX) ? &list : nullptr;
}

int systemIconIndex(const QString& windowsPath) {
    return ShellImageList::instance().indexOf(windowsPath);
}

namespace {

bool drawOver(DeviceContext dc, int x, int y, const QImage& icon) {
    if (!dc || dc->isNull() || icon.isNull())
        return false;
    QPainter p(dc);
    // The painter does not start when, for example, another one is already active on the same
    // device.
    if (!p.isActive())
        return false;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(x, y, icon);
    return true;
}

} // namespace

bool ImageList_Draw(HIMAGELIST list, int index, DeviceContext dc, int x, int y, unsigned style) {
    (void)style;
    if (!list)
        return false;
    // The picture may be made during this call, so drawing an index for the first time belongs to
    // the GUI thread. An index without a picture gives a null image, and so false.
    return drawOver(dc, x, y, list->image(index));
}

namespace {

// The innermost read-ahead alive, or null; ExtractIconA() asks only this one, not those around it.
const IconFileReadAhead* iconFileReadAhead = nullptr;

} // namespace

IconFileReadAhead::IconFileReadAhead(QString windowsFilePath, std::optional<QByteArray> bytes)
    : path_(std::move(windowsFilePath))
    , bytes_(std::move(bytes))
    , outer_(iconFileReadAhead) {
    // Read-aheads nest like a stack through outer_ and must be destroyed in the reverse order of
    // creation. With A and then B alive, B's end makes A current again, and A's end restores null.
    iconFileReadAhead = this;
}

IconFileReadAhead::~IconFileReadAhead() {
    iconFileReadAhead = outer_;
}

std::optional<QByteArray> readIconFile(const QString& windowsFilePath) {
    QByteArray host;
    try {
        host = DriveTable::instance().toHost(windowsFilePath);
    } catch (const Error&) {
        // A path that no drive maps is reported just like a file that cannot be read, so callers
        // have one case to handle.
        return std::nullopt;
    }
    return readHostFile(host, 16 * 1024 * 1024);
}

HICON ExtractIconA(const QString& windowsFilePath, int n) {
    if (n < 0)
        return nullptr;
    // A matching read-ahead decides alone: if it holds no bytes, the result is null and the disk
    // is not tried.
    const bool readAhead = iconFileReadAhead && iconFileReadAhead->path() == windowsFilePath;
    std::optional<QByteArray> bytes =
        readAhead ? iconFileReadAhead->bytes() : readIconFile(windowsFilePath);
    if (!bytes)
        return nullptr;
    // The buffer points at the local bytes and the reader at the buffer, so both must stay in
    // place until read() is done.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // Images count from 0, so a file with 3 images accepts n from 0 to 2.
    if (n >= reader.imageCount() || !reader.jumpToImage(n))
        return nullptr;
    const QImage img = reader.read();
    if (img.isNull())
        return nullptr;
    return std::make_shared<const QImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

bool DrawIcon(DeviceContext dc, int x, int y, const HICON& icon) {
    // A null icon is turned away before it is dereferenced.
    return icon && drawOver(dc, x, y, *icon);
}

} // namespace platform
