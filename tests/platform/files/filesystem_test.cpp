
#include "platform/core/error.h"
#include "platform/files/filesystem.h"
#include "platform/files/folderlisting.h"
#include "support/tempfolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::Error;
using platform::FileSystem;
using platform::Folder;
using testing_support::DriveTableOverride;
using testing_support::TempFolder;

// Drives A, C labelled SISTEMA, D without label, and E whose folder does not exist (not ready).
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.mkdir(QStringLiteral("a"));
        tmp.mkdir(QStringLiteral("c/Foto/mare"));
        tmp.mkdir(QStringLiteral("c/Foto/monti"));
        tmp.mkdir(QStringLiteral("d"));
        tmp.write(QStringLiteral("c/Foto/mare.jpg"), "not a picture");
        const QString t = tmp.path();
        drives = std::make_unique<DriveTableOverride>(QStringLiteral("A=%1/a;C=%1/c|SISTEMA;D=%1/d;"
                                                                     "E=%1/missing")
                                                          .arg(t));
    }

    QByteArray host(const char* relative) const { return tmp.hostPath() + '/' + relative; }

    // The error number that GetFolder throws for a path, 0 when it gives a folder.
    static int getFolderError(const QString& path) {
        try {
            FileSystem().GetFolder(path);
            return 0;
        } catch (const Error& e) {
            return e.number();
        }
    }

    TempFolder tmp;
    std::unique_ptr<DriveTableOverride> drives;
};

TEST_F(FileSystemTest, DrivesInTableOrderWithLettersAndVolumeNames) {
    struct Row {
        QString letter;
        QString volume; // "!" : not ready
    };
    const QList<Row> expected = {{QStringLiteral("A"), QString()},
                                 {QStringLiteral("C"), QStringLiteral("SISTEMA")},
                                 {QStringLiteral("D"), QString()},
                                 {QStringLiteral("E"), QStringLiteral("!")}};
    // Two walks in a row give the same drives in the same order.
    for (int walk = 0; walk < 2; ++walk) {
        const QList<platform::DriveInfo> list = FileSystem().Drives();
        ASSERT_EQ(list.size(), expected.size());
        for (int i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].DriveLetter(), expected[i].letter);
            if (expected[i].volume == QStringLiteral("!")) {
                EXPECT_FALSE(list[i].IsReady());
                try {
                    (void)list[i].VolumeName();
                    ADD_FAILURE() << "the volume name of a drive that is not ready was read";
                } catch (const Error& e) {
                    EXPECT_EQ(e.number(), platform::err::DiskNotReady);
                }
            } else {
                EXPECT_TRUE(list[i].IsReady());
                EXPECT_EQ(list[i].VolumeName(), expected[i].volume);
            }
        }
    }
}

TEST_F(FileSystemTest, GetFolderGivesPathAndName) {
    struct Row {
        const char* asked;
        const char* path;
        const char* name;
        const char* host;
    };
    const Row rows[] = {
        {"C:\\", "C:\\", "", "c"},
        {"c:\\", "C:\\", "", "c"},
        {"C:", "C:\\", "", "c"},
        {"C:\\Foto", "C:\\Foto", "Foto", "c/Foto"},
        {"C:\\Foto\\", "C:\\Foto", "Foto", "c/Foto"},
        {"C:/Foto//mare", "C:\\Foto\\mare", "mare", "c/Foto/mare"},
        {"D:\\", "D:\\", "", "d"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.asked);
        const Folder f = FileSystem().GetFolder(QString::fromUtf8(r.asked));
        EXPECT_EQ(f.Path(), QString::fromUtf8(r.path));
        EXPECT_EQ(f.Name(), QString::fromUtf8(r.name));
        EXPECT_EQ(f.hostPath(), host(r.host));
    }
}

TEST_F(FileSystemTest, NotFoundIs76AndOtherFailuresHaveOtherNumbers) {
    ASSERT_EQ(::symlink("loop", host("c/loop").constData()), 0);
    struct Row {
        const char* path;
        int number;
    };
    const Row rows[] = {
        {"C:\\Foto", 0},
        {"C:\\Nessuna", 76},          // no such folder
        {"C:\\Foto\\nessuna\\x", 76}, // below a missing one
        {"C:\\Foto\\mare.jpg", 76},   // a file, not a folder
        {"C:\\Foto\\mare.jpg\\x", 76},
        {"C:\\Foto\\..\\Foto", 76}, // '..' is never followed
        {"C:\\..", 76},
        {"C:\\.\\Foto", 76},
        {"C:Foto", 76}, // not absolute
        {"Computer", 76},
        {"Q:\\", 76},     // no such drive
        {"C:\\loop", 76}, // a link that loops
        {"E:\\", platform::err::DiskNotReady},
        {"E:\\Foto", platform::err::DiskNotReady},
        {"", platform::err::InvalidProcedureCall}, // what "Computer" passes: no box
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(getFolderError(QString::fromUtf8(r.path)), r.number);
    }
}

