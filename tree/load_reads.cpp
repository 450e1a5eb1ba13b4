#include "tree/load_reads.h"

#include "platform/core/readbatch.h"
#include "platform/shell/xdgfolders.h"

#include <QMutex>

#include <memory>
#include <mutex>

namespace vistolo {

namespace {

// The reads of one load and what they found; the results are written under the mutex.
class LoadReading {
public:
    explicit LoadReading(QString path)
        : path_(std::move(path)) {}

    // Good for one call, as the results are moved out. The move needs no lock because it comes
    // after the wait.
    FolderLoadReads run(bool letEventsRun) {
        batch_.add([this] { readIcon(path_); });
        batch_.add([this] { readTop(); });
        batch_.wait(letEventsRun);
        return std::move(reads_);
    }

private:
    // The user's folders are read once for the whole load, by the first read that needs them.
    const platform::UserFolders& userFolders() {
        // Reads arriving together wait here for the first. If that one throws, the flag stays
        // unset and the next caller tries again.
        std::call_once(userFoldersRead_, [this] { userFolders_ = platform::UserFolders::read(); });
        return userFolders_;
    }

    void readIcon(const QString& path) {
        // The slow read is done before the lock is taken, so that reads hold each other up only
        // for the insert.
        platform::ShellPathFacts facts = platform::readShellPathFacts(
            path, [this]() -> const platform::UserFolders& { return userFolders(); });
        QMutexLocker lock(&mutex_);
        reads_.icons.insert(path, std::move(facts));
    }

    void readTop() {
        ReadOutcome<platform::Folder> folder =
            platform::outcomeOf([&] { return platform::FileSystem().GetFolder(path_); });
        // A folder that was not found is not listed: the failure stays the lookup's.
        ReadOutcome<QList<platform::Folder>> subfolders =
            platform::outcomeOf([&] { return folder.get().SubFolders(); });
        const QList<platform::Folder> found = subfolders.valueOr({});
        {
            QMutexLocker lock(&mutex_);
            reads_.folder = std::move(folder);
            reads_.subfolders = std::move(subfolders);
        }
        for (const platform::Folder& s : found) {
            batch_.add([this, s] { readIcon(s.Path()); });
            if (loadsInner(s.Name()))
                batch_.add([this, s] { readInner(s); });
        }
    }

    void readInner(const platform::Folder& s) {
        ReadOutcome<QList<platform::Folder>> inner =
            platform::outcomeOf([&] { return s.SubFolders(); });
        const QList<platform::Folder> found = inner.valueOr({});
        {
            QMutexLocker lock(&mutex_);
            reads_.inner.insert(s.Path(), std::move(inner));
        }
        for (const platform::Folder& t : found)
            batch_.add([this, path = t.Path()] { readIcon(path); });
    }

    const QString path_;
    QMutex mutex_;
    FolderLoadReads reads_;
    std::once_flag userFoldersRead_;
    platform::UserFolders userFolders_;
    // Last: it goes first, waiting for the reads that use the members above.
    platform::ReadBatch batch_{platform::Priority::InSight};
};

} // namespace

// The comparison ignores case: Recycled gets its icon read but its subfolders are not listed.
bool loadsInner(const QString& name) {
    return name.toUpper() != QStringLiteral("RECYCLED");
}

FolderLoadReads readFolderLoad(const QString& path, bool letEventsRun) {
    LoadReading reading(path);
    return reading.run(letEventsRun);
}

void readDrivesAhead(QList<platform::DriveInfo>& drives, bool letEventsRun) {
    platform::DriveInfo* each = drives.data();
    platform::ReadBatch batch(platform::Priority::InSight);
    for (qsizetype i = 0; i < drives.size(); ++i)
        if (drives.at(i).DriveLetter().toUpper() != QLatin1String("A"))
            batch.add([each, i] { each[i].readAhead(); });
    batch.wait(letEventsRun);
}

std::optional<QByteArray> readIconFileAhead(const QString& path, bool letEventsRun) {
    // Held by the read too: a program that ends while the read is stuck does not wait for it.
    const auto bytes = std::make_shared<std::optional<QByteArray>>();
    platform::ReadBatch batch(platform::Priority::InSight);
    batch.add([bytes, path] { *bytes = platform::readIconFile(path); });
    batch.wait(letEventsRun);
    return *bytes;
}

} // namespace vistolo
