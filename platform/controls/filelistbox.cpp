#include "platform/controls/filelistbox.h"

#include "platform/core/error.h"
#include "platform/files/hostcalls.h"
#include "platform/files/paths.h"

#include <QListWidget>
#include <QStringList>

#include <optional>

namespace platform {

namespace {

// The classic wildcard walk: on a mismatch after a '*', the star takes one more character. Both
// texts are case-folded already.
bool globMatches(QStringView pattern, QStringView name) {
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool hasWildcards(QStringView text) {
    return text.contains(u'*') || text.contains(u'?');
}

} // namespace

namespace {

// The path as the property gives it back: the drive letter in upper case, the components joined
// by single backslashes, a drive root ending in one.
QString normalisedPath(const QString& windowsPath) {
    QString rest = windowsPath.mid(2);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return windowsPath.left(1).toUpper() + QStringLiteral(":\\") + parts.join(QLatin1Char('\\'));
}

} // namespace

FileNamePattern::FileNamePattern(const QString& patterns) {
    for (const QString& raw : patterns.split(QLatin1Char(';'))) {
        const QString piece = raw.trimmed().toCaseFolded();
        if (piece.isEmpty())
            continue;
        if (piece == QLatin1String("*") || piece == QLatin1String("*.*")) {
            matchesAll_ = true;
            continue;
        }
        Glob g;
        g.text = piece;
        g.hasDotStar = piece.endsWith(QLatin1String(".*"));
        if (g.hasDotStar)
            g.withoutStar = piece.chopped(2);
        const qsizetype dot = piece.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            g.base = piece.left(dot);
            g.extension = piece.mid(dot + 1);
            g.shortExtension = g.extension.size() == 3;
        }
        // "*.jpg", the common case, is a comparison of the name's extension.
        if (g.base == QLatin1String("*") && !hasWildcards(g.extension))
            g.kind = Glob::Kind::Suffix;
        globs_ << g;
    }
    if (globs_.isEmpty())
        matchesAll_ = true;
}

bool FileNamePattern::matches(const QString& name) const {
    if (matchesAll_)
        return true;
    const QString folded = name.toCaseFolded();
    const QStringView view(folded);
    const qsizetype dot = folded.lastIndexOf(QLatin1Char('.'));
    const QStringView nameBase = dot >= 0 ? view.left(dot) : view;
    const QStringView nameExtension = dot >= 0 ? view.mid(dot + 1) : QStringView();
    // The three-letter forms the platform's short names give a longer extension: its first three
    // characters, and "jpg" for "jpeg", the one long extension of pictures that is not shortened
    // to its own beginning.
    const bool longExtension = dot >= 0 && nameExtension.size() > 3;
    const QStringView shortForm = longExtension ? nameExtension.left(3) : QStringView();
    const bool isJpeg = longExtension && nameExtension == QLatin1String("jpeg");
    const QStringView jpg(u"jpg");

    for (const Glob& g : globs_) {
        if (g.kind == Glob::Kind::Suffix) {
            if (dot >= 0 && nameExtension == g.extension)
                return true;
            if (g.shortExtension && longExtension &&
                (shortForm == g.extension || (isJpeg && g.extension == jpg)))
                return true;
            continue;
        }
        if (globMatches(g.text, view) || (g.hasDotStar && globMatches(g.withoutStar, view)))
            return true;
        if (g.shortExtension && longExtension && globMatches(g.base, nameBase) &&
            (globMatches(g.extension, shortForm) || (isJpeg && globMatches(g.extension, jpg))))
            return true;
    }
    return false;
}

// Shown, the box lists the names as the user sees them. Hidden (the program's case) it is not
// filled at all: a thumbnail folder can hold tens of thousands of files.
class FileListBox::Widget final : public QListWidget, public ControlLink {
public:
    using QListWidget::QListWidget;
    bool stale = true;

protected:
    void showEvent(QShowEvent* e) override {
        QListWidget::showEvent(e);
        if (stale && control)
            static_cast<FileListBox*>(control)->refreshWidget();
    }
};

FileListBox::FileListBox(const QString& name, QWidget* parent)
    : Control(name, new Widget(parent)) {
    applyPattern();
}

void FileListBox::locateWorkingFolder() const {
    if (!workingFolderUnlocated_)
        return;
    workingFolderUnlocated_ = false;
    if (const std::optional<QString> windows =
            DriveTable::instance().fromHost(hostcalls::currentFolder()))
        path_ = *windows;
    else
        workingFolderUnread_ = false;
}

void FileListBox::readWorkingFolder() const {
    locateWorkingFolder();
    if (!workingFolderUnread_)
        return;
    workingFolderUnread_ = false;
    try {
        if (std::optional<QList<FolderEntry>> files = read(path_))
            files_ = std::move(*files);
    } catch (const Error&) {
        // A working folder that cannot be read lists nothing.
    }
    const_cast<FileListBox*>(this)->applyPattern();
}

const QString& FileListBox::path() const {
    locateWorkingFolder();
    return path_;
}

void FileListBox::setPattern(const QString& patterns) {
    pattern_ = patterns;
    compiled_ = FileNamePattern(patterns);
    reread();
    applyPattern();
}

void FileListBox::setPath(const QString& windowsPath) {
    // Both steps may throw; nothing changes until both have succeeded, nor when the reading was
    // given up.
    std::optional<QList<FolderEntry>> files = read(windowsPath);
    if (!files)
        return;
    workingFolderUnlocated_ = workingFolderUnread_ = false;
    path_ = normalisedPath(windowsPath);
    files_ = std::move(*files);
    applyPattern();
}

void FileListBox::clear() {
    workingFolderUnlocated_ = workingFolderUnread_ = false;
    path_.clear();
    fileName_.clear();
    files_.clear();
    applyPattern();
}

void FileListBox::setFileName(const QString& text) {
    if (text.isEmpty()) {
        fileName_.clear();
        return;
    }
    // A text without a drive is taken inside the working folder while the path was never set.
    if (text.size() < 2 || text.at(1) != QLatin1Char(':'))
        locateWorkingFolder();
    // The folder part ends at the last separator, or at the drive's colon ("C:*.jpg").
    qsizetype cut =
        std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
    if (cut < 0 && text.size() >= 2 && text.at(1) == QLatin1Char(':'))
        cut = 1;
    const QString folder = text.left(cut + 1);
    const QString last = text.mid(cut + 1);
    // A folder part without a drive is taken inside the path, or at its drive's root when it
    // begins with a separator.
    const auto resolve = [this](const QString& t) {
        if ((t.size() >= 2 && t.at(1) == QLatin1Char(':')) || path_.isEmpty())
            return t;
        if (t.startsWith(QLatin1Char('\\')) || t.startsWith(QLatin1Char('/')))
            return path_.left(2) + t;
        return path_ + QLatin1Char('\\') + t;
    };

    // A folder comes first: host names may hold '*' and '?', and the program re-reads an
    // unchanged folder with setFileName(path()).
    // A text that is not a path of any drive is a plain name, or a folder part refused below.
    const QString full = resolve(text);
    if (folderTest_ ? folderTest_(full) : isFolderAt(full)) {
        setPath(full);
        return;
    }
    if (hasWildcards(last)) {
        if (!folder.isEmpty()) {
            const QString folderPath = resolve(folder);
            std::optional<QList<FolderEntry>> files = read(folderPath);
            if (!files)
                return;
            workingFolderUnlocated_ = workingFolderUnread_ = false;
            files_ = std::move(*files);
            path_ = normalisedPath(folderPath);
        } else {
            reread();
        }
        pattern_ = last;
        compiled_ = FileNamePattern(last);
        applyPattern();
        return;
    }
    if (last == QLatin1String(".") || last == QLatin1String(".."))
        throw Error(err::PathNotFound);
    if (!folder.isEmpty())
        setPath(resolve(folder));
    fileName_ = last;
}

std::int32_t FileListBox::listCount() const {
    readWorkingFolder();
    return static_cast<std::int32_t>(listed_.size());
}

QString FileListBox::list(std::int32_t i) const {
    if (i < 0)
        throw Error(err::InvalidPropertyArrayIndex);
    readWorkingFolder();
    if (i >= listed_.size())
        return QString();
    return listed_.at(i);
}

std::optional<QList<FolderEntry>> FileListBox::read(const QString& windowsFolder) const {
    if (lister_)
        return lister_(windowsFolder);
    return listFolderAt(windowsFolder, FolderFilter::Files);
}

void FileListBox::reread() {
    // A working folder not read yet is read, once, when its files are asked for.
    if (workingFolderUnread_ || path_.isEmpty())
        return;
    try {
        if (std::optional<QList<FolderEntry>> files = read(path_))
            files_ = std::move(*files);
    } catch (const Error&) {
        // The folder went away or may no longer be read: its last reading stays.
    }
}

void FileListBox::applyPattern() {
    listed_.clear();
    listed_.reserve(files_.size());
    for (const FolderEntry& f : std::as_const(files_))
        if (compiled_.matches(f.name))
            listed_.append(f.name);
    refreshWidget();
}

void FileListBox::refreshWidget() {
    auto* w = static_cast<Widget*>(widget());
    if (!w)
        return;
    if (!w->isVisible()) {
        w->stale = true;
        return;
    }
    if (workingFolderUnread_) {
        // Its reading matches the pattern, which fills the box.
        readWorkingFolder();
        return;
    }
    QStringList shown;
    shown.reserve(listed_.size());
    for (const QString& n : std::as_const(listed_))
        shown << displayName(n);
    w->clear();
    w->addItems(shown);
    w->stale = false;
}

} // namespace platform
