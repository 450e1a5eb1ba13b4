#include "platform/files/paths.h"

#include "platform/core/error.h"
#include "platform/files/folderlisting.h"
#include "platform/files/hostcalls.h"
#include "platform/files/hostfile.h"
#include "platform/files/kernel.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace platform {

namespace {

constexpr char16_t EscapeBase = 0xDC80;
// The host's mount table is read whole; a table larger than this is not a real one.
constexpr qint64 MountTableLimit = 16 * 1024 * 1024;
constexpr char16_t FullwidthBackslash = 0xFF3C;

// File systems that hold no user's files.
const QSet<QByteArray>& pseudoFileSystems() {
    static const QSet<QByteArray> set = {
        "proc",       "sysfs",           "tmpfs",       "cgroup",     "cgroup2",   "devtmpfs",
        "overlay",    "squashfs",        "devpts",      "mqueue",     "debugfs",   "tracefs",
        "securityfs", "pstore",          "bpf",         "autofs",     "hugetlbfs", "fusectl",
        "configfs",   "binfmt_misc",     "ramfs",       "rpc_pipefs", "nsfs",      "efivarfs",
        "selinuxfs",  "fuse.gvfsd-fuse", "fuse.portal", "nfsd",       "rootfs"};
    return set;
}

// Mount table fields escape blanks and a few others as \ooo.
QByteArray unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// A volume label as the tree shows it in a drive's text: a '\\' would end the drive's part of a
// node's path early, so it is shown as U+FF3C like a backslash in a host name.
QString volumeLabel(QString label) {
    return label.replace(QLatin1Char('\\'), QChar(FullwidthBackslash));
}

// Labels of block devices, from the links of /dev/disk/by-label (names escape bytes as \xHH).
QHash<QByteArray, QString> labelsByDevice() {
    QHash<QByteArray, QString> labels;
    const QByteArray folder = "/dev/disk/by-label";
    QList<FolderEntry> links;
    try {
        links = listFolder(folder);
    } catch (const Error&) {
        return labels; // no labelled disks
    }
    for (const FolderEntry& link : std::as_const(links)) {
        const QByteArray& name = link.hostName;
        QByteArray raw;
        for (int i = 0; i < name.size(); ++i) {
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                bool ok = false;
                const int v = name.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    raw += static_cast<char>(v);
                    i += 3;
                    continue;
                }
            }
            raw += name[i];
        }
        labels.insert(hostcalls::resolved(folder + '/' + name), QString::fromUtf8(raw));
    }
    return labels;
}

Drive::Kind kindOf(const QByteArray& device, const QByteArray& type) {
    if (type == "iso9660" || type == "udf")
        return Drive::Kind::Optical;
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs" ||
        type == "fuse.sshfs" || type == "9p")
        return Drive::Kind::Network;
    if (device.startsWith("/dev/")) {
        // A partition's disk tells whether it is removable.
        QByteArray disk = hostcalls::resolved("/sys/class/block/" + device.mid(5));
        if (!disk.isEmpty() && hostcalls::status(disk + "/partition"))
            disk.truncate(disk.lastIndexOf('/'));
        const std::optional<QByteArray> removable = readHostFile(disk + "/removable", 16);
        if (!disk.isEmpty() && removable && removable->trimmed() == "1")
            return Drive::Kind::Removable;
    }
    return Drive::Kind::Fixed;
}

// The host's mount table, one mount a line: device, mount point, type, options.
QByteArray hostMountTable() {
    return readHostFile("/proc/self/mounts", MountTableLimit).value_or(QByteArray());
}

QList<Drive> drivesFromMounts(const QByteArray& mountTable,
                              const QHash<QByteArray, QString>& labels) {
    QList<Drive> drives;
    Drive c;
    c.letter = QLatin1Char('C');
    c.root = "/";
    const QList<QByteArray> lines = mountTable.split('\n');
    QSet<QByteArray> seen = {"/"};
    char letter = 'D';
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3)
            continue;
        const QByteArray device = unescapeMountField(f[0]);
        const QByteArray point = unescapeMountField(f[1]);
        const QByteArray type = f[2];
        // A device named through a link (/dev/disk/by-uuid/..., /dev/mapper/...) has the label
        // of the device it leads to.
        const QByteArray canonical = hostcalls::resolved(device);
        const QString label = volumeLabel(labels.value(canonical.isEmpty() ? device : canonical));
        if (point == "/") {
            c.volumeName = label;
            c.kind = kindOf(device, type);
            continue;
        }
        if (pseudoFileSystems().contains(type) || seen.contains(point) || letter > 'Z')
            continue;
        // Containers bind-mount single files (/etc/hosts, ...): a drive's root is a folder. A
        // mount point that cannot be examined stays, as a drive that is not ready.
        const std::optional<struct stat> st = hostcalls::status(point);
        if (st && !S_ISDIR(st->st_mode))
            continue;
        seen.insert(point);
        Drive d;
        d.letter = QLatin1Char(letter++);
        d.root = point;
        d.volumeName = label;
        d.kind = kindOf(device, type);
        drives << d;
    }
    drives.prepend(c);
    return drives;
}

