// Paths given to the program from outside, located in the drive table.
#include "platform/files/argumentpath.h"
#include "platform/files/kernel.h"

#include "support/hostfiles.h"

namespace {

using namespace files_test;
using Kind = platform::ArgumentPath::Kind;

struct ArgumentCase {
    const char* path; // below the fixture ("" the fixture itself); "/..." an absolute host path
    Kind kind;
    const char* windowsPath;
    friend void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.path; }
};

class Arguments : public ::testing::TestWithParam<ArgumentCase> {
protected:
    // Drive C is <fixture>/c and D is <fixture>/d; <fixture>/fuori is in neither.
    void SetUp() override {
        const QByteArray f = fixture.hostPath();
        for (const char* p : {"/c", "/c/Foto", "/c/Foto/Mare", "/c/.nascosta", "/d", "/fuori"})
            mkdirHost(f + p);
        writeHost(f + "/c/Foto/mare.jpg");
        writeHost(f + "/c/.nascosta/a.jpg");
        writeHost(f + "/fuori/b.jpg");
        writeHost(f + "/d/\xff.bmp");
        // A link from outside every drive into C, one from C out of it, and one inside C.
        symlinkHost(f + "/c/Foto", f + "/fuori/verso-c");
        symlinkHost(f + "/fuori", f + "/c/verso-fuori");
        symlinkHost(f + "/c/Foto/Mare", f + "/c/Mare");
    }

    HostTempFolder fixture;
};

TEST_P(Arguments, AreLocatedInTheDrives) {
    const testing_support::DriveTableOverride drives(
        QStringLiteral("C=%1/c;D=%1/d").arg(fixture.path()));
    QByteArray path = GetParam().path;
    if (!path.startsWith('/'))
        path = fixture.hostPath() + '/' + path;
    const platform::ArgumentPath where = platform::locateArgument(path);
    EXPECT_EQ(where.kind, GetParam().kind);
    EXPECT_EQ(where.windowsPath, QString::fromUtf8(GetParam().windowsPath));
}

TEST_F(Arguments, ANameThatIsNotUtf8KeepsItsByteAsAnEscape) {
    const testing_support::DriveTableOverride drives(
        QStringLiteral("C=%1/c;D=%1/d").arg(fixture.path()));
    const platform::ArgumentPath where =
        platform::locateArgument(fixture.hostPath() + "/d/\xff.bmp");
    EXPECT_EQ(where.kind, Kind::File);
    EXPECT_EQ(where.windowsPath, QStringLiteral("D:\\") + QChar(0xDCFF) + QStringLiteral(".bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(ArgumentCase{"c", Kind::Folder, "C:\\"},
                      ArgumentCase{"c/", Kind::Folder, "C:\\"},
                      ArgumentCase{"c/Foto/Mare", Kind::Folder, "C:\\Foto\\Mare"},
                      ArgumentCase{"c/Foto//./mare.jpg", Kind::File, "C:\\Foto\\mare.jpg"},
                      ArgumentCase{"c/Foto/Mare/../mare.jpg", Kind::File, "C:\\Foto\\mare.jpg"},
                      ArgumentCase{"c/manca", Kind::Missing, ""},
                      ArgumentCase{"fuori", Kind::OutsideDrives, ""},
                      ArgumentCase{"fuori/b.jpg", Kind::OutsideDrives, ""},
                      ArgumentCase{"c/..", Kind::OutsideDrives, ""},
                      ArgumentCase{"c/.nascosta/a.jpg", Kind::Hidden, "C:\\.nascosta\\a.jpg"},
                      // A link keeps the name it was given by when a drive holds that name, and
                      // is followed when none does; a link out of the drives leads outside.
                      ArgumentCase{"c/Mare", Kind::Folder, "C:\\Mare"},
                      ArgumentCase{"fuori/verso-c/mare.jpg", Kind::File, "C:\\Foto\\mare.jpg"},
                      ArgumentCase{"c/verso-fuori/b.jpg", Kind::File, "C:\\verso-fuori\\b.jpg"},
                      ArgumentCase{"c/verso-fuori/..", Kind::OutsideDrives, ""},
                      ArgumentCase{"", Kind::OutsideDrives, ""}));

TEST(ArgumentPathTest, TheWindowsDirectoryIsNotADriveOfTheTree) {
    testing_support::TempFolder fixture;
    files_test::mkdirHost(fixture.hostPath() + "/c");
    const testing_support::DriveTableOverride drives(QStringLiteral("C=%1/c").arg(fixture.path()));
    EXPECT_EQ(platform::locateArgument(platform::windowsDirectoryHost()).kind, Kind::OutsideDrives);
    EXPECT_EQ(platform::locateArgument("").kind, Kind::Missing);
}

} // namespace
