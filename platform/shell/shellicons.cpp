#include "platform/shell/shellicons.h"

#include "platform/core/error.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int IconSize = 16;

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

// Reads a whole regular file at a host path, up to limit bytes. The name is bytes (it need not be
// UTF-8), and a FIFO or device under that name neither blocks nor is read.
bool readHostFile(const QByteArray& path, qint64 limit, QByteArray& out) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
    if (ok) {
        out.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, static_cast<size_t>(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        out.truncate(done);
    }
    ::close(fd);
    return ok;
}

QByteArray normalisedHostPath(QByteArray path) {
    QByteArray out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || !out.endsWith('/'))
            out += c;
    while (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return out;
}

QByteArray homeFolder() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    return normalisedHostPath(home);
}

QByteArray configFolder(const QByteArray& home) {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.startsWith('/'))
        return normalisedHostPath(config);
    return home + "/.config";
}

// A value of user-dirs.dirs: "$HOME/Pictures" or "/absolute", in double quotes with backslash
// escapes. Anything else is not a folder and gives an empty result.
QByteArray userDirValue(QByteArray value, const QByteArray& home) {
    value = value.trimmed();
    if (value.startsWith('"')) {
        QByteArray inner;
        for (int i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            inner += value[i];
        }
        value = inner;
    }
    if (value == "$HOME" || value.startsWith("$HOME/"))
        return normalisedHostPath(home + value.mid(5));
    if (value.startsWith('/'))
        return normalisedHostPath(value);
    return {};
}

// The Icon= entry of a folder's .directory file ([Desktop Entry] group), empty when there is none.
QString directoryIcon(const QByteArray& hostFolder) {
    QByteArray bytes;
    if (!readHostFile(hostFolder + "/.directory", 64 * 1024, bytes))
        return {};
    bool inEntry = false;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const int eq = line.indexOf('=');
        if (!inEntry || eq < 0 || line.left(eq).trimmed() != "Icon")
            continue;
        QByteArray value;
        const QByteArray raw = line.mid(eq + 1).trimmed();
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
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return false;
    for (int i = 2; i < path.size(); ++i)
        if (!isSeparator(path.at(i)))
            return false;
    return true;
}