QByteArray normalisedRoot(QByteArray root) {
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    return root;
}

bool isUnder(const QByteArray& path, const QByteArray& root) {
    if (root == "/")
        return path.startsWith('/');
    return path == root || (path.startsWith(root) && path.at(root.size()) == '/');
}

// The longest valid UTF-8 sequence at data[i], or 0 when the byte there does not start one.
int utf8Sequence(const QByteArray& data, int i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(data[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > data.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(data[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

DriveTable DriveTable::fromTable(const QString& table) {
    DriveTable t;
    if (table.trimmed().isEmpty())
        return fromMounts(hostMountTable(), labelsByDevice());
    QSet<QChar> letters;
    for (const QString& entry : table.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq != 1)
            continue;
        const QChar letter = entry.at(0).toUpper();
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z') || letters.contains(letter))
            continue;
        QString rest = entry.mid(2);
        Drive d;
        d.letter = letter;
        const int bar = rest.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            d.volumeName = volumeLabel(rest.mid(bar + 1));
            rest.truncate(bar);
        }
        d.root = normalisedRoot(QFile::encodeName(rest));
        if (!d.root.startsWith('/'))
            continue;
        letters.insert(letter);
        t.drives_ << d;
    }
    return t;
}

DriveTable DriveTable::fromMounts(const QByteArray& mountTable,
                                  const QHash<QByteArray, QString>& labelsByDevice) {
    DriveTable t;
    t.drives_ = drivesFromMounts(mountTable, labelsByDevice);
    return t;
}

const DriveTable& DriveTable::instance() {
    // Read once per process for each value of VISTOLO_DRIVES: tests point the program at their
    // fixtures by setting it, and the program never changes it. The tables live as long as the
    // process (threads may still be reading a path while it exits), so the hash is never
    // destroyed, and they stay reachable from it to the end.
    static QMutex mutex;
    static auto& tables = *new QHash<QByteArray, DriveTable*>;
    const QByteArray drives = qgetenv("VISTOLO_DRIVES");
    QMutexLocker lock(&mutex);
    DriveTable*& table = tables[drives];
    if (!table) {
        table = new DriveTable(fromTable(QString::fromUtf8(drives)));
        // The stand-in Windows directory must be reachable, and its path must fit the
        // 200-character buffer that the program reads it into: when no drive holds it, or the
        // path would be long, a hidden drive stands for the data folder: the directory is then
        // "Z:\windows" like a real one, not a drive root ending in '\' to which the program
        // would append "\explorer.exe".
        const std::optional<QString> windows = table->fromHost(windowsDirectoryHost());
        if (!windows || windows->size() > 150)
            table->addHiddenDrive(dataDirectory());
    }
    return *table;
}

QList<Drive> DriveTable::drives() const {
    QList<Drive> listed;
    for (const Drive& d : drives_)
        if (!d.hidden)
            listed << d;
    return listed;
}

const Drive* DriveTable::find(QChar letter) const {
    const QChar up = letter.toUpper();
    for (const Drive& d : drives_)
        if (d.letter == up)
            return &d;
    return nullptr;
}

QByteArray DriveTable::toHost(const QString& windowsPath) const {
    if (windowsPath.size() < 2 || windowsPath.at(1) != QLatin1Char(':'))
        throw Error(err::PathNotFound);
    // "C:Foto" is relative to a drive's current folder, which this world has none of.
    if (windowsPath.size() > 2 && windowsPath.at(2) != QLatin1Char('\\') &&
        windowsPath.at(2) != QLatin1Char('/'))
        throw Error(err::PathNotFound);
    const Drive* d = find(windowsPath.at(0));
    if (!d)
        throw Error(err::PathNotFound);
    QByteArray host = d->root;
    // Both a backslash and '/' separate components, as on the platform.
    QStringList parts;
    qsizetype start = 2;
    for (qsizetype i = 2; i <= windowsPath.size(); ++i) {
        if (i == windowsPath.size() || windowsPath.at(i) == QLatin1Char('\\') ||
            windowsPath.at(i) == QLatin1Char('/')) {
            if (i > start)
                parts << windowsPath.mid(start, i - start);
            start = i + 1;
        }
    }
    for (const QString& part : std::as_const(parts)) {
        // A character 0 would end the name early in the system's calls: no name holds one.
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(0)))
            throw Error(err::PathNotFound);
        if (!host.endsWith('/'))
            host += '/';
        host += nameToHost(part);
    }
    return host;
}

std::optional<QString> DriveTable::fromHost(const QByteArray& hostPath) const {
    const Drive* best = nullptr;
    for (const Drive& d : drives_)
        if (isUnder(hostPath, d.root) && (!best || d.root.size() > best->root.size()))
            best = &d;
    if (!best)
        return std::nullopt;
    QString out = QString(best->letter) + QStringLiteral(":\\");
    const QByteArray rest = hostPath.mid(best->root == "/" ? 1 : best->root.size() + 1);
    QStringList parts;
    for (const QByteArray& part : rest.split('/')) {
        // "/media/usb/../../etc" is not inside D:, whatever its bytes begin with.
        if (part == "." || part == "..")
            return std::nullopt;
        if (!part.isEmpty())
            parts << nameFromHost(part);
    }
    return out + parts.join(QLatin1Char('\\'));
}

QChar DriveTable::addHiddenDrive(const QByteArray& root) {
    for (char l = 'Z'; l >= 'B'; --l) {
        if (!find(QLatin1Char(l))) {
            Drive d;
            d.letter = QLatin1Char(l);
            d.root = normalisedRoot(root);
            d.hidden = true;
            drives_ << d;
            return d.letter;
        }
    }
    return QChar();
}

QString nameFromHost(const QByteArray& bytes) {
    // Most names are plain ASCII: they read as they are (a folder may hold tens of thousands).
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; }))
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    const auto escape = [&out](char byte) {
        out += QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(byte) - 0x80));
    };
    for (int i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int len = utf8Sequence(bytes, i, cp);
        if (len == 0) {
            escape(bytes[i]);
            ++i;
            continue;
        }
        if (cp == '\\') {
            out += QChar(FullwidthBackslash);
        } else if (cp == FullwidthBackslash) {
            // A real U+FF3C is held as its escaped bytes, or it would come back as a backslash and
            // name another file.
            for (int k = 0; k < len; ++k)
                escape(bytes[i + k]);
        } else if (cp < 0x10000) {
            out += QChar(static_cast<char16_t>(cp));
        } else {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        }
        i += len;
    }
    return out;
}

