/*
 * Runs argument lists through parseCommandLine, checks exit codes and output of answerCommandLine,
 * then opens a started program at real paths with openFromCommandLine. The opening tests share one
 * pattern: build folders and pictures in the fixture, start with folder c mapped as drive C, call
 * openAt, then look at the tree selection, the sheet, standard error and the recorded viewer
 * requests. The start has to come before openAt, because opening works on the tree the start has
 * loaded. The refused paths reuse the same fixture and check that the started state is left as it
 * was.
 */
#include "program/commandline.h"
#include "program/open_viewer.h"
#include "support/error_of.h"
#include "tree/tree_fixture.h"
#include "viewer/zoom.h"

#include <unistd.h>

#include <vector>

namespace {

using program::CommandLine;
using Action = CommandLine::Action;

// ---- reading the arguments ----

struct ArgumentsCase {
    std::vector<const char*> args; // after the program's name
    Action action;
    const char* path;
    friend void PrintTo(const ArgumentsCase& c, std::ostream* os) {
        for (const char* a : c.args)
            *os << a << ' ';
    }
};

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, SayWhatToDo) {
    std::vector<const char*> argv = {"vistolo"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    // Unlike the array main receives, this one has no closing null pointer, so the parser has to
    // stop by the count it is given.
    const CommandLine line = program::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, GetParam().action);
    EXPECT_EQ(line.path, QByteArray(GetParam().path));
    // A problem text is present exactly when the action is Wrong; a text left behind on a valid
    // line fails here too.
    EXPECT_EQ(line.problem.isEmpty(), GetParam().action != Action::Wrong)
        << qPrintable(line.problem);
}

// The parser keeps a path as typed, so foto/mare.jpg comes back still relative. A lone "-" counts
// as a path, not as an option without a letter.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(ArgumentsCase{{}, Action::Start, ""},
                      ArgumentsCase{{"/srv/foto"}, Action::Start, "/srv/foto"},
                      ArgumentsCase{{"foto/mare.jpg"}, Action::Start, "foto/mare.jpg"},
                      ArgumentsCase{{"--help"}, Action::Help, ""},
                      ArgumentsCase{{"-h"}, Action::Help, ""},
                      ArgumentsCase{{"--version"}, Action::Version, ""},
                      // Help wins over what is wrong around it.
                      ArgumentsCase{{"-x", "a", "b", "--help"}, Action::Help, ""},
                      ArgumentsCase{{"-x"}, Action::Wrong, ""},
                      ArgumentsCase{{"a", "b"}, Action::Wrong, ""},
                      // After "--" a path may begin with "-", and "--help" is a name.
                      ArgumentsCase{{"--", "--help"}, Action::Start, "--help"},
                      ArgumentsCase{{"--", "-foto"}, Action::Start, "-foto"},
                      ArgumentsCase{{"-"}, Action::Start, "-"}));

TEST(Answers, HelpAndVersionEndWithZeroAWrongLineWithTwo) {
    // Google Test allows one capture per stream at a time, so each capture is read back before the
    // next one begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(program::answerCommandLine({Action::Help, {}, {}}), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("Usage: vistolo [FOLDER | PICTURE]"), std::string::npos) << help;
    EXPECT_NE(help.find("VISTOLO_DRIVES"), std::string::npos) << "the drive table";

    testing::internal::CaptureStdout();
    EXPECT_EQ(program::answerCommandLine({Action::Version, {}, {}}), 0);
    // The whole output is compared, so even one more line or a missing newline fails; the help
    // text above is only searched for two fragments.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "vistolo " VISTOLO_VERSION "\n");

    // The complaint about a wrong line is looked for on standard error, while help and version are
    // read from standard output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(program::answerCommandLine({Action::Wrong, {}, QStringLiteral("unknown option")}), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown option"), std::string::npos);
}

// ---- opening the program at a folder or a picture ----

