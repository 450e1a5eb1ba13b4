// Listing a host folder: every name (also those that are not valid UTF-8), in the one stable
// order, hidden names left out, links followed, and the failures' numbers.
#include "support/hostfiles.h"

#include "platform/core/error.h"
#include "platform/files/folderlisting.h"
#include "platform/files/paths.h"
#include "support/tempfolder.h"

#include <QDir>

#include <sys/wait.h>

#include <gtest/gtest.h>

using namespace platform;
using namespace files_test;

namespace {

// Fills a host folder with files, subfolders, links and a name that is not UTF-8, then checks what
// listFolder gives back: names, order, how links are classed, what a filter keeps, and the number
// thrown on failure. SetUp fills a new folder before each test of the fixture, so a test can add
// to it freely. The ordering test at the end lists no folder: it hands hand-built entries to
// listedBefore and holds the answers against Qt's own comparison.
class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"b.txt", "a.txt", "A.txt", "C", ".hidden", "\xFF.txt", "z\xC3\xA9"})
            writeHost(root + "/" + f);
        for (const char* d : {"sub", "Zed", ".git"})
            mkdirHost(root + "/" + d);
        // The targets are relative, so the host looks for them beside the link itself. "nowhere"
        // was not made, which leaves "dangle" as a name with nothing behind it.
        symlinkHost("a.txt", root + "/link-to-a");
        symlinkHost("sub", root + "/ldir");
        symlinkHost("nowhere", root + "/dangle");
    }

    static QStringList names(const QList<FolderEntry>& entries) {
        QStringList out;
        for (const FolderEntry& e : entries)
            out << e.name;
        return out;
    }

    // Must stay ahead of root: members are initialised in the order they are declared, and root is
    // read from temp.
    HostTempFolder temp;
    const QByteArray root = temp.hostPath();
};

TEST_F(FolderListingTest, ListsInAlphabeticalOrderIgnoringCaseWithoutHiddenNames) {
    const QList<FolderEntry> all = listFolder(root);
    // "A.txt" before "a.txt": names equal but for case go by their bytes.
    const QStringList expected = {QStringLiteral("A.txt"),
                                  QStringLiteral("a.txt"),
                                  QStringLiteral("b.txt"),
                                  QStringLiteral("C"),
                                  QStringLiteral("dangle"),
                                  QStringLiteral("ldir"),
                                  QStringLiteral("link-to-a"),
                                  QStringLiteral("sub"),
                                  QStringLiteral("Zed"),
                                  text("z\xC3\xA9"),
                                  QChar(char16_t(0xDCFF)) + QStringLiteral(".txt")};
    // Thirteen names were made and two start with a dot, so eleven are left. The byte 0xFF becomes
    // U+DCFF, which sorts after the letters used here and puts that name last.
    EXPECT_EQ(names(all), expected);
    for (const FolderEntry& e : all)
        EXPECT_EQ(e.name, nameFromHost(e.hostName));
    EXPECT_EQ(all.last().hostName, QByteArray("\xFF.txt"));
    // Qt's own listing drops that name: the reason the platform lists with the system's calls.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(),
              listFolder(root, FolderFilter::Files).size() - 1);
}