TEST_F(FileSystemTest, SubFoldersInListingOrderWithTheirPaths) {
    for (const char* name : {"b", "A", "C/x", ".nascosta"})
        tmp.mkdir(QStringLiteral("d/") + QString::fromUtf8(name));
    tmp.write(QStringLiteral("d/a.jpg"), "");
    // A name that is not UTF-8 and one holding a backslash are listed and open.
    for (const char* name : {"\xE9t\xE9", "x\\y"})
        ASSERT_EQ(::mkdir((host("d/") + name).constData(), 0755), 0);

    const Folder root = FileSystem().GetFolder(QStringLiteral("D:\\"));
    const QList<Folder> subs = root.SubFolders();
    const QList<platform::FolderEntry> listed =
        platform::listFolder(host("d"), platform::FolderFilter::Folders);
    ASSERT_EQ(subs.size(), 5);
    ASSERT_EQ(subs.size(), listed.size());
    for (int i = 0; i < subs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(subs[i].Name(), listed[i].name);
        EXPECT_EQ(subs[i].Path(), QStringLiteral("D:\\") + listed[i].name);
        EXPECT_EQ(subs[i].hostPath(), host("d/") + listed[i].hostName);
        // The path found by the walk names the same folder again.
        EXPECT_EQ(FileSystem().GetFolder(subs[i].Path()).hostPath(), subs[i].hostPath());
    }
    EXPECT_EQ(subs[0].Name(), QStringLiteral("A"));
    EXPECT_EQ(subs[1].Name(), QStringLiteral("b"));
    EXPECT_EQ(subs[2].Name(), QStringLiteral("C"));

    // Below the first level the parent's path and a "\" lead.
    const QList<Folder> deeper = subs[2].SubFolders();
    ASSERT_EQ(deeper.size(), 1);
    EXPECT_EQ(deeper[0].Path(), QStringLiteral("D:\\C\\x"));
    EXPECT_EQ(deeper[0].Name(), QStringLiteral("x"));
    EXPECT_TRUE(deeper[0].SubFolders().isEmpty());
}

TEST_F(FileSystemTest, SubFoldersOfAFolderGoneSinceThrows76) {
    const Folder f = FileSystem().GetFolder(QStringLiteral("C:\\Foto\\monti"));
    ASSERT_TRUE(QDir(QString::fromUtf8(f.hostPath())).removeRecursively());
    try {
        (void)f.SubFolders();
        ADD_FAILURE() << "a removed folder was listed";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), platform::err::PathNotFound);
    }
}

// Checks of permissions as an ordinary user: root is checked as the user nobody (its file-system
// identity alone, for this thread), since root may read every folder.
class OrdinaryUser {
public:
    OrdinaryUser()
        : wasRoot_(::geteuid() == 0) {
        if (wasRoot_)
            ::setfsuid(65534);
    }
    ~OrdinaryUser() {
        if (wasRoot_)
            ::setfsuid(0);
    }
    bool active() const { return !wasRoot_ || ::setfsuid(static_cast<uid_t>(-1)) == 65534; }

private:
    bool wasRoot_;
};

TEST_F(FileSystemTest, FoldersThatMayNotBeReadGive70) {
    tmp.mkdir(QStringLiteral("c/chiusa/dentro"));
    // The fixture is open to everyone but the one folder.
    for (const char* f : {"", "/c", "/c/chiusa/dentro"})
        ASSERT_EQ(::chmod((tmp.hostPath() + f).constData(), 0755), 0);
    ASSERT_EQ(::chmod(host("c/chiusa").constData(), 0), 0);
    {
        const OrdinaryUser user;
        ASSERT_TRUE(user.active());
        EXPECT_EQ(getFolderError(QStringLiteral("C:\\chiusa\\dentro")),
                  platform::err::PermissionDenied);
        // The folder itself is found; listing it is what fails.
        const Folder f = FileSystem().GetFolder(QStringLiteral("C:\\chiusa"));
        try {
            (void)f.SubFolders();
            ADD_FAILURE() << "a folder that may not be read was listed";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), platform::err::PermissionDenied);
        }
    }
    ::chmod(host("c/chiusa").constData(), 0755);
}

} // namespace
