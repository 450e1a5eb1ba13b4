/*
 * Works out where the user's home and XDG folders are and tells which of them a host path is. One
 * reading stores a fingerprint of its sources next to a list of entries, built from the
 * configuration file and from defaults. Lookups search only that list, while the check for being
 * current compares the stored fingerprint with a new one, so a holder knows when to read again.
 * Matching is by exact bytes, which is why the home and the configured paths are normalised first.
 */
#include "platform/shell/xdgfolders.h"

#include "platform/files/hostcalls.h"
#include "platform/files/hostfile.h"

#include <QHash>

#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs of slashes become one and a trailing slash goes, except for the root: "/a//b/" gives "/a/b"
// and "/" stays. "." and ".." are left as they are.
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
    // A relative value is ignored just like an unset one.
    if (config.startsWith('/'))
        return normalisedHostPath(config);
    return home + "/.config";
}

QByteArray dirsFileOf(const QByteArray& home) {
    return configFolder(home) + "/user-dirs.dirs";
}

// A value of user-dirs.dirs: "$HOME/Pictures" or "/absolute", in double quotes with backslash
// escapes. Anything else is not a folder and gives an empty result.
QByteArray userDirValue(QByteArray value, const QByteArray& home) {
    value = value.trimmed();
    if (value.startsWith('"')) {
        QByteArray inner;
        for (int i = 1; i < value.size() && value[i] != '"'; ++i) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the value.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            inner += value[i];
        }
        value = inner;
    }
    // The slash in the test keeps a name such as "$HOMEWORK" out. With home "/home/u",
    // "$HOME/Pictures" gives "/home/u/Pictures".
    if (value == "$HOME" || value.startsWith("$HOME/"))
        return normalisedHostPath(home + value.mid(5));
    if (value.startsWith('/'))
        return normalisedHostPath(value);
    return {};
}

} // namespace

QByteArray UserFolders::stateNow() {
    const QByteArray home = homeFolder();
    const QByteArray dirsFile = dirsFileOf(home);
    QByteArray state = home + '\0' + dirsFile + '\0';
    // Without a status this part is left off, so creating or deleting the file changes the state
    // too.
    if (const std::optional<struct stat> st = hostcalls::status(dirsFile))
        state += QByteArray::number(static_cast<qlonglong>(st->st_mtim.tv_sec)) + '.' +
                 QByteArray::number(static_cast<qlonglong>(st->st_mtim.tv_nsec)) + '.' +
                 QByteArray::number(static_cast<qlonglong>(st->st_size)) + '.' +
                 QByteArray::number(static_cast<qulonglong>(st->st_ino));
    return state;
}

bool UserFolders::current() const {
    // The state of a reading holds at least its separators, so an empty one means that read() did
    // not make this object.
    return !state_.isEmpty() && state_ == stateNow();
}

UserFolders UserFolders::read() {
    UserFolders folders;
    // Taken before the file is read: a change in between then makes current() false instead of
    // going unnoticed.
    folders.state_ = stateNow();
    const QByteArray home = homeFolder();
    struct Default {
        const char* key;
        const char* folder;
        Kind kind;
    };
    static const Default defaults[] = {
        {"DESKTOP", "Desktop", Kind::Desktop},       {"DOCUMENTS", "Documents", Kind::Documents},
        {"DOWNLOAD", "Downloads", Kind::Download},   {"MUSIC", "Music", Kind::Music},
        {"PICTURES", "Pictures", Kind::Pictures},    {"VIDEOS", "Videos", Kind::Videos},
        {"TEMPLATES", "Templates", Kind::Templates}, {"PUBLICSHARE", "Public", Kind::Public},
    };
    QHash<QByteArray, QByteArray> configured;
    if (const std::optional<QByteArray> bytes = readHostFile(dirsFileOf(home), 64 * 1024)) {
        for (const QByteArray& raw : bytes->split('\n')) {
            const QByteArray line = raw.trimmed();
            const int eq = line.indexOf('=');
            if (line.startsWith('#') || eq < 0)
                continue;
            const QByteArray name = line.left(eq).trimmed();
            // "XDG_MUSIC_DIR" has 13 characters, so 5 are kept from position 4: "MUSIC". A later
            // line for the same key replaces an earlier one.
            if (name.startsWith("XDG_") && name.endsWith("_DIR"))
                configured.insert(name.mid(4, name.size() - 8), line.mid(eq + 1));
        }
    }
    const auto add = [&folders](const QByteArray& path, Kind kind) {
        // The folder is also known by its real path, for a home reached through a link.
        folders.entries_ << Entry{path, hostcalls::resolved(path), kind};
    };
    if (!home.isEmpty())
        add(home, Kind::Home);
    for (const Default& d : defaults) {
        const auto it = configured.constFind(QByteArray(d.key));
        // Only a key missing from the file gets the default; one with an unusable value gives an
        // empty path and no entry.
        const QByteArray path = it != configured.constEnd()
                                    ? userDirValue(it.value(), home)
                                    : (home.isEmpty() ? QByteArray() : home + '/' + d.folder);
        // A folder set to the home itself is turned off: the home keeps its own icon.
        if (!path.isEmpty() && path != home)
            add(path, d.kind);
    }
    return folders;
}

std::optional<UserFolders::Kind> UserFolders::kindOf(const QByteArray& hostFolder) const {
    // The first match wins: the home, then the order of the defaults table when two kinds share a
    // folder.
    for (const Entry& e : entries_)
        if (e.path == hostFolder || e.resolved == hostFolder)
            return e.kind;
    return std::nullopt;
}

} // namespace platform