QString lastComponent(const QString& path) {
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
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), size - 1);
    while (n > 0 && n < static_cast<std::size_t>(text.size()) &&
           (static_cast<unsigned char>(text[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
        --n;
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

// ---- the pictures of our own ------------------------------------------------------------------

// An empty icon of 16 x 16 logical pixels at a device pixel ratio.
QImage blankIcon(qreal ratio = 1.0) {
    const int side = qRound(IconSize * ratio);
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    return img;
}

void drawFolder(QPainter& p) {
    p.setPen(QColor(0x80, 0x60, 0x00));
    p.setBrush(QColor(0xF0, 0xD0, 0x50));
    p.drawRect(1, 2, 5, 2); // the tab
    p.drawRect(1, 4, 14, 10);
}

// A folder with a small picture in its lower right corner.
void drawFolderWithMark(QPainter& p, const QColor& fill, const QColor& line) {
    drawFolder(p);
    p.setPen(line);
    p.setBrush(fill);
    p.drawRect(8, 8, 6, 6);
}

void drawPage(QPainter& p, int x, int y, int w, int h, bool dashed) {
    QPen pen(QColor(0x50, 0x50, 0x50));
    if (dashed)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::white);
    p.drawRect(x, y, w, h);
    p.setPen(QColor(0x90, 0x90, 0x90));
    for (int ly = y + 2; ly < y + h - 1; ly += 2)
        p.drawLine(x + 2, ly, x + w - 2, ly);
}

void drawDriveBox(QPainter& p, int x, int w, const QColor& body, const QColor& light) {
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(body);
    p.drawRect(x, 5, w, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawRect(x + w - 3, 9, 2, 2);
}

// A hue of its own for a name: a small hash of our own, the same in every run.
QColor markColour(const QString& name) {
    std::uint32_t h = 2166136261u;
    for (char c : name.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return QColor::fromHsv(static_cast<int>(h % 360), 200, 220);
}

} // namespace

QImage drawnShellIcon(const QString& iconName, qreal ratio) {
    QImage img = blankIcon(ratio);
    QPainter p(&img);
    const QByteArray name = iconName.toUtf8();
    if (name == "text-x-generic") {
        drawPage(p, 3, 1, 10, 14, false);
    } else if (name == "application-x-executable") {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 14, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(2, 3, 13, 3); // the title bar
    } else if (name == "folder") {
        drawFolder(p);
    } else if (name == "folder-open") {
        drawFolder(p);
        p.setPen(QColor(0x80, 0x60, 0x00));
        p.setBrush(QColor(0xFF, 0xE8, 0x90));
        const QPoint flap[] = {{3, 7}, {15, 7}, {13, 14}, {1, 14}};
        p.drawPolygon(flap, 4);
    } else if (name == "drive-harddisk") {
        drawDriveBox(p, 1, 14, QColor(0xC0, 0xC0, 0xC0), QColor(0x00, 0xC0, 0x00));
    } else if (name == "drive-removable-media") {
        drawDriveBox(p, 3, 10, QColor(0x60, 0x80, 0xC0), QColor(0xFF, 0xA0, 0x00));
        p.setPen(QColor(0x30, 0x30, 0x30));
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawRect(6, 1, 4, 4); // the plug
    } else if (name == "media-optical") {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x50, 0x50, 0x60));
        p.setBrush(QColor(0xD8, 0xD8, 0xE8));
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setBrush(QColor(0x90, 0xB0, 0xE0));
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
    } else if (name == "folder-remote") {
        drawFolder(p);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x10, 0x30, 0x80));
        p.setBrush(QColor(0x40, 0x80, 0xE0));
        p.drawEllipse(QPointF(11, 11), 3.5, 3.5);
        p.drawLine(QPointF(7.5, 11), QPointF(14.5, 11));
    } else if (name == "user-home") {
        p.setPen(QColor(0x60, 0x20, 0x10));
        p.setBrush(QColor(0xC0, 0x40, 0x30));
        const QPoint roof[] = {{8, 1}, {15, 7}, {1, 7}};
        p.drawPolygon(roof, 3);
        p.setBrush(QColor(0xF0, 0xE0, 0xC0));
        p.drawRect(3, 7, 10, 7);
        p.setBrush(QColor(0x80, 0x50, 0x20));
        p.drawRect(7, 10, 2, 4); // the door
    } else if (name == "user-desktop") {
        p.setPen(Qt::black);
        p.setBrush(QColor(0x00, 0x80, 0x80));
        p.drawRect(1, 2, 14, 9);
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(5, 12, 6, 2); // the stand
    } else if (name == "folder-documents") {
        drawFolder(p);
        drawPage(p, 8, 6, 6, 8, false);
    } else if (name == "folder-download") {
        drawFolder(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0xA0, 0x30));
        const QPoint arrow[] = {{10, 6}, {13, 6}, {13, 9}, {15, 9}, {11, 14}, {8, 9}, {10, 9}};
        p.drawPolygon(arrow, 7);
    } else if (name == "folder-music") {
        drawFolder(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x10, 0x60));
        p.drawRect(12, 6, 1, 7);
        p.drawRect(12, 6, 3, 2);
        p.drawEllipse(9, 11, 4, 3);
    } else if (name == "folder-pictures") {
        drawFolderWithMark(p, QColor(0x80, 0xC0, 0xF0), QColor(0x20, 0x40, 0x80));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x90, 0x30));
        const QPoint hill[] = {{9, 14}, {11, 10}, {14, 14}};
        p.drawPolygon(hill, 3);
    } else if (name == "folder-videos") {
        drawFolderWithMark(p, QColor(0x20, 0x20, 0x20), Qt::black);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const QPoint play[] = {{10, 9}, {13, 11}, {10, 13}};
        p.drawPolygon(play, 3);
    } else if (name == "folder-templates") {
        drawFolder(p);
        drawPage(p, 8, 6, 6, 8, true);
    } else if (name == "folder-publicshare") {
        drawFolder(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0x40, 0x90));
        p.drawEllipse(10, 6, 3, 3); // a person: the head, then the shoulders
        p.drawRect(9, 10, 5, 4);
    } else {
        // A folder of its own (a .directory Icon= the theme does not have).
        drawFolderWithMark(p, markColour(iconName), QColor(0x30, 0x30, 0x30));
    }
    return img;
}

