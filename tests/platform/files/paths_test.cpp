// The path world: the drive table, Windows-form paths and host paths, host names as bytes, the
// stand-in Windows directory.
#include "support/hostfiles.h"

#include "platform/core/error.h"
#include "platform/files/kernel.h"
#include "platform/files/paths.h"
#include "support/tempfolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using namespace platform;
using files_test::text;

namespace {

// Checks the way between Windows-form paths and host paths. Drive tables are built from a text or
// from a mount table; toHost and fromHost then translate through the drives' roots, and
// nameFromHost and nameToHost carry the bytes of single names. A path toHost cannot translate
// throws PathNotFound, while fromHost answers with an empty optional. Most translation cases share
// the constant fixtureTable, whereas the Windows directory tests put a table of their own in force
// with DriveTableOverride, which must stay in scope while they run.
struct DriveRow {
    char letter;
    const char* root;
    const char* volume;
};

struct DriveCase {
    const char* table;
    std::vector<DriveRow> drives;
};

// GoogleTest finds this by the argument's type, so it has to stand in the same namespace as
// DriveCase; a failing case then shows its table text.
void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << '"' << c.table << '"';
}

class DriveTableText : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveTableText, ParsesLettersRootsAndVolumesInOrder) {
    const DriveCase& c = GetParam();
    const QList<Drive> drives = DriveTable::fromTable(text(c.table)).drives();
    // Ends the test on a wrong count, before the loop could index past the end of the list.
    ASSERT_EQ(drives.size(), qsizetype(c.drives.size())) << c.table;
    for (size_t i = 0; i < c.drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, QLatin1Char(c.drives[i].letter)) << c.table << " #" << i;
        EXPECT_EQ(drives[i].root, QByteArray(c.drives[i].root)) << c.table << " #" << i;
        EXPECT_EQ(drives[i].volumeName, text(c.drives[i].volume)) << c.table << " #" << i;
        EXPECT_FALSE(drives[i].hidden);
    }
}

// A bar with nothing after it, as in "H=/h|", gives an empty volume name, just as no bar does. The
// literal with U+FF3C is split before "B" because a hex escape takes in every hex digit that
// follows, and B is one.
INSTANTIATE_TEST_SUITE_P(
    Tables, DriveTableText,
    ::testing::Values(
        DriveCase{
            "A=/tmp/floppy;C=/srv/photos|SISTEMA;D=/media/usb",
            {{'A', "/tmp/floppy", ""}, {'C', "/srv/photos", "SISTEMA"}, {'D', "/media/usb", ""}}},
        // The order given is kept; letters are upper-cased; trailing '/' dropped but for "/".
        DriveCase{"e=/x//;C=/|MY DISK", {{'E', "/x", ""}, {'C', "/", "MY DISK"}}},
        // Bad entries are left out: two letters, a digit, a relative root, no letter, no '=', a
        // letter given twice (the first wins), an empty root.
        DriveCase{"CC=/a;1=/b;D=relative;=/c;F;E=/e;E=/again;G=;;H=/h|",
                  {{'E', "/e", ""}, {'H', "/h", ""}}},
        DriveCase{";;", {}},
        // A backslash in a volume name would split a node's path in the drive's text.
        DriveCase{"C=/c|A\\B",
                  {{'C', "/c",
                    "A\xEF\xBC\xBC"
                    "B"}}}));

// A mount table as the host's /proc/self/mounts gives it, with the pseudo file systems of a
// container, a file bind-mounted over another, a mount point seen twice and blanks escaped. The
// devices' names are made up, so no host device or label answers for them.
class DefaultTable : public ::testing::Test {
protected:
    DriveTable table() const {
        // A file that really exists, so that its mount line further down names a mount point which
        // is a file and not a folder.
        const QByteArray hosts = temp.write(QStringLiteral("hosts"), "127.0.0.1 x\n").toUtf8();
        QByteArray mounts = "overlay / overlay rw,relatime 0 0\n"
                            "proc /proc proc rw 0 0\n"
                            "tmpfs /dev tmpfs rw 0 0\n"
                            "devpts /dev/pts devpts rw 0 0\n"
                            "sysfs /sys sysfs ro 0 0\n"
                            "cgroup2 /sys/fs/cgroup cgroup2 ro 0 0\n"
                            "shm /dev/shm tmpfs rw 0 0\n"
                            "/dev/vistolo-test-a /srv/photos ext4 rw 0 0\n";
        mounts += "/dev/vistolo-test-b " + hosts + " ext4 rw 0 0\n";
        // The mount table writes a blank as a backslash and the octal digits 040; the doubled
        // backslash here puts a single one in the text.
        mounts += "/dev/vistolo-test-c /media/usb\\040stick vfat rw 0 0\n"
                  "/dev/vistolo-test-a /srv/photos ext4 rw 0 0\n"
                  "/dev/vistolo-test-d /media/cdrom iso9660 ro 0 0\n"
                  "server:/export /mnt/share nfs4 rw 0 0\n"
                  "squash /snap/core squashfs ro 0 0\n"
                  "short line\n"
                  "\n";
        // Labels are keyed by device, not by mount point. The second device has no line in this
        // table, so its label must not turn up on any drive.
        const QHash<QByteArray, QString> labels = {{"/dev/vistolo-test-c", text("FOTO\\2024")},
                                                   {"/dev/vistolo-test-x", text("ROOT")}};
        return DriveTable::fromMounts(mounts, labels);
    }
    testing_support::TempFolder temp;
};