QByteArray nameToHost(const QString& name) {
    // Walked by UTF-16 units: QString::toUcs4() would turn the lone surrogates of escaped bytes
    // into replacement characters.
    QByteArray out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (u >= EscapeBase && u <= EscapeBase + 0x7F) {
            out += static_cast<char>(u - EscapeBase + 0x80);
        } else if (u == FullwidthBackslash) {
            out += '\\';
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            out += QStringView(name).mid(i, 2).toUtf8();
            ++i;
        } else {
            // Other lone surrogates become replacement characters, as in any UTF-8 text.
            out += QStringView(name).mid(i, 1).toUtf8();
        }
    }
    return out;
}

QString displayName(const QString& name) {
    // The escaped bytes of a real U+FF3C (EF BC BC) show as that character again.
    static const QString fullwidthEscaped = nameFromHost("\xEF\xBC\xBC");
    QString out = name;
    out.replace(fullwidthEscaped, QString(QChar(FullwidthBackslash)));
    // Only lone low surrogates are escapes: the second half of a pair (an emoji) stays.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        if (u >= EscapeBase && u <= EscapeBase + 0x7F &&
            (i == 0 || !out.at(i - 1).isHighSurrogate()))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QByteArray hostPath(const QString& windowsPath) {
    return DriveTable::instance().toHost(windowsPath);
}

bool namesSameHostPath(const QString& a, const QString& b) {
    const DriveTable& table = DriveTable::instance();
    try {
        return table.toHost(a) == table.toHost(b);
    } catch (const Error&) {
        return false;
    }
}

} // namespace platform