TEST_F(FolderListingTest, KindsFollowLinksAndFiltersKeepTheirOwn) {
    struct Row {
        FolderFilter filter;
        QStringList expected;
    };
    const QString odd = QChar(char16_t(0xDCFF)) + QStringLiteral(".txt");
    // The target decides the kind: "link-to-a" counts as a file and "ldir" as a folder, while
    // "dangle" has no target and falls under neither filter.
    const QList<Row> rows = {
        {FolderFilter::Files,
         {QStringLiteral("A.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
          QStringLiteral("C"), QStringLiteral("link-to-a"), text("z\xC3\xA9"), odd}},
        {FolderFilter::Folders,
         {QStringLiteral("ldir"), QStringLiteral("sub"), QStringLiteral("Zed")}},
    };
    for (const Row& r : rows) {
        const QList<FolderEntry> entries = listFolder(root, r.filter);
        EXPECT_EQ(names(entries), r.expected);
        for (const FolderEntry& e : entries)
            EXPECT_NE(e.isDirectory, e.isRegularFile) << e.name.toStdString();
    }
    // Without a filter the dangling link is listed with both flags false; that it is present at
    // all is checked by the ordered list in the test above.
    for (const FolderEntry& e : listFolder(root)) {
        if (e.name == QLatin1String("dangle")) {
            EXPECT_TRUE(!e.isDirectory && !e.isRegularFile);
        }
    }
}

TEST_F(FolderListingTest, FailuresGiveTheToolkitsNumbers) {
    struct Row {
        QByteArray path;
        int number;
    };
    // The last path is the existing folder followed by a zero byte and "/sub". A system call would
    // stop reading at the zero and list the folder itself, so the name has to be turned down
    // first. The length 5 is given because the zero would otherwise end the text.
    const QList<Row> rows = {
        {root + "/missing", err::PathNotFound}, {root + "/b.txt", err::PathNotFound},
        {root + "/dangle", err::PathNotFound},  {root + "/b.txt/x", err::PathNotFound},
        {QByteArray(), err::PathNotFound},      {root + QByteArray("\0/sub", 5), err::PathNotFound},
    };
    for (const Row& r : rows) {
        try {
            listFolder(r.path);
            ADD_FAILURE() << r.path.constData() << " listed";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), r.number) << r.path.constData();
        }
    }
}

TEST_F(FolderListingTest, AFolderThatMayNotBeReadIsPermissionDenied) {
    const QByteArray locked = root + "/locked";
    mkdirHost(locked);
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    // The superuser reads every folder: a child process gives up its rights first, and reports
    // the error number as its exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Giving up root's rights cannot be undone, so it happens in the child alone. The child leaves
    // by _exit on both ways out, so it never runs the fixture's clean-up on the folder the parent
    // still uses.
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            ::_exit(1);
        // Stays 0 if the listing succeeds, and the parent then sees an exit code that is not
        // PermissionDenied.
        int number = 0;
        try {
            listFolder(locked);
        } catch (const Error& e) {
            number = e.number();
        }
        ::_exit(number);
    }
    int status = 0;
    // The child must have ended before the mode is put back, or its listing could succeed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(locked.constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), err::PermissionDenied);
}

} // namespace

namespace {

TEST(ListingOrderTest, IsQtsComparisonIgnoringCaseThenTheBytes) {
    // '_' and '[' lie between 'Z' and 'a', so they show which way case is folded: "a_b" comes
    // before "ab" when letters are lowered, after it when they are raised.
    const QList<QByteArray> hosts = {"a",
                                     "A",
                                     "ab",
                                     "aB",
                                     "a_b",
                                     "a[",
                                     "a~",
                                     "",
                                     "B.jpg",
                                     "b.JPG",
                                     "b.jpg",
                                     "img10",
                                     "IMG9",
                                     "\xC3\x89t\xC3\xA9",
                                     "Et\xC3\xA9",
                                     "et",
                                     "\xC3\xA9",
                                     "e",
                                     "\xFF",
                                     "x\xFF",
                                     "x\xFE",
                                     "\xF0\x9F\x93\xB7",
                                     "\xE2\x82\xAC",
                                     "\xCE\xA3",
                                     "\xCF\x83",
                                     "\xCF\x82",
                                     "Z",
                                     "zz",
                                     "a\\b",
                                     "a\xEF\xBC\xBC"};
    QList<FolderEntry> entries;
    for (const QByteArray& h : hosts)
        entries.append(FolderEntry{nameFromHost(h), h, false, true});
    // All 30 by 30 pairs are tried, both ways round and each entry with itself, where the answer
    // must be false as a sort requires.
    for (const FolderEntry& a : entries) {
        for (const FolderEntry& b : entries) {
            const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
            // "A" and "a" compare equal, so the bytes decide: 0x41 is below 0x61 and "A" comes
            // first. Digits have no special order: "img10" precedes "IMG9" because '1' is below
            // '9'.
            const bool expected = c < 0 || (c == 0 && a.hostName < b.hostName);
            EXPECT_EQ(listedBefore(a, b), expected)
                << a.hostName.toHex().constData() << " / " << b.hostName.toHex().constData();
        }
    }
}

} // namespace