TEST_F(DefaultTable, DefaultTableHasTheRootAsCAndNoPseudoFileSystems) {
    const DriveTable t = table();
    const QList<Drive> drives = t.drives();
    ASSERT_FALSE(drives.isEmpty());
    // The root is a drive although its type is overlay, and the letters begin at C; find answers
    // with a null pointer for a letter that has no drive.
    EXPECT_EQ(drives[0].letter, QLatin1Char('C'));
    EXPECT_EQ(drives[0].root, QByteArray("/"));
    EXPECT_EQ(t.find(QLatin1Char('A')), nullptr);
    for (const Drive& d : drives) {
        for (const char* pseudo :
             {"/proc", "/sys", "/dev", "/dev/pts", "/dev/shm", "/sys/fs/cgroup", "/snap/core"})
            EXPECT_NE(d.root, QByteArray(pseudo));
        // Bind-mounted single files (a container's /etc/hosts) are no drives.
        EXPECT_NE(d.root, temp.hostPath() + "/hosts");
    }
    // The real file systems in mount order, each mount point once, a blank unescaped; a mount
    // point that does not exist here stays, as a drive that is not ready.
    struct Row {
        char letter;
        const char* root;
        const char* volume;
        Drive::Kind kind;
    };
    // Lines that are left out use up no letter: after D for /srv/photos the hosts file is skipped,
    // so the stick gets E; the repeated /srv/photos is skipped too, so the optical disc gets F and
    // the share G. The backslash in the stick's label comes out as U+FF3C, as it does in a table's
    // text.
    const Row rows[] = {
        {'C', "/", "", Drive::Kind::Fixed},
        {'D', "/srv/photos", "", Drive::Kind::Fixed},
        {'E', "/media/usb stick",
         "FOTO\xEF\xBC\xBC"
         "2024",
         Drive::Kind::Fixed},
        {'F', "/media/cdrom", "", Drive::Kind::Optical},
        {'G', "/mnt/share", "", Drive::Kind::Network},
    };
    ASSERT_EQ(drives.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(drives[i].letter, QLatin1Char(r.letter)) << r.root;
        EXPECT_EQ(drives[i].root, QByteArray(r.root));
        EXPECT_EQ(drives[i].volumeName, text(r.volume)) << r.root;
        EXPECT_EQ(drives[i].kind, r.kind) << r.root;
        EXPECT_FALSE(drives[i].hidden);
    }
}

TEST_F(DefaultTable, TheRootsLabelNamesDriveC) {
    // Here the root itself is mounted from the labelled device, so the label passes to C.
    const DriveTable t = DriveTable::fromMounts("/dev/vistolo-test-x / ext4 rw 0 0\n",
                                                {{"/dev/vistolo-test-x", text("ROOT")}});
    ASSERT_EQ(t.drives().size(), 1);
    EXPECT_EQ(t.drives()[0].volumeName, text("ROOT"));
}

TEST_F(DefaultTable, LettersEndAtZ) {
    QByteArray mounts;
    for (int i = 0; i < 30; ++i)
        mounts += "/dev/vistolo-test-" + QByteArray::number(i) + " /mnt/" + QByteArray::number(i) +
                  " ext4 rw 0 0\n";
    // No line mounts "/", yet it takes C. That leaves the 23 letters D to Z for /mnt/0 to /mnt/22,
    // and the seven mounts after those get none.
    const QList<Drive> drives = DriveTable::fromMounts(mounts, {}).drives();
    ASSERT_EQ(drives.size(), 24) << "C: to Z:";
    EXPECT_EQ(drives.last().letter, QLatin1Char('Z'));
    EXPECT_EQ(drives.last().root, QByteArray("/mnt/22"));
}

