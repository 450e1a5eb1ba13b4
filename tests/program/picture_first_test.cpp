// A picture named on the command line is shown first: the viewer opens on it before the tree is
// built, titled as its thumbnail will be, and once the sheet is there it steps through the
// sheet's pictures as after a click on a thumbnail, whatever the user did meanwhile.
#include "platform/pictures/naturalview.h"
#include "program/commandline.h"
#include "program/picture_first.h"
#include "support/environment_override.h"
#include "tree/tree_fixture.h"
#include "viewer/zoom.h"

#include <QWidget>

#include <optional>

namespace {

using vistolo::ZOOM;

// The tree's size each time a window of the viewer is shown.
class ViewerShows final : public QObject {
public:
    explicit ViewerShows(const platform::TreeView* const* tree)
        : tree_(tree) {
        qApp->installEventFilter(this);
    }
    ~ViewerShows() override { qApp->removeEventFilter(this); }
    std::vector<int> nodesAtShow;
    /// The part decoded early, not taken yet, when the viewer's window was shown.
    std::optional<platform::NaturalPart> earlyAtShow;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->isWindow() && vistolo::ZOOM().widget() == w) {
            nodesAtShow.push_back(*tree_ ? (*tree_)->nodeCount() : -1);
            earlyAtShow = platform::NaturalViews::begunEarly();
        }
        return false;
    }

private:
    const platform::TreeView* const* tree_;
};

// What the user does in the viewer before the sheet holds the picture's thumbnail.
enum class Meanwhile { Nothing, StepsForward, StepsBack, ClosesIt };

struct FirstCase {
    const char* name;
    Meanwhile meanwhile;
    std::int32_t currentAfter; // FotoCorrente once the sheet is there; 0: the viewer is closed
    friend void PrintTo(const FirstCase& c, std::ostream* os) { *os << c.name; }
};

class PictureFirst : public tree_tests::TreeFixture,
                     public ::testing::WithParamInterface<FirstCase> {
protected:
    // Starts the program as `vistolo <fixture>/relative` does: the picture's reads begun before
    // the window is made, the window shown (its Load opens the viewer), then the tree opened down
    // to the picture's folder.
    void startOn(const QString& relative) {
        table = std::make_unique<testing_support::DriveTableOverride>(
            QStringLiteral("C=") + fixture.path() + QStringLiteral("/c|SISTEMA"));
        path = (fixture.path() + QLatin1Char('/') + relative).toUtf8();
        program::beginPictureFirst(path);
        foto = std::make_unique<vistolo::Foto>();
        program::connectFoto(*foto);
        treeView = &foto->TreeView1;
        foto->show();
    }
    void clickViewer(Qt::MouseButton button) {
        vistolo::Zoom& z = ZOOM();
        QTest::mouseClick(z.Image1.layer(), button, {}, z.Image1.pixelRect().center());
    }

    QByteArray path;
    const platform::TreeView* treeView = nullptr;
};

