#pragma once

#include "platform/files/paths.h"
#include "platform/pictures/devicecontext.h"
#include "platform/shell/xdgfolders.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The shell's icons on Linux: the system image list of small icons (one stable index per distinct
// icon, taken from the desktop's icon theme by freedesktop names, with pictures of our own when
// the theme has none), the query of a path's index, and the icons of an icon file.
//
// GUI thread only: the theme's icons are loaded through QIcon, which needs the GUI thread. The
// results are QImages, so what is drawn from them may go anywhere.
namespace platform {

/// The single-byte form of the shell's file information record, 352 bytes: three 4-byte fields,
/// then 260 and 80 bytes of text. Texts are the host's bytes (UTF-8 for valid names), cut at a
/// character boundary and ended by a 0.
struct SHFILEINFOA {
    std::uint32_t hIcon = 0;
    std::int32_t iIcon = 0;
    std::uint32_t dwAttributes = 0;
    char szDisplayName[260] = {};
    char szTypeName[80] = {};
};
static_assert(sizeof(SHFILEINFOA) == 352, "the record's single-byte form is 352 bytes");

// The query's flags. Without SHGFI_SYSICONINDEX the query writes no index and returns no list.
constexpr std::uint32_t SHGFI_SMALLICON = 0x1;
constexpr std::uint32_t SHGFI_SHELLICONSIZE = 0x4;
constexpr std::uint32_t SHGFI_DISPLAYNAME = 0x200;
constexpr std::uint32_t SHGFI_TYPENAME = 0x400;
constexpr std::uint32_t SHGFI_EXETYPE = 0x2000;
constexpr std::uint32_t SHGFI_SYSICONINDEX = 0x4000;

// Drawing styles. The system list has no background colour of its own, so every style blends
// the icon over what is there: transparent pixels keep the background.
constexpr unsigned ILD_NORMAL = 0;
constexpr unsigned ILD_TRANSPARENT = 1;

/// What the shell reads of a path to give its icon: a plain value, read on any thread.
struct ShellPathFacts {
    /// The index of the path's kind (a drive's kind, a file, a user folder, the plain folder); 0
    /// for a path that cannot be resolved.
    int index = 0;
    /// The icon name that a folder's .directory gives it, in place of the index; empty for none.
    QString ownIcon;
    /// Whether ownIcon names an icon file by its path and that file was read with the facts,
    /// and what it holds (nothing when it could not be read).
    bool ownIconFileRead = false;
    std::optional<QByteArray> ownIconFile;
};

/// The system image list of small (16 x 16) icons. Indices are stable for the life of the
/// process: the fixed ones below, then one per further icon name, in the order met.
class ShellImageList {
public:
    // The fixed indices. 0 stands for a path that cannot be resolved and draws nothing.
    enum Fixed : int {
        None = 0,
        Document = 1,    ///< a file
        Application = 2, ///< an executable file
        Folder = 3,      ///< the plain closed folder
        FolderOpen = 4,
        DriveFixed = 5,
        DriveRemovable = 6,
        DriveOptical = 7,
        DriveNetwork = 8,
        Home = 9,
        Desktop = 10,
        Documents = 11,
        Downloads = 12,
        Music = 13,
        Pictures = 14,
        Videos = 15,
        Templates = 16,
        Public = 17,
        FirstOther = 18 ///< the first index given to a further icon name (a .directory Icon=)
    };

    static ShellImageList& instance();

    /// The system icon index of a Windows-form path: a drive root by its drive's kind (a drive
    /// that is not ready included), the home folder and the user's XDG folders their own, a
    /// folder whose .directory names an Icon= the index of that name, any other folder 3, a
    /// file 1 (2 when executable); 0 when the path cannot be resolved. Never throws.
    int indexOf(const QString& windowsPath);
    /// The index of what was read of a path: the kind's, or the index of the folder's own icon
    /// name (a new name gets the next free index).
    int indexOf(const ShellPathFacts& facts);
    /// Answers the queries of the paths in facts from them, read ahead off the GUI thread, instead
    /// of asking the file system; nullptr: none. The table must outlive its use.
    void setReadAhead(const QHash<QString, ShellPathFacts>* facts);
    const QHash<QString, ShellPathFacts>* readAhead() const { return readAhead_; }
    /// The index of a drive of the kind.
    static int driveIndex(Drive::Kind kind);
    /// The index of a host folder that is one of the user's own folders; 0 for any other.
    static int userFolderIndex(const UserFolders& folders, const QByteArray& hostFolder);
    /// The index of an icon name (a freedesktop name or an absolute icon file path), the fixed
    /// ones included ("folder" is 3); a new name gets the next free index.
    int indexOfName(const QString& iconName);