TEST_F(DefaultTable, AnEmptyOrUnreadableMountTableLeavesTheRoot) {
    const QList<Drive> drives = DriveTable::fromMounts(QByteArray(), {}).drives();
    ASSERT_EQ(drives.size(), 1);
    EXPECT_EQ(drives[0].root, QByteArray("/"));
}

// Built on the first call and shared from then on. Its roots need not exist, since translating
// works on the text alone; E lies inside C's root so that the choice between two matching roots
// can be tested.
const DriveTable& fixtureTable() {
    static const DriveTable table =
        DriveTable::fromTable(QStringLiteral("C=/srv/c;D=/media/usb|USB;E=/srv/c/nested"));
    return table;
}

struct ToHostCase {
    const char* windows;
    const char* host; // nullptr: fails with 76
};

void PrintTo(const ToHostCase& c, std::ostream* os) {
    *os << '"' << c.windows << '"';
}

class ToHost : public ::testing::TestWithParam<ToHostCase> {};

TEST_P(ToHost, TranslatesOrFailsWithPathNotFound) {
    const ToHostCase& c = GetParam();
    if (c.host) {
        EXPECT_EQ(fixtureTable().toHost(text(c.windows)), QByteArray(c.host)) << c.windows;
        return;
    }
    // The failure line is reached only when toHost returns; an Error goes straight to the handler,
    // which checks its number.
    try {
        const QByteArray host = fixtureTable().toHost(text(c.windows));
        ADD_FAILURE() << c.windows << " gave " << host.constData();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PathNotFound) << c.windows;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ToHost,
    ::testing::Values(ToHostCase{R"(C:\)", "/srv/c"}, ToHostCase{"C:", "/srv/c"},
                      ToHostCase{R"(c:\Foto\mare.jpg)", "/srv/c/Foto/mare.jpg"},
                      ToHostCase{R"(D:\a\\b/c\)", "/media/usb/a/b/c"},
                      ToHostCase{R"(C:\...\x)", "/srv/c/.../x"},
                      ToHostCase{"C:\\a\xEF\xBC\xBC"
                                 "b.jpg",
                                 "/srv/c/a\\b.jpg"},
                      ToHostCase{R"(C:\a\..\b)", nullptr}, ToHostCase{R"(C:\.)", nullptr},
                      ToHostCase{R"(C:\..)", nullptr}, ToHostCase{"C:/a/./b", nullptr},
                      ToHostCase{R"(Q:\x)", nullptr}, ToHostCase{R"(Foto\x)", nullptr},
                      ToHostCase{R"(\\server\share)", nullptr}, ToHostCase{"", nullptr},
                      ToHostCase{R"(1:\x)", nullptr}, ToHostCase{"C:Foto", nullptr}));