namespace {

// An image of any size and format as a premultiplied icon of 16 x 16 logical pixels at a device
// pixel ratio, centred, aspect kept.
QImage fitted(const QImage& source, qreal ratio) {
    if (source.isNull())
        return {};
    const int side = qRound(IconSize * ratio);
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    if (img.size() == QSize(side, side))
        return img;
    QImage scaled = img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(1.0);
    QImage out = blankIcon(ratio);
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

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

// The theme's picture of an icon name, or the one in an icon file named by its absolute path.
QImage themeIcon(const QString& iconName) {
    if (iconName.startsWith(QLatin1Char('/'))) {
        QByteArray bytes;
        if (!readHostFile(nameToHost(iconName), 4 * 1024 * 1024, bytes))
            return {};
        return fitted(QImage::fromData(bytes), iconRatio());
    }
    // Older .directory files name a theme icon with its file suffix.
    QString name = iconName;
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(4);
            break;
        }
    }
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    return fitted(icon.pixmap(QSize(IconSize, IconSize), iconRatio()).toImage(), iconRatio());
}

} // namespace

ShellImageList::ShellImageList() {
    for (int i = 0; i < FirstOther; ++i) {
        names_ << QString::fromLatin1(FixedNames[i]);
        if (i != None)
            byName_.insert(names_.last(), i);
    }
}

ShellImageList& ShellImageList::instance() {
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

int ShellImageList::indexOfName(const QString& iconName) {
    if (iconName.isEmpty())
        return None;
    const auto it = byName_.constFind(iconName);
    if (it != byName_.constEnd())
        return it.value();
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
    Q_ASSERT_X(onGuiThread(), "ShellImageList::image", "the theme's icons need the GUI thread");
    QImage img = onGuiThread() ? themeIcon(names_.at(index)) : QImage();
    if (img.isNull())
        img = drawnShellIcon(names_.at(index), iconRatio());
    images_.insert(index, img);
    return img;
}

int ShellImageList::specialFolderIndex(const QByteArray& hostFolder) {
    const QByteArray home = homeFolder();
    const QByteArray dirsFile = configFolder(home) + "/user-dirs.dirs";
    // The table is made again when the home, the configuration folder or the file change.
    QByteArray key = home + '\0' + dirsFile + '\0';
    struct stat st {};
    if (::stat(dirsFile.constData(), &st) == 0)
        key += QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_sec)) + '.' +
               QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_nsec)) + '.' +
               QByteArray::number(static_cast<qlonglong>(st.st_size)) + '.' +
               QByteArray::number(static_cast<qulonglong>(st.st_ino));
    if (key != specialsKey_) {
        specialsKey_ = key;
        specials_.clear();
        struct Entry {
            const char* key;
            const char* folder;
            int index;
        };
        static const Entry entries[] = {
            {"DESKTOP", "Desktop", Desktop},       {"DOCUMENTS", "Documents", Documents},
            {"DOWNLOAD", "Downloads", Downloads},  {"MUSIC", "Music", Music},
            {"PICTURES", "Pictures", Pictures},    {"VIDEOS", "Videos", Videos},
            {"TEMPLATES", "Templates", Templates}, {"PUBLICSHARE", "Public", Public},
        };
        QHash<QByteArray, QByteArray> configured;
        QByteArray bytes;
        const bool haveFile = readHostFile(dirsFile, 64 * 1024, bytes);
        if (haveFile) {
            for (const QByteArray& raw : bytes.split('\n')) {
                const QByteArray line = raw.trimmed();
                const int eq = line.indexOf('=');
                if (line.startsWith('#') || eq < 0)
                    continue;
                const QByteArray name = line.left(eq).trimmed();
                if (name.startsWith("XDG_") && name.endsWith("_DIR"))
                    configured.insert(name.mid(4, name.size() - 8), line.mid(eq + 1));
            }
        }
        const auto add = [this](const QByteArray& path, int index) {
            // The folder is also known by its real path, for a home reached through a link.
            char* real = ::realpath(path.constData(), nullptr);
            specials_ << Special{path, real ? QByteArray(real) : QByteArray(), index};
            std::free(real);
        };
        if (!home.isEmpty())
            add(home, Home);
        for (const Entry& e : entries) {
            const auto it = configured.constFind(QByteArray(e.key));
            const QByteArray path = it != configured.constEnd()
                                        ? userDirValue(it.value(), home)
                                        : (home.isEmpty() ? QByteArray() : home + '/' + e.folder);
            // A folder set to the home itself is turned off: the home keeps its own icon.
            if (!path.isEmpty() && path != home)
                add(path, e.index);
        }
    }
    for (const Special& s : specials_)
        if (s.path == hostFolder || s.resolved == hostFolder)
            return s.index;
    return None;
}