class OpenAt : public tree_tests::TreeFixture {
protected:
    /// Opens the started window at a path below the fixture (or an absolute one); returns what
    /// went to standard error. Each request for the viewer is recorded and passed on to the
    /// viewer the wiring set, if any.
    std::string openAt(const QString& relative) {
        // A path such as "c/" becomes the fixture folder, a slash and "c/", with the final slash
        // kept; an absolute path goes through unchanged.
        return openAtHostPath((relative.startsWith(QLatin1Char('/'))
                                   ? relative
                                   : fixture.path() + QLatin1Char('/') + relative)
                                  .toUtf8());
    }
    // Takes the bytes as they are, for a path that must not get the fixture folder put before it.
    std::string openAtHostPath(const QByteArray& path) {
        // A copy of the present hook. Calling program::showViewer from inside the replacement
        // would call the replacement itself again, without end.
        const std::function<void()> wired = program::showViewer;
        program::showViewer = [this, wired] {
            // Recorded before the call is passed on, so it is the value at the moment of the
            // request and not one the viewer may set.
            viewerShownAt.push_back(vistolo::FotoCorrente);
            if (wired)
                wired();
        };
        testing::internal::CaptureStderr();
        program::openFromCommandLine(path);
        const std::string said = testing::internal::GetCapturedStderr();
        // The replacement holds a pointer to this fixture object, so it must not stay in the
        // global hook once the test is over.
        program::showViewer = wired;
        return said;
    }

    QString selectedKey() const { return tree().selectedItem().key(); }

    std::vector<std::int32_t> viewerShownAt; // FotoCorrente at each request for the viewer
};

TEST_F(OpenAt, AFolderFourLevelsDownIsLoadedSelectedAndShown) {
    // The start loads two levels below the drive; the third and fourth are loaded on the way.
    folders({QStringLiteral("c/Documenti/Foto/2024/Mare/Spiaggia"), QStringLiteral("c/Altro")});
    pictures(QStringLiteral("c/Documenti/Foto/2024/Mare"), 3);
    // Maps the fixture folder c as drive C with the label SISTEMA, which gives the drive node the
    // text "C: SISTEMA".
    start(QStringLiteral("C=c|SISTEMA"));
    ASSERT_EQ(tree().selectedItem().index(), 4) << "the start as designed";
    // Looking up a node that is not loaded raises an error. Without this check the test would also
    // pass if the start had already loaded the deep levels, and would prove nothing about loading
    // on the way.
    ASSERT_TRUE(errorOf([&] { node(QStringLiteral("C:\\Documenti\\Foto\\2024")); }) != 0)
        << "the third level is not loaded at the start";

    EXPECT_EQ(openAt(QStringLiteral("c/Documenti/Foto/2024/Mare")), "");
    EXPECT_EQ(selectedKey(), QStringLiteral("C:\\Documenti\\Foto\\2024\\Mare"));
    EXPECT_EQ(vistolo::PercorsoCorrente, QStringLiteral("C:\\Documenti\\Foto\\2024\\Mare"));
    // The sheet and the file list behind it are counted separately, as each could be filled
    // without the other.
    EXPECT_EQ(thumbnails(), 3);
    EXPECT_EQ(foto->File1.listCount(), 3);
    // As a click on it: its folders below are loaded, it shows the open folder, and it is the
    // node that closes at the next click.
    EXPECT_EQ(node(QStringLiteral("C:\\Documenti\\Foto\\2024\\Mare\\Spiaggia")).parent().key(),
              QStringLiteral("C:\\Documenti\\Foto\\2024\\Mare"));
    EXPECT_EQ(tree().selectedItem().image(), 2);
    EXPECT_EQ(vistolo::NodoPrecedente, tree().selectedItem());
    EXPECT_TRUE(viewerShownAt.empty()) << "a folder opens no viewer";
}

TEST_F(OpenAt, ADriveRootSelectsTheDriveNode) {
    pictures(QStringLiteral("c"), 2);
    folders({QStringLiteral("c/Album")});
    start(QStringLiteral("C=c|SISTEMA"));
    // The path with its final slash still has to match the folder mapped as C, with nothing left
    // over below the drive.
    EXPECT_EQ(openAt(QStringLiteral("c/")), "");
    EXPECT_EQ(tree().selectedItem().text(), QStringLiteral("C: SISTEMA"));
    // The root keeps its backslash, whereas a folder below it, such as C:\Album, has none at the
    // end.
    EXPECT_EQ(vistolo::PercorsoCorrente, QStringLiteral("C:\\"));
    EXPECT_EQ(thumbnails(), 2);
}