TEST(ToHostTest, ACharacterZeroInANameIsPathNotFound) {
    QString path = QStringLiteral("C:\\a");
    // Appended by itself because the zero must be inside the text. Passed on to a system call it
    // would end the path early, and the file "a" would be meant instead.
    path += QChar(0);
    path += QStringLiteral("b");
    try {
        fixtureTable().toHost(path);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
}

struct FromHostCase {
    const char* host;
    const char* windows; // nullptr: no drive holds it
};

void PrintTo(const FromHostCase& c, std::ostream* os) {
    *os << '"' << c.host << '"';
}

class FromHost : public ::testing::TestWithParam<FromHostCase> {};

TEST_P(FromHost, TranslatesAndRoundTrips) {
    const FromHostCase& c = GetParam();
    const std::optional<QString> windows = fixtureTable().fromHost(c.host);
    if (!c.windows) {
        // The message is put together only when the check fails, which is when windows holds a
        // value, so the optional is not read while empty.
        EXPECT_FALSE(windows.has_value()) << c.host << " gave " << windows->toStdString();
        return;
    }
    ASSERT_TRUE(windows.has_value()) << c.host;
    EXPECT_EQ(*windows, text(c.windows));
    // Going back must give the very same bytes, so the host paths in the rows are written without
    // trailing or doubled slashes.
    EXPECT_EQ(fixtureTable().toHost(*windows), QByteArray(c.host));
}

// "/srv/c/nested/x" lies under the roots of both C and E, and the longer one takes it. A root
// matches whole parts only: "/srv/c/nestedx" stays with C, and "/srv/cx" belongs to no drive. A
// path holding ".." is refused, not resolved, even where it begins with a root.
INSTANTIATE_TEST_SUITE_P(
    Paths, FromHost,
    ::testing::Values(FromHostCase{"/srv/c", R"(C:\)"},
                      FromHostCase{"/srv/c/Foto/mare.jpg", R"(C:\Foto\mare.jpg)"},
                      FromHostCase{"/media/usb", R"(D:\)"},
                      // The most specific root wins.
                      FromHostCase{"/srv/c/nested/x", R"(E:\x)"},
                      FromHostCase{"/srv/c/nestedx", R"(C:\nestedx)"},
                      FromHostCase{"/srv/c/a\\b", "C:\\a\xEF\xBC\xBC"
                                                  "b"},
                      FromHostCase{"/srv/cx", nullptr}, FromHostCase{"/etc/passwd", nullptr},
                      FromHostCase{"/", nullptr}, FromHostCase{"srv/c/x", nullptr},
                      FromHostCase{"/srv/c/../x", nullptr},
                      FromHostCase{"/media/usb/../../etc", nullptr}));

TEST(PathTest, NotReadyDriveStillTranslates) {
    const DriveTable t = DriveTable::fromTable(QStringLiteral("E=/no/such/folder"));
    EXPECT_EQ(t.toHost(QStringLiteral(R"(E:\x)")), QByteArray("/no/such/folder/x"));
}

TEST(NameTest, HostBytesMapToNamesAndBack) {
    // The escapes: U+DC80 + (byte - 0x80), written here as their UTF-16 units.
    const auto escaped = [](std::initializer_list<unsigned char> bytes) {
        QString s;
        for (unsigned char b : bytes)
            s += QChar(char16_t(0xDC00 + b));
        return s;
    };
    // name can be turned back into the host's bytes, display is for showing only: different names
    // may look the same in it.
    struct Row {
        QByteArray host;
        QString name;
        QString display;
    };
    const QString fffd(QChar::ReplacementCharacter);
    // Each byte that does not decode is escaped by itself, so the three bytes of the encoded
    // surrogate give three escapes and show as three replacement characters. The backslash takes
    // U+FF3C as its name, so a real U+FF3C has to be escaped as its three bytes; both show alike,
    // yet each comes back as its own bytes.
    const QList<Row> rows = {
        {"mare.jpg", QStringLiteral("mare.jpg"), QStringLiteral("mare.jpg")},
        {"caff\xC3\xA8.jpg", text("caff\xC3\xA8.jpg"), text("caff\xC3\xA8.jpg")},
        {"\xF0\x9F\x93\xB7", text("\xF0\x9F\x93\xB7"), text("\xF0\x9F\x93\xB7")},
        {"a\\b",
         text("a\xEF\xBC\xBC"
              "b"),
         text("a\xEF\xBC\xBC"
              "b")},
        {"x\xFF\xFE.jpg", QStringLiteral("x") + escaped({0xFF, 0xFE}) + QStringLiteral(".jpg"),
         QStringLiteral("x") + fffd + fffd + QStringLiteral(".jpg")},
        // Latin-1 "è", an overlong '/', an encoded surrogate, a sequence cut short.
        {"caff\xE8", QStringLiteral("caff") + escaped({0xE8}), QStringLiteral("caff") + fffd},
        {"\xC0\xAF", escaped({0xC0, 0xAF}), fffd + fffd},
        {"\xED\xA0\x80", escaped({0xED, 0xA0, 0x80}), fffd + fffd + fffd},
        {"ab\xE2\x82", QStringLiteral("ab") + escaped({0xE2, 0x82}),
         QStringLiteral("ab") + fffd + fffd},
        // A real U+FF3C is kept apart from a backslash, and still shows as itself.
        {"a\xEF\xBC\xBC"
         "b",
         QStringLiteral("a") + escaped({0xEF, 0xBC, 0xBC}) + QStringLiteral("b"),
         text("a\xEF\xBC\xBC"
              "b")},
    };
    for (const Row& r : rows) {
        const QString name = nameFromHost(r.host);
        EXPECT_EQ(name, r.name) << r.host.toHex().constData();
        EXPECT_EQ(nameToHost(name), r.host) << r.host.toHex().constData();
        EXPECT_EQ(displayName(name), r.display) << r.host.toHex().constData();
    }
}

TEST(NameTest, EveryByteOfANameComesBack) {
    QByteArray all;
    // Zero and '/' are left out because no host name can hold them; the other 254 values all go
    // into one name.
    for (int b = 1; b < 256; ++b)
        if (b != '/')
            all += char(b);
    EXPECT_EQ(nameToHost(nameFromHost(all)), all);
    // Also inside a path, through the drive table.
    const QString windows = *fixtureTable().fromHost("/srv/c/" + all);
    // The one backslash is the separator after "C:"; the backslash among the name's own bytes has
    // become U+FF3C.
    EXPECT_EQ(windows.count(QLatin1Char('\\')), 1) << "the name splits the path";
    EXPECT_EQ(fixtureTable().toHost(windows), "/srv/c/" + all);
}

TEST(WindowsDirectoryTest, ReachableThroughAHiddenDriveOfAFixtureTable) {
    testing_support::TempFolder temp;
    const testing_support::DriveTableOverride drives(QStringLiteral("C=") + temp.path() +
                                                     QStringLiteral(";D=/no/such/folder"));
    const DriveTable& table = DriveTable::instance();
    // Only C and D are counted, although the lookup below finds the Windows directory on a drive
    // that is neither of them.
    ASSERT_EQ(table.drives().size(), 2) << "the hidden drive is not listed";
    const std::optional<QString> windows = table.fromHost(windowsDirectoryHost());
    ASSERT_TRUE(windows.has_value());
    EXPECT_FALSE(windows->startsWith(QLatin1Char('C')));
    EXPECT_FALSE(windows->startsWith(QLatin1Char('D')));
    // Callers add a backslash and a file name, so the path must not end in one already.
    EXPECT_FALSE(windows->endsWith(QLatin1Char('\\')));
    EXPECT_EQ(table.toHost(*windows), windowsDirectoryHost());
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(hostPath(*windows + QStringLiteral("\\explorer.exe"))))
                    .isFile());
}

