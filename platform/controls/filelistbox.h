#pragma once

#include "platform/controls/control.h"
#include "platform/files/folderlisting.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <cstdint>

namespace platform {

/// The file name patterns of a file list box: wildcards joined by ";" ("*.gif;*.bmp;*.jpg"),
/// each piece trimmed, empty pieces skipped; no piece at all lists every file. Matching is the
/// platform's: case-insensitive, '*' any run of characters, '?' exactly one, a trailing ".*" also
/// matches a name without extension ("*.*" lists every file), and a pattern whose extension is
/// exactly three characters also matches a longer extension through the three-letter form the
/// platform's short names give it: its first three characters (*.htm lists page.html), and "jpg"
/// for "jpeg" (*.jpg lists photo.jpeg). Compiled once, so that matching a big folder is cheap.
class FileNamePattern {
public:
    explicit FileNamePattern(const QString& patterns = QStringLiteral("*.*"));
    bool matches(const QString& name) const;

private:
    struct Glob {
        enum class Kind { Any, Suffix, General } kind = Kind::General;
        QString text;        ///< the whole piece, case-folded
        QString withoutStar; ///< the piece less its trailing ".*", when it has one
        QString base;        ///< before the last '.', for the three-letter extension rule
        QString extension;   ///< after the last '.'
        bool hasDotStar = false;
        bool shortExtension = false;
    };
    QList<Glob> globs_;
    bool matchesAll_ = false;
};

/// A file list box: the regular files (symbolic links followed) of a folder that match a pattern,
/// in the listing's alphabetical order. The program keeps it hidden; shown, it lists the names as
/// the user sees them. Until its path is set it lists the program's working folder (no folder when
/// that lies in no drive), found and read only when it is first asked for: a start that never asks
/// reads nothing there, which on a share would cost the GUI thread its round trips.
class FileListBox final : public Control {
public:
    FileListBox(const QString& name, QWidget* parent);

    const QString& pattern() const { return pattern_; }
    /// Sets the pattern and reads the folder again (a folder that can no longer be read keeps
    /// the files of its last reading, now matched against the new pattern).
    void setPattern(const QString& patterns);

    /// The folder in Windows form: "C:\Foto", a drive root "C:\"; empty when none.
    const QString& path() const;
    /// Reads the folder of a Windows-form path. A path that cannot be listed throws its error
    /// (76 path not found, 70 permission denied, ...) and leaves the old path and entries.
    void setPath(const QString& windowsPath);

    /// Lists no folder at all: no path, no entries (a folder that could not be read is not
    /// shown as the one before it).
    void clear();

    const QString& fileName() const { return fileName_; }
    /// A folder's path (absolute, or a subfolder of the path) sets the path and reads it again,
    /// also when it is the path already; a text with wildcards sets the pattern, after the path
    /// when it names a folder before them; anything else selects that file name (a path's folder
    /// part setting the path first). Throws as setPath.
    void setFileName(const QString& text);

    /// How the box reads a folder's files; listFolder unless set. A long procedure that sets the
    /// path of a big folder may read it off the GUI thread while events run (the sheet's fill
    /// does), and puts the plain reading back after. A lister that gives nothing has given the
    /// reading up (a newer procedure took the box meanwhile): the box is left as it is.
    using Lister = std::function<std::optional<QList<FolderEntry>>(const QString& windowsFolder)>;
    void setLister(Lister lister) { lister_ = std::move(lister); }
    /// How the box tells whether a path is a folder (setFileName); a status call unless set.
    /// Set and put back with the lister, for the same reason.
    using FolderTest = std::function<bool(const QString& windowsPath)>;
    void setFolderTest(FolderTest test) { folderTest_ = std::move(test); }

    std::int32_t listCount() const;
    /// Whether the box still lists the working folder without having read it: nothing has asked
    /// for its files, nor set its path.
    bool workingFolderUnread() const { return workingFolderUnread_; }
    /// The bare name of entry i (0-based). Past the end the empty text, as the toolkit gives;
    /// a negative index throws 381 (invalid property array index).
    QString list(std::int32_t i) const;

private:
    class Widget;
    void reread();
    std::optional<QList<FolderEntry>> read(const QString& windowsFolder) const;
    void applyPattern();
    void refreshWidget();
    /// Finds the working folder in the drives, when the path was never set.
    void locateWorkingFolder() const;
    /// Finds and reads the working folder when it is still to be read.
    void readWorkingFolder() const;

    QString pattern_ = QStringLiteral("*.*");
    FileNamePattern compiled_;
    mutable QString path_;
    QString fileName_;
    mutable QList<FolderEntry> files_; ///< every regular file of the folder at its last reading
    mutable QList<QString> listed_;    ///< the names of those that match the pattern
    /// The working folder, listed until the path is set, has not been found or read yet.
    mutable bool workingFolderUnlocated_ = true;
    mutable bool workingFolderUnread_ = true;
    Lister lister_;
    FolderTest folderTest_;
};

} // namespace platform