TEST_F(OpenAt, APictureShowsItsFolderAndAsksForTheViewerOnItsThumbnail) {
    pictures(QStringLiteral("c/Album/Estate"), 4);
    // A fifth file in the folder that must not get a thumbnail: the count below stays at four.
    fixture.write(QStringLiteral("c/Album/Estate/note.txt"), "not a picture");
    start(QStringLiteral("C=c|SISTEMA"));
    EXPECT_EQ(openAt(QStringLiteral("c/Album/Estate/p3.bmp")), "");
    EXPECT_EQ(selectedKey(), QStringLiteral("C:\\Album\\Estate"));
    EXPECT_EQ(thumbnails(), 4);
    // Comparing the whole vector checks two things: the viewer is asked for once, and FotoCorrente
    // is already 3, the place of p3.bmp among p1 to p4, when that happens.
    ASSERT_EQ(viewerShownAt, std::vector<std::int32_t>{3});
    EXPECT_EQ(foto->Label1(3).caption(), QStringLiteral("p3.bmp")) << "the thumbnail it names";
    // The viewer is open on it, titled as a click on its thumbnail titles it.
    ASSERT_TRUE(vistolo::ZOOM().isLoaded());
    EXPECT_EQ(vistolo::ZOOM().caption(),
              QStringLiteral("Immagine n°   3   C:\\Album\\Estate\\p3.bmp"));
    // The viewer has to show the same picture as the thumbnail, not just carry its name in the
    // title.
    EXPECT_EQ(vistolo::ZOOM().Image1.picture(), foto->Foto1(3).picture());
}

// A file that cannot be shown is reported, yet its folder is still opened. This differs from the
// refused paths further down, which leave the sheet empty.
TEST_F(OpenAt, AFileOfAnotherTypeShowsItsFolderOnly) {
    pictures(QStringLiteral("c/Album"), 2);
    fixture.write(QStringLiteral("c/Album/note.txt"), "not a picture");
    start(QStringLiteral("C=c|SISTEMA"));
    const std::string said = openAt(QStringLiteral("c/Album/note.txt"));
    EXPECT_NE(said.find("note.txt: not one of the picture types shown"), std::string::npos) << said;
    EXPECT_EQ(selectedKey(), QStringLiteral("C:\\Album"));
    EXPECT_EQ(thumbnails(), 2);
    EXPECT_TRUE(viewerShownAt.empty());
}

TEST_F(OpenAt, ARelativePathIsTakenFromTheCurrentFolder) {
    pictures(QStringLiteral("c/Album"), 2);
    folders({QStringLiteral("c/Altro")});
    start(QStringLiteral("C=c|SISTEMA"));
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The working folder belongs to the whole process, so it is changed only around the one call
    // and after the start.
    ASSERT_EQ(::chdir((fixture.path() + QStringLiteral("/c/Altro")).toUtf8().constData()), 0);
    // From c/Altro this leads up and over to c/Album/p2.bmp, so both ".." and "." must be resolved
    // before the path is matched to the drive. The result is C:\Album with thumbnail 2.
    const std::string said = openAtHostPath("../Album/./p2.bmp");
    // Put back before the results are checked, so that later tests in this process do not run from
    // a folder of this fixture.
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(selectedKey(), QStringLiteral("C:\\Album"));
    EXPECT_EQ(viewerShownAt, std::vector<std::int32_t>{2});
}

struct RefusedCase {
    const char* path; // below the fixture
    // Only a part of the message; the test looks for it anywhere in the output.
    const char* said;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.path; }
};

// OpenAt already derives from the Google Test base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class Refused : public OpenAt, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, StartsAsDesignedAndSaysWhy) {
    // The folder fuori lies beside c, so it exists on disk but no drive reaches it. The folder
    // .nascosta is within the drive, and its leading dot makes it hidden.
    folders(
        {QStringLiteral("c/Album/Estate"), QStringLiteral("c/.nascosta"), QStringLiteral("fuori")});
    pictures(QStringLiteral("c/Album"), 2);
    start(QStringLiteral("C=c|SISTEMA"));
    // Counted after the start, so that any node added while a refused path is being looked up
    // shows as a difference.
    const int nodesBefore = nodes();
    const std::string said = openAt(QString::fromUtf8(GetParam().path));
    EXPECT_NE(said.find(GetParam().said), std::string::npos) << said;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the program's name.
    EXPECT_EQ(said.rfind("vistolo: ", 0), 0u) << said;
    EXPECT_EQ(tree().selectedItem().index(), 4);
    EXPECT_EQ(nodes(), nodesBefore);
    EXPECT_TRUE(vistolo::PercorsoCorrente.isEmpty()) << "no folder shown";
    EXPECT_EQ(thumbnails(), 0);
    EXPECT_TRUE(viewerShownAt.empty());
}

// A missing name gets the same answer with or without a picture's ending, so the ending alone must
// not send it down the picture's way.
INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    ::testing::Values(RefusedCase{"c/Album/manca", "no such file or folder"},
                      RefusedCase{"c/Album/manca.jpg", "no such file or folder"},
                      RefusedCase{"fuori", "outside every drive"},
                      RefusedCase{"c/.nascosta", "hidden files and folders are not shown"}));

} // namespace
