#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The user's own folders as the desktop names them: the home folder and the XDG user folders
// (Desktop, Documents, Downloads, ...), which the shell shows with icons of their own.
namespace platform {

/// One reading of the home and of the XDG user folders. A reading is a plain value: it may be
/// made and asked on any thread.
class UserFolders {
public:
    enum class Kind {
        Home,
        Desktop,
        Documents,
        Download,
        Music,
        Pictures,
        Videos,
        Templates,
        Public
    };

    /// Reads them now: the home from HOME (else the password database), the user folders from
    /// user-dirs.dirs in XDG_CONFIG_HOME (else ~/.config), each missing one at its default place.
    static UserFolders read();
    /// Whether a reading made now would give the same: the home, the configuration file's path
    /// and its status are unchanged.
    bool current() const;
    /// The kind of a host folder, by its path or by the real path of a user folder (a home reached
    /// through a link); none when it is none of them.
    std::optional<Kind> kindOf(const QByteArray& hostFolder) const;

private:
    struct Entry {
        QByteArray path;
        QByteArray resolved;
        Kind kind;
    };
    static QByteArray stateNow();

    QByteArray state_;
    QList<Entry> entries_;
};

} // namespace platform
