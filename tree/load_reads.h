#pragma once

#include "platform/core/error.h"
#include "platform/core/outcome.h"
#include "platform/files/filesystem.h"
#include "platform/shell/shellicons.h"

#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

// What a load of the folder tree asks the file system, read ahead on worker threads with many
// reads in flight, so that the GUI thread only adds the nodes: on a network share every call
// costs milliseconds, and asked one after the other they kept the tree filling for seconds.
namespace vistolo {

/// The outcome of one question to the file-system service: its answer, or what it threw.
template <typename T> using ReadOutcome = platform::Outcome<T>;

/// Everything CaricaSottocartelle asks of one folder and the two levels below it.
struct FolderLoadReads {
    /// GetFolder of the folder.
    ReadOutcome<platform::Folder> folder;
    /// Its SubFolders, when the folder was found.
    ReadOutcome<QList<platform::Folder>> subfolders;
    /// The SubFolders of each subfolder by its path; a recycle bin's are not read.
    QHash<QString, ReadOutcome<QList<platform::Folder>>> inner;
    /// What the shell needs for the icons of the folder and of every folder of both levels.
    QHash<QString, platform::ShellPathFacts> icons;
};

/// Reads a load of path. Lets events run while it waits when letEventsRun (a load for a click
/// or an expansion), else blocks (the start, which runs whole). Never throws: every failure is
/// kept for the step that asks.
FolderLoadReads readFolderLoad(const QString& path, bool letEventsRun);

/// Whether a folder's subfolders are loaded below it: a recycle bin's are not.
bool loadsInner(const QString& name);

/// Asks every drive but A whether it is ready, all of them together; each keeps its answer. A
/// floppy drive is never read: it would spin up, or keep the start waiting without a disk.
void readDrivesAhead(QList<platform::DriveInfo>& drives, bool letEventsRun);

/// Reads the bytes of an icon file on a worker thread (platform::readIconFile), letting events
/// run meanwhile when letEventsRun, for ExtractIconA to take them (platform::IconFileReadAhead).
std::optional<QByteArray> readIconFileAhead(const QString& path, bool letEventsRun);

} // namespace vistolo