class GetWindowsDirectory : public ::testing::TestWithParam<bool> {};

TEST_P(GetWindowsDirectory, FillsA200CharacterBuffer) {
    testing_support::TempFolder temp;
    const bool fixture = GetParam();
    // The default table's C: (the host's "/"), or a fixture folder as C:.
    const testing_support::DriveTableOverride drives(fixture ? QStringLiteral("C=") + temp.path()
                                                             : QStringLiteral("C=/"));
    // Filled with blanks so that anything written past the closing zero would show.
    QString buffer(200, QLatin1Char(' '));
    const std::uint32_t n = GetWindowsDirectoryA(buffer, 200);
    // More than the three characters of a bare drive root such as "C:\".
    ASSERT_GT(n, 3u);
    ASSERT_LT(n, 200u);
    EXPECT_EQ(buffer.size(), 200);
    EXPECT_EQ(buffer.at(qsizetype(n)), QChar(0));
    // The n characters and the zero take n + 1 places, and the other 199 - n must still be blank:
    // with n = 10 the zero is at index 10 and 189 blanks follow.
    EXPECT_EQ(buffer.mid(qsizetype(n) + 1), QString(199 - qsizetype(n), QLatin1Char(' ')));
    const QString path = buffer.left(qsizetype(n));
    EXPECT_EQ(path.at(1), QLatin1Char(':'));
    EXPECT_FALSE(path.endsWith(QLatin1Char('\\')));
    // With "/" as C every absolute host path lies on C, so the letter is certain. With a fixture
    // folder as C the directory may be on another drive, and only the form of the path is checked.
    if (!fixture) {
        EXPECT_TRUE(path.startsWith(QLatin1String("C:\\")));
    }
    const QString explorer = path + QStringLiteral("\\explorer.exe");
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(hostPath(explorer))).isFile())
        << explorer.toStdString();
}

std::string tableName(const ::testing::TestParamInfo<bool>& row) {
    return row.param ? "Fixture" : "RootAsC";
}

INSTANTIATE_TEST_SUITE_P(Tables, GetWindowsDirectory, ::testing::Values(false, true), tableName);

TEST(GetWindowsDirectoryTest, TooSmallABufferIsLeftAloneAndTheNeedIsReturned) {
    const testing_support::DriveTableOverride drives(QStringLiteral("C=/"));
    QString probe(200, QLatin1Char(' '));
    // A first call with ample room gives the length to work with; n does not count the closing
    // zero.
    const std::uint32_t n = GetWindowsDirectoryA(probe, 200);
    // Exactly n characters, one short of the need because the zero has no place.
    QString small(qsizetype(n), QLatin1Char('#'));
    // On failure the result counts the zero, n + 1, where success gives n. A result above the size
    // passed in therefore means that nothing was written.
    EXPECT_EQ(GetWindowsDirectoryA(small, n), n + 1);
    EXPECT_EQ(small, QString(qsizetype(n), QLatin1Char('#')));
    // The size given counts, not the text's length.
    QString big(200, QLatin1Char('#'));
    EXPECT_EQ(GetWindowsDirectoryA(big, n), n + 1);
    EXPECT_EQ(big, QString(200, QLatin1Char('#')));
}

} // namespace