TEST_P(PictureFirst, TheViewerOpensBeforeTheTreeAndStepsThroughTheSheetOnceItIsThere) {
    pictures(QStringLiteral("c/Album"), 5);
    folders({QStringLiteral("c/Altro")});
    ViewerShows shows(&treeView);
    startOn(QStringLiteral("c/Album/p3.bmp"));

    // Open before the tree was built, on the file's own picture, numbered as its thumbnail.
    ASSERT_EQ(shows.nodesAtShow, std::vector<int>{0});
    ASSERT_TRUE(ZOOM().isLoaded());
    ASSERT_TRUE(ZOOM().showsBeforeSheet());
    const platform::PictureRef first = ZOOM().Image1.picture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->naturalPixels(), QSize(8, 6));
    EXPECT_EQ(vistolo::FotoCorrente, 3);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   3   C:\\Album\\p3.bmp"));
    EXPECT_EQ(thumbnails(), 0);

    switch (GetParam().meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::StepsForward:
    case Meanwhile::StepsBack:
        clickViewer(GetParam().meanwhile == Meanwhile::StepsForward ? Qt::LeftButton
                                                                    : Qt::RightButton);
        // No thumbnail to show yet: the picture and its title stay.
        EXPECT_EQ(ZOOM().Image1.picture(), first);
        EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   3   C:\\Album\\p3.bmp"));
        break;
    case Meanwhile::ClosesIt:
        QTest::keyClick(ZOOM().widget(), Qt::Key_Escape);
        ASSERT_FALSE(ZOOM().isLoaded());
        break;
    }

    testing::internal::CaptureStderr();
    program::openFromCommandLine(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(thumbnails(), 5);
    EXPECT_EQ(tree().selectedItem().key(), QStringLiteral("C:\\Album"));

    const std::int32_t k = GetParam().currentAfter;
    if (k == 0) {
        EXPECT_FALSE(ZOOM().isLoaded()) << "a viewer the user closed is not opened again";
        return;
    }
    ASSERT_TRUE(ZOOM().isLoaded());
    EXPECT_FALSE(ZOOM().showsBeforeSheet());
    EXPECT_EQ(vistolo::FotoCorrente, k);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   %1   C:\\Album\\p%1.bmp").arg(k));
    // The picture on the screen stays as it is; a step taken meanwhile shows its thumbnail's.
    EXPECT_EQ(ZOOM().Image1.picture(), k == 3 ? first : foto->Foto1(k).picture());
    // From now on the clicks step through the sheet.
    clickViewer(Qt::LeftButton);
    EXPECT_EQ(vistolo::FotoCorrente, k + 1);
    EXPECT_EQ(ZOOM().Image1.picture(), foto->Foto1(k + 1).picture());
}

INSTANTIATE_TEST_SUITE_P(Table, PictureFirst,
                         ::testing::Values(FirstCase{"Nothing", Meanwhile::Nothing, 3},
                                           FirstCase{"StepsForward", Meanwhile::StepsForward, 4},
                                           FirstCase{"StepsBack", Meanwhile::StepsBack, 2},
                                           FirstCase{"ClosesIt", Meanwhile::ClosesIt, 0}),
                         [](const ::testing::TestParamInfo<FirstCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(PictureFirst, TheViewersPartIsDecodedFromTheHeaderOnBeforeItsWindowIsShown) {
    pictures(QStringLiteral("c/Album"), 3);
    ViewerShows shows(&treeView);
    startOn(QStringLiteral("c/Album/p2.bmp"));
    ASSERT_TRUE(ZOOM().isLoaded());
    // Begun before the window was there: the picture's middle, as large as the screen (which
    // holds the whole of this small one).
    ASSERT_TRUE(shows.earlyAtShow.has_value());
    EXPECT_EQ(shows.earlyAtShow->picture, ZOOM().Image1.picture());
    EXPECT_EQ(shows.earlyAtShow->region, QRect(0, 0, 8, 6));
    // The viewer took it for its part, now on the screen.
    EXPECT_TRUE(ZOOM().Image1.naturalPartReady());
    EXPECT_FALSE(platform::NaturalViews::begunEarly().has_value());
}

TEST_F(PictureFirst, APictureThatDoesNotLoadOpensTheViewerOnItsThumbnailAsBefore) {
    pictures(QStringLiteral("c/Album"), 2);
    fixture.write(QStringLiteral("c/Album/p3.bmp"), "BM not a bitmap");
    ViewerShows shows(&treeView);
    startOn(QStringLiteral("c/Album/p3.bmp"));
    EXPECT_TRUE(shows.nodesAtShow.empty());
    EXPECT_FALSE(program::pictureShownFirst());

    testing::internal::CaptureStderr();
    program::openFromCommandLine(path);
    (void)testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ZOOM().isLoaded());
    EXPECT_EQ(vistolo::FotoCorrente, 3);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   3   C:\\Album\\p3.bmp"));
    EXPECT_EQ(ZOOM().Image1.picture(), nullptr) << "the thumbnail of a file that did not load";
}

} // namespace
