#pragma once

#include "platform/files/folderlisting.h"
#include "sheet/thumbnaildecodes.h"

#include <QSize>
#include <QString>

#include <memory>

// The reading of a folder for the sheet, begun before its fill needs it: the listing off the GUI
// thread and, as soon as it is there, the decodes of the first files. On a share every call
// costs milliseconds; so the listing and the first decodes are in flight while the tree loads
// the folders of the click and while the fill removes the old thumbnails.
namespace vistolo {

class Foto;

class FolderPrefetch {
public:
    /// Starts reading the folder at a Windows-form path, for a list of the pattern and thumbnails
    /// of the size given, the first inSight of them in the viewport. A path outside every drive is
    /// no folder, and its listing fails as listing it would.
    FolderPrefetch(const QString& path, const QString& pattern, QSize displaySize, int inSight);
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    const QString& path() const { return path_; }
    /// Whether the reading is of the folder at this Windows-form path (the same host folder).
    bool reads(const QString& folder) const;
    /// The folder's files, waiting for them while letting events run; throws what the listing
    /// threw.
    QList<platform::FolderEntry> files();
    /// Whether the path names a folder, waiting as files() does.
    bool isFolder();
    /// The decodes begun for the files the list will hold, if it holds exactly these (the paths
    /// below the folder, in the list's order); else none. Hands them over.
    std::unique_ptr<ThumbnailDecodes> takeDecodes(const QStringList& windowsPaths);
    /// A newer fill has begun: the decodes begun are dropped (those not started leave the queue)
    /// and none begin any more.
    void cancelDecodes();

    struct Shared;

private:
    void wait();
    void startDecodes();

    QString path_;
    QSize displaySize_;
    int inSight_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<ThumbnailDecodes> decodes_;
    bool decodesBegun_ = false;
};

/// How many thumbnails the sheet's viewport shows from the sheet's top: a fill's decodes of those
/// go at the priority of what is in sight, the others' as prefetches.
int thumbnailsInSight(Foto& f);

/// Begins reading a folder for the fill that is about to show it (a click's, before the tree
/// loads the folders below it). The next fill takes it over when it shows that folder and drops
/// it otherwise. GUI thread only.
void prefetchFolder(const QString& path);
/// Drops the reading begun for a fill that will not come (its click was overtaken).
void dropFolderPrefetch();
/// The reading begun for path, handed over; a new one when none was begun for it.
std::unique_ptr<FolderPrefetch> takeFolderPrefetch(const QString& path);

} // namespace vistolo
