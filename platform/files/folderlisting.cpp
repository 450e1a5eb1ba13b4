#include "platform/files/folderlisting.h"

#include "platform/core/error.h"
#include "platform/core/fscalls.h"
#include "platform/files/hostcalls.h"
#include "platform/files/paths.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int TooManyFiles = 67;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

Error errorOfErrno(int e) {
    const int number = errorNumberOfErrno(e);
    if (number == TooManyFiles)
        return Error(number, QStringLiteral("Too many files"));
    return Error(number);
}

} // namespace

int errorNumberOfErrno(int e) {
    switch (e) {
    case EACCES:
    case EPERM:
        return err::PermissionDenied;
    case EIO:
        return err::DeviceIoError;
    case EMFILE:
    case ENFILE:
        return TooManyFiles;
    default:
        // ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG and whatever else keeps the folder from being found.
        return err::PathNotFound;
    }
}

namespace {

// QString::compare ignoring case, with a fast walk over the ASCII beginning that most names are:
// there, folding is lower-casing. From the first other character on, Qt's own comparison decides;
// it folds each character by itself, so starting it there gives the same answer as from the
// start. A big folder sorts several times faster this way.
int compareIgnoringCase(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    qsizetype i = 0;
    for (; i < n; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        if (ca >= 0x80 || cb >= 0x80)
            return QStringView(a).mid(i).compare(QStringView(b).mid(i), Qt::CaseInsensitive);
        if (ca >= u'A' && ca <= u'Z')
            ca += 32;
        if (cb >= u'A' && cb <= u'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool listedBefore(const FolderEntry& a, const FolderEntry& b) {
    const int c = compareIgnoringCase(a.name, b.name);
    if (c != 0)
        return c < 0;
    return a.hostName < b.hostName;
}

QList<FolderEntry> listFolder(const QByteArray& hostFolder, FolderFilter filter) {
    // A character 0 would end the path early in the system's calls.
    if (hostFolder.isEmpty() || hostFolder.contains('\0'))
        throw Error(err::PathNotFound);
    fscalls::before(hostFolder.constData());
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(hostFolder.constData()));
    if (!dir)
        throw errorOfErrno(errno);
    const int fd = ::dirfd(dir.get());

    QList<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (!e) {
            if (errno != 0)
                throw Error(err::DeviceIoError);
            break;
        }
        if (e->d_name[0] == '.')
            continue;
        bool isDirectory = false;
        bool isRegularFile = false;
        if (e->d_type == DT_DIR) {
            isDirectory = true;
        } else if (e->d_type == DT_REG) {
            isRegularFile = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Links are followed; file systems that give no type are asked. Most entries of a big
            // folder come with their type, so most need no call here.
            struct stat st {};
            fscalls::before(hostFolder.constData());
            if (::fstatat(fd, e->d_name, &st, 0) == 0) {
                isDirectory = S_ISDIR(st.st_mode);
                isRegularFile = S_ISREG(st.st_mode);
            }
        }
        if ((filter == FolderFilter::Files && !isRegularFile) ||
            (filter == FolderFilter::Folders && !isDirectory))
            continue;
        FolderEntry entry;
        entry.hostName = QByteArray(e->d_name);
        entry.name = nameFromHost(entry.hostName);
        entry.isDirectory = isDirectory;
        entry.isRegularFile = isRegularFile;
        entries.append(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), listedBefore);
    return entries;
}

QList<FolderEntry> listFolderAt(const QString& windowsFolder, FolderFilter filter) {
    return listFolder(DriveTable::instance().toHost(windowsFolder), filter);
}

bool isFolderAt(const QString& windowsPath) {
    try {
        return hostcalls::isFolder(DriveTable::instance().toHost(windowsPath));
    } catch (const Error&) {
        return false;
    }
}

} // namespace platform