int ShellImageList::indexOf(const QString& windowsPath) {
    const DriveTable& table = DriveTable::instance();
    // Only absolute paths resolve: the letter, ':' and a separator, or the drive's root "C:".
    if (windowsPath.size() < 2 || (windowsPath.size() > 2 && !isSeparator(windowsPath.at(2))))
        return None;
    QByteArray host;
    try {
        host = table.toHost(windowsPath);
    } catch (const Error&) {
        return None;
    }
    const Drive* drive = table.find(windowsPath.at(0));
    // A drive shows its kind's icon even when it is not ready, as a drive without a medium does;
    // the hidden drive of the Windows directory is a folder like any other.
    if (drive && !drive->hidden && isDriveRoot(windowsPath))
        return driveIndex(drive->kind);
    struct stat st {};
    if (::stat(host.constData(), &st) != 0)
        return None;
    if (!S_ISDIR(st.st_mode))
        return (st.st_mode & 0111) ? Application : Document;
    const QString own = directoryIcon(host);
    if (!own.isEmpty())
        return indexOfName(own);
    const int special = specialFolderIndex(host);
    return special != None ? special : Folder;
}

HIMAGELIST SHGetFileInfoA(const QString& path, std::uint32_t fileAttributes, SHFILEINFOA* info,
                          std::uint32_t infoSize, std::uint32_t flags) {
    (void)fileAttributes;
    ShellImageList& list = ShellImageList::instance();
    const int index = list.indexOf(path);
    const bool writable = info && infoSize >= sizeof(SHFILEINFOA);
    if (writable && (flags & SHGFI_SYSICONINDEX))
        info->iIcon = index;
    if (index == ShellImageList::None)
        return nullptr;
    if (writable && (flags & (SHGFI_DISPLAYNAME | SHGFI_TYPENAME))) {
        QString display = displayName(lastComponent(path));
        QString type = QStringLiteral("File folder");
        if (const Drive* d = DriveTable::instance().find(path.at(0));
            d && !d->hidden && isDriveRoot(path)) {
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
    return drawOver(dc, x, y, list->image(index));
}

HICON ExtractIconA(const QString& windowsFilePath, int n) {
    if (n < 0)
        return nullptr;
    QByteArray host;
    try {
        host = DriveTable::instance().toHost(windowsFilePath);
    } catch (const Error&) {
        return nullptr;
    }
    QByteArray bytes;
    if (!readHostFile(host, 16 * 1024 * 1024, bytes))
        return nullptr;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    if (n >= reader.imageCount() || !reader.jumpToImage(n))
        return nullptr;
    const QImage img = reader.read();
    if (img.isNull())
        return nullptr;
    return std::make_shared<const QImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

bool DrawIcon(DeviceContext dc, int x, int y, const HICON& icon) {
    return icon && drawOver(dc, x, y, *icon);
}

} // namespace platform