    /// The number of indices given so far (fixed ones included).
    int count() const { return static_cast<int>(names_.size()); }
    /// The icon name of an index, empty for 0 or an index not given.
    QString iconName(int index) const;
    /// The 16 x 16 picture of an index (premultiplied ARGB), null for 0 or an index not given.
    /// Made on first use from the theme, else drawn by us, at the application's device pixel
    /// ratio: 32 x 32 pixels that draw as 16 x 16 on a screen of ratio 2. GUI thread only.
    QImage image(int index);

private:
    ShellImageList();
    ShellImageList(const ShellImageList&) = delete;
    ShellImageList& operator=(const ShellImageList&) = delete;

    const UserFolders& userFolders();
    /// Keeps the picture of an index, the drawn one when img is null, and gives it back.
    QImage keepImage(int index, QImage img);

    QList<QString> names_;
    QHash<QString, int> byName_;
    QHash<int, QImage> images_;

    // The home folder and the XDG user folders, read again when HOME, XDG_CONFIG_HOME or the
    // user-dirs.dirs file change.
    std::optional<UserFolders> userFolders_;
    const QHash<QString, ShellPathFacts>* readAhead_ = nullptr;
};

/// Reads what the shell needs of a Windows-form path to give its icon; the user's folders are
/// asked for only when the path is a folder without an icon of its own. Any thread, given user
/// folders that may be read there. Never throws.
ShellPathFacts readShellPathFacts(const QString& windowsPath,
                                  const std::function<const UserFolders&()>& userFolders);

/// While it lives, the shell answers the queries of the paths it holds from what was read of
/// them ahead (readShellPathFacts on worker threads), so that a load asks the file system
/// nothing on the GUI thread. GUI thread only; an inner one stands in for an outer one until it
/// goes.
class ShellReadAhead {
public:
    explicit ShellReadAhead(const QHash<QString, ShellPathFacts>& facts)
        : outer_(ShellImageList::instance().readAhead()) {
        ShellImageList::instance().setReadAhead(&facts);
    }
    ~ShellReadAhead() { ShellImageList::instance().setReadAhead(outer_); }
    ShellReadAhead(const ShellReadAhead&) = delete;
    ShellReadAhead& operator=(const ShellReadAhead&) = delete;

private:
    const QHash<QString, ShellPathFacts>* outer_;
};

/// The image list handle: the service itself, or null when a query did not resolve its path.
using HIMAGELIST = ShellImageList*;

/// The shell's query of a path: with SHGFI_SYSICONINDEX, writes the path's system icon index into
/// info->iIcon (0 when the path cannot be resolved) and returns the system image list, or null
/// when the path could not be resolved; with SHGFI_DISPLAYNAME and SHGFI_TYPENAME, writes those
/// texts. Fields not asked for keep their values; info smaller than 352 bytes is not written.
/// The file attributes are not looked at (the path is always looked up).
HIMAGELIST SHGetFileInfoA(const QString& path, std::uint32_t fileAttributes, SHFILEINFOA* info,
                          std::uint32_t infoSize, std::uint32_t flags);

/// The system icon index of a path: ShellImageList::instance().indexOf(path).
int systemIconIndex(const QString& windowsPath);

/// Draws icon index of the list at x, y (pixels) into the image, blended over what is there.
/// Returns false, drawing nothing, for a null list or image, index 0 or an index not given.
bool ImageList_Draw(HIMAGELIST list, int index, DeviceContext dc, int x, int y, unsigned style);

/// An icon handle: the icon's picture at its own size, or null for no icon.
using HICON = std::shared_ptr<const QImage>;

/// Icon n (0-based) of an icon (.ico) file at a Windows-form path; null when the file does not
/// exist, cannot be read or holds no icon n. Never throws. A file read ahead (IconFileReadAhead)
/// is taken from that reading, not read again.
HICON ExtractIconA(const QString& windowsFilePath, int n);

/// The bytes of an icon file (up to ExtractIconA's limit), read on any thread: what the file
/// held, or nothing when it could not be read.
std::optional<QByteArray> readIconFile(const QString& windowsFilePath);

/// While it lives, ExtractIconA takes the file at windowsFilePath from bytes read before (off
/// the GUI thread, readIconFile), so that it asks the file system nothing. GUI thread only;
/// scopes nest.
class IconFileReadAhead {
public:
    IconFileReadAhead(QString windowsFilePath, std::optional<QByteArray> bytes);
    ~IconFileReadAhead();
    IconFileReadAhead(const IconFileReadAhead&) = delete;
    IconFileReadAhead& operator=(const IconFileReadAhead&) = delete;

    const QString& path() const { return path_; }
    const std::optional<QByteArray>& bytes() const { return bytes_; }

private:
    const QString path_;
    const std::optional<QByteArray> bytes_;
    const IconFileReadAhead* outer_;
};

/// Draws the icon at its own size at x, y, blended over what is there. A null icon draws nothing
/// and gives false.
bool DrawIcon(DeviceContext dc, int x, int y, const HICON& icon);

} // namespace platform
