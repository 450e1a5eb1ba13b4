#include "app/foto.h"
#include "app/globals.h"
#include "app/requestloop.h"
#include "busy_workers.h"
#include "data/exif_writer.h"
#include "platform/controls/runtime.h"
#include "platform/core/fscalls.h"
#include "program/layout.h"
#include "sheet/folder_prefetch.h"
#include "sheet/sheet.h"
#include "sheet/thumbnaildecodes.h"
#include "sheet/thumbnailpixels.h"
#include "support/paintcounter.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using vistolo::Foto;
using vistolo::MostraCartella;

// A window on a fixture drive C:, with folders of pictures made by each test.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing_support::startProgramWindow(foto)); }

    // Makes a folder of n pictures named p01.bmp, p02.bmp, ... and returns its Windows path.
    QString folder(const QString& name, int n, const QStringList& extra = {}) {
        drive.mkdir(name);
        for (int i = 1; i <= n; ++i)
            drive.write(name + QStringLiteral("/p%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                        testing_support::bmpBytes(QColor::fromHsv((i * 40) % 360, 200, 200)));
        for (const QString& e : extra)
            drive.write(name + QLatin1Char('/') + e, QByteArray("not a picture at all"));
        return QStringLiteral("C:\\") + name;
    }

    // The viewport's width that the fill works out: the window's width less the tree's and 280.
    // The window's own layout is undone afterwards: the fill alone decides.
    void setViewportWidth(float w) {
        foto->setWidth(9000);
        QCoreApplication::processEvents(); // the resize and its layout
        foto->TreeView1.setWidth(foto->width() - 280 - w);
        foto->Frame1.setHeight(5715);
    }

    std::int32_t shown() const {
        std::int32_t n = 0;
        while (foto->Foto1.exists(n + 1))
            ++n;
        return n;
    }

    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<Foto> foto;
};

TEST_F(SheetTest, ThreePicturesInAViewport5235WideMakeOneRow) {
    setViewportWidth(5235);
    MostraCartella(folder(QStringLiteral("tre"), 3));
    ASSERT_EQ(shown(), 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(foto->Foto1(k).left(), 1410 * (k - 1));
        EXPECT_EQ(foto->Foto1(k).top(), 0);
        EXPECT_EQ(foto->Label1(k).left(), 1410 * (k - 1));
        EXPECT_EQ(foto->Label1(k).top(), 1410);
        EXPECT_EQ(foto->Label1(k).caption(),
                  QStringLiteral("p%1.bmp").arg(k, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(foto->Foto1(k).visible(), platform::True);
        EXPECT_EQ(foto->Label1(k).visible(), platform::True);
        EXPECT_NE(foto->Foto1(k).picture(), nullptr);
        EXPECT_EQ(foto->Foto1(k).width(), 1400) << "the template's size, stretched";
    }
    EXPECT_EQ(foto->Picture1.height(), 1665);
    EXPECT_EQ(foto->VScroll1.visible(), platform::False);
    EXPECT_EQ(foto->File1.listCount(), 3);
}

TEST_F(SheetTest, AViewportUnder2820WideHoldsOnePictureARow) {
    setViewportWidth(2819);
    MostraCartella(folder(QStringLiteral("stretta"), 3));
    ASSERT_EQ(shown(), 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(foto->Foto1(k).left(), 0);
        EXPECT_EQ(foto->Foto1(k).top(), 1665 * (k - 1));
    }
}

struct BarCase {
    int pictures;
    bool bar;
    friend void PrintTo(const BarCase& c, std::ostream* os) { *os << c.pictures << " pictures"; }
};

class SheetBar : public SheetTest, public ::testing::WithParamInterface<BarCase> {};

// In a viewport 5715 high (5655 inside its border), three to a row: the fourth row begins with
// picture 10 and runs below the viewport, so the bar must come with it.
TEST_P(SheetBar, TheScrollBarComesAsSoonAsTheSheetRunsBelowTheViewport) {
    setViewportWidth(5235);
    MostraCartella(folder(QStringLiteral("f"), GetParam().pictures));
    EXPECT_EQ(foto->VScroll1.visible(), platform::flag(GetParam().bar));
    EXPECT_EQ(foto->Frame1.width(), GetParam().bar ? 5235 - 240 : 5235);
    if (GetParam().bar) {
        EXPECT_EQ(foto->Picture1.height(), 6660);
        EXPECT_EQ(foto->VScroll1.max(), 20) << "(6660 - 5655) / 50, rounded";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SheetBar,
                         ::testing::Values(BarCase{9, false}, BarCase{10, true}, BarCase{11, true},
                                           BarCase{12, true}));

TEST_F(SheetTest, RowsPlacedBeforeTheBarAreReflowedToTheNarrowerViewport) {
    // 4300 wide holds 3 a row; with the bar (4060) only 2.
    setViewportWidth(4300);
    MostraCartella(folder(QStringLiteral("f"), 12));
    ASSERT_EQ(shown(), 12);
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    for (int k = 1; k <= 12; ++k) {
        EXPECT_EQ(foto->Foto1(k).left(), 1410 * ((k - 1) % 2)) << k;
        EXPECT_EQ(foto->Foto1(k).top(), 1665 * ((k - 1) / 2)) << k;
        EXPECT_LE(foto->Foto1(k).left() + foto->Foto1(k).width(), foto->Frame1.width()) << k;
    }
    EXPECT_EQ(foto->Picture1.height(), 6 * 1665);
}

TEST_F(SheetTest, AFolderWithoutPicturesEmptiesTheSheetAndKeepsItsHeight) {
    setViewportWidth(5235);
    MostraCartella(folder(QStringLiteral("piena"), 5));
    const float height = foto->Picture1.height();
    MostraCartella(folder(QStringLiteral("vuota"), 0, {QStringLiteral("note.txt")}));
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(foto->File1.listCount(), 0);
    EXPECT_EQ(foto->Picture1.height(), height);
    EXPECT_EQ(foto->VScroll1.visible(), platform::False);
}

TEST_F(SheetTest, AFileThatDoesNotDecodeKeepsItsBoxAndCaptionInItsPlace) {
    setViewportWidth(5235);
    // "p015.bmp" sorts between p01 and p02.
    MostraCartella(folder(QStringLiteral("f"), 3, {QStringLiteral("p015.bmp")}));
    ASSERT_EQ(shown(), 4);
    EXPECT_EQ(foto->Label1(2).caption(), QStringLiteral("p015.bmp"));
    EXPECT_EQ(foto->Foto1(2).picture(), nullptr);
    EXPECT_EQ(foto->Foto1(2).visible(), platform::True);
    EXPECT_EQ(foto->Foto1(2).left(), 1410);
    EXPECT_EQ(foto->Foto1(3).left(), 2820);
    EXPECT_NE(foto->Foto1(3).picture(), nullptr);
}

// The decode of p01.bmp is held at its file's opening (on a worker) until the test lets it go.
std::atomic<bool> slowFileGoes{true};

void holdSlowFile(const char* hostPath) {
    if (hostPath && QByteArray(hostPath).endsWith("/p01.bmp") &&
        QThread::currentThread() != QCoreApplication::instance()->thread())
        while (!slowFileGoes.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A picture whose decode is slow never holds back the ones after it: they are placed in list
// order and drawn as their decodes are done, its thumbnail placed first in its box without its
// picture, which is drawn into it once its decode is done.
TEST_F(SheetTest, ASlowPictureHoldsBackNoneAfterItAndIsDrawnWhenDone) {
    const QString path = folder(QStringLiteral("lenta"), 6);
    slowFileGoes = false;
    platform::fscalls::setPathWatcher(holdSlowFile);
    struct Restore {
        ~Restore() {
            slowFileGoes = true;
            platform::fscalls::setPathWatcher(nullptr);
        }
    } restore;
    bool othersFirst = false;
    int looks = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto drawn = [&](int k) {
            return foto->Foto1.exists(k) && foto->Foto1(k).visible() &&
                   foto->Foto1(k).picture() != nullptr;
        };
        bool after = true;
        for (int k = 2; k <= 6; ++k)
            after = after && drawn(k);
        if (after && foto->Foto1.exists(1) && foto->Foto1(1).visible() && !drawn(1))
            othersFirst = true;
        // Let it go once the others are drawn (or, should they never come, after many looks).
        if (othersFirst || ++looks > 1000)
            slowFileGoes = true;
    });
    look.start(5);
    MostraCartella(path);
    look.stop();
    EXPECT_TRUE(othersFirst) << "the thumbnails after the slow one waited for it";
    ASSERT_EQ(shown(), 6);
    for (int k = 1; k <= 6; ++k) {
        ASSERT_NE(foto->Foto1(k).picture(), nullptr) << k;
        EXPECT_EQ(foto->Label1(k).caption(),
                  QStringLiteral("p%1.bmp").arg(k, 2, 10, QLatin1Char('0')));
        if (k > 1) {
            const auto& t = foto->Foto1(k);
            const auto& before = foto->Foto1(k - 1);
            EXPECT_TRUE(t.top() > before.top() ||
                        (t.top() == before.top() && t.left() > before.left()))
                << k << " in list order";
        }
    }
    EXPECT_EQ(foto->Foto1(1).left(), 0.0f);
}

TEST_F(SheetTest, TheSameFolderFilledTwiceGivesTheSameSheet) {
    setViewportWidth(5235);
    const QString path = folder(QStringLiteral("f"), 7);
    const auto snapshot = [&] {
        QStringList s;
        for (int k = 1; k <= shown(); ++k)
            s << QStringLiteral("%1 %2,%3")
                     .arg(foto->Label1(k).caption())
                     .arg(foto->Foto1(k).left())
                     .arg(foto->Foto1(k).top());
        return s << QString::number(foto->Picture1.height());
    };
    MostraCartella(path);
    const QStringList first = snapshot();
    MostraCartella(path);
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(shown(), 7);
}

TEST_F(SheetTest, AFillStartedInsideAFillEndsWithTheNewerFolder) {
    setViewportWidth(5235);
    const QString first = folder(QStringLiteral("prima"), 8);
    const QString second = folder(QStringLiteral("seconda"), 3);
    // Runs at the first yield of the outer fill, as a tree click would.
    QTimer::singleShot(0, foto->widget(), [&] { MostraCartella(second); });
    MostraCartella(first);
    EXPECT_EQ(shown(), 3);
    EXPECT_FALSE(foto->Foto1.exists(4));
    EXPECT_EQ(foto->File1.listCount(), 3);
    EXPECT_EQ(foto->File1.path(), second);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(foto->Foto1(k).left(), 1410 * (k - 1));
}

// With every worker held, an older fill's decodes ahead wait in the queue: those it has taken,
// or those the reading of its folder began when it was clicked. A newer fill started inside it
// drops them, so that only the newer one's own wait when it needs its first picture.
class SheetQueue : public SheetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SheetQueue, ANewerFillEmptiesTheOlderFillsQueueOfDecodes) {
    const auto waitingDecodes = [] {
        return platform::Scheduler::program().waiting(platform::Lane::Decode);
    };
    const bool begunByTheClick = GetParam();
    setViewportWidth(5235);
    const int window = vistolo::ThumbnailDecodes::window();
    const QString first = folder(QStringLiteral("prima"), window + 10);
    const QString second = folder(QStringLiteral("seconda"), 3);
    sheet_tests::BusyWorkers busy;
    if (begunByTheClick) {
        vistolo::prefetchFolder(first);
        QElapsedTimer t;
        t.start();
        while (waitingDecodes() < window && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    int olderWaiting = -1;
    int waitingInNewer = -1;
    QTimer older;
    older.setInterval(0);
    QTimer newer;
    newer.setInterval(0);
    // Each fill has its decodes once it has loaded its own first thumbnail; the one begun by the
    // click has them from the start, and the newer fill comes at the older one's first yield.
    const auto hasItsDecodes = [&](const QString& path) {
        return foto->File1.path() == path && foto->Foto1.exists(1);
    };
    QObject::connect(&older, &QTimer::timeout, [&] {
        if (!begunByTheClick && !hasItsDecodes(first))
            return;
        older.stop();
        olderWaiting = waitingDecodes();
        newer.start();
        MostraCartella(second);
    });
    QObject::connect(&newer, &QTimer::timeout, [&] {
        if (!hasItsDecodes(second))
            return;
        newer.stop();
        waitingInNewer = waitingDecodes();
        busy.release();
    });
    // Should a fill never get so far, the workers go back all the same and the test fails.
    QTimer::singleShot(10000, foto->widget(), [&] { busy.release(); });
    older.start();
    MostraCartella(first);
    EXPECT_EQ(olderWaiting, window) << "the older fill's decodes ahead waited";
    EXPECT_EQ(waitingInNewer, 3) << "only the newer fill's own decodes wait";
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(foto->File1.path(), second);
}

INSTANTIATE_TEST_SUITE_P(TakenOrBegunByTheClick, SheetQueue, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "BegunByTheClick" : "TakenByTheFill";
                         });

TEST_F(SheetTest, ThumbnailsPlacedBelowTheViewportPaintNothing) {
    setViewportWidth(5235);
    // Four rows of three can be seen; the other 20 rows lie below the viewport.
    const QString path = folder(QStringLiteral("f"), 72);
    testing_support::PaintCounter counter;
    foto->Foto1(0).layer()->installEventFilter(&counter);
    int paintsWhenBelow = -1;
    // Counts the paints from the moment the fill has placed thumbnail 25, out of sight, and every
    // thumbnail in sight has its picture: one whose decode ran slow (a loaded machine) is placed
    // empty and drawn in later, a paint in sight that is not the out-of-sight ones'.
    const auto allInSightDrawn = [&] {
        for (std::int32_t k = 1; k <= 12; ++k)
            if (!foto->Foto1.exists(k) || foto->Foto1(k).picture() == nullptr)
                return false;
        return true;
    };
    QObject watcher;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &watcher, [&] {
        if (paintsWhenBelow < 0 && foto->Foto1.exists(25) && allInSightDrawn())
            paintsWhenBelow = counter.paints;
    });
    poll.start(0);
    MostraCartella(path);
    ASSERT_EQ(shown(), 72);
    ASSERT_GE(paintsWhenBelow, 1) << "the thumbnails in sight were painted";
    EXPECT_EQ(counter.paints, paintsWhenBelow) << "48 thumbnails placed out of sight";
}

TEST_F(SheetTest, AThumbnailWhosePixelsWereGivenBackIsDrawnAgainWhenScrolledTo) {
    // Room for the display images of 15 of these 40 x 30 pictures, a few more than the viewport
    // shows (what can be seen never gives its pixels back).
    constexpr qint64 budget = 15 * 40 * 30 * 4;
    vistolo::thumbnailpixels::setBudget(budget);
    struct Restore {
        ~Restore() { vistolo::thumbnailpixels::setBudget(vistolo::DisplayImageBudget); }
    } restore;
    setViewportWidth(5235);
    MostraCartella(folder(QStringLiteral("f"), 30));
    ASSERT_EQ(shown(), 30);
    EXPECT_LE(vistolo::thumbnailpixels::held(), budget);
    const platform::PictureRef last = foto->Foto1(30).picture();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->displayReleased()) << "the farthest from the viewport gave its pixels back";
    EXPECT_FALSE(foto->Foto1(1).picture()->displayReleased()) << "in sight";

    const QColor colour = QColor::fromHsv((30 * 40) % 360, 200, 200);
    const auto shownAt = [&](std::int32_t k) {
        const platform::Image& t = foto->Foto1(k);
        const QPoint centre = t.layer()->mapTo(foto->widget(), t.pixelRect().center());
        return foto->widget()->grab().toImage().pixelColor(centre);
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    foto->VScroll1.setValue(foto->VScroll1.max());
    // Drawn at once, before its pixels are back, it shows its own picture or an empty box: never
    // another thumbnail's picture.
    const QColor first = shownAt(30);
    const QColor background = foto->Picture1.widget()->palette().color(QPalette::Window);
    EXPECT_TRUE(near(first, colour) || near(first, background)) << first.name().toStdString();

    QElapsedTimer t;
    t.start();
    while (last->displayReleased() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_FALSE(last->displayReleased());
    EXPECT_EQ(foto->Foto1(30).picture(), last) << "the same picture object, its pixels back";
    EXPECT_TRUE(near(shownAt(30), colour)) << shownAt(30).name().toStdString();
    EXPECT_LE(vistolo::thumbnailpixels::held(), budget);
    EXPECT_TRUE(foto->Foto1(1).picture()->displayReleased()) << "now the farthest";
}

// Photos edited by a tool that kept their old camera thumbnails: the photos red, their EXIF
// thumbnails blue. The thumbnails may stand in while the photos' own decodes run; once those are
// done, every thumbnail on the sheet shows its photo, in sight or not.
TEST_F(SheetTest, AnEditedPhotoShowsItsOwnPictureOnceTheFillIsDone) {
    setViewportWidth(5235);
    drive.mkdir(QStringLiteral("edited"));
    QBuffer photo;
    photo.open(QIODevice::WriteOnly);
    QImage red(800, 600, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(&photo, "jpeg");
    QBuffer thumbnail;
    thumbnail.open(QIODevice::WriteOnly);
    QImage blue(160, 120, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    blue.save(&thumbnail, "jpeg");
    constexpr int count = 30; // rows below the viewport too
    for (int i = 1; i <= count; ++i)
        drive.write(QStringLiteral("edited/e%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                    imagefiles::withExif(photo.data(), 1, thumbnail.data()));
    MostraCartella(QStringLiteral("C:\\edited"));
    ASSERT_EQ(shown(), count);
    QElapsedTimer t;
    t.start();
    while (vistolo::thumbnailpixels::replacing() > 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(vistolo::thumbnailpixels::replacing(), 0);
    for (std::int32_t k = 1; k <= count; ++k) {
        const platform::PictureRef picture = foto->Foto1(k).picture();
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->displayStandsIn()) << k;
        const QImage kept = picture->keptImage();
        ASSERT_FALSE(kept.isNull()) << k;
        const QColor centre = kept.pixelColor(kept.width() / 2, kept.height() / 2);
        EXPECT_GT(centre.red(), 200) << "thumbnail " << k;
        EXPECT_LT(centre.blue(), 60) << "thumbnail " << k;
    }
    // And as drawn on the screen, for the first one.
    const platform::Image& first = foto->Foto1(1);
    const QPoint centre = first.layer()->mapTo(foto->widget(), first.pixelRect().center());
    const QColor drawn = foto->widget()->grab().toImage().pixelColor(centre);
    EXPECT_GT(drawn.red(), 200) << drawn.name().toStdString();
    EXPECT_LT(drawn.blue(), 60) << drawn.name().toStdString();
}

// A fill run as a folder request ends at its next yield once a folder click waits, and the click
// runs after it has returned, never inside it.
TEST_F(SheetTest, AFillGivesWayToAFolderClickThatWaitsAndTheClickRunsAfterIt) {
    setViewportWidth(5235);
    const QString first = folder(QStringLiteral("prima"), 12);
    const QString second = folder(QStringLiteral("seconda"), 3);
    vistolo::RequestLoop& requests = vistolo::folderRequests();
    bool firstReturned = false;
    std::int32_t shownWhenFirstReturned = -1;
    QTimer::singleShot(0, foto->widget(), [&] {
        requests.request(vistolo::RequestLoop::Kind::Overtaking, [&] {
            EXPECT_TRUE(firstReturned);
            MostraCartella(second);
        });
    });
    requests.request(vistolo::RequestLoop::Kind::Overtaking, [&] {
        MostraCartella(first);
        firstReturned = true;
        shownWhenFirstReturned = shown();
    });
    EXPECT_EQ(shownWhenFirstReturned, 0) << "it gave way at the yield before its thumbnails";
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(foto->File1.path(), second);
    EXPECT_FALSE(requests.busy());
}

// The folder goes while its thumbnails are placed: the fill still places and captions one
// thumbnail per file it listed, in order; pictures decoded before keep showing. Filled again,
// the folder that is gone shows an empty sheet, and the next folder fills as usual.
TEST_F(SheetTest, AFolderRemovedWhileItsSheetFillsKeepsItsPlacesAndCaptions) {
    setViewportWidth(5235);
    const QString path = folder(QStringLiteral("via"), 20);
    // Gone as soon as the second thumbnail shows.
    bool removed = false;
    QTimer removeSoon;
    removeSoon.setInterval(0);
    QObject::connect(&removeSoon, &QTimer::timeout, [&] {
        if (foto->Foto1.exists(2) && foto->Foto1(2).visible() == platform::True) {
            removed = QDir(drive.path() + QStringLiteral("/via")).removeRecursively();
            removeSoon.stop();
        }
    });
    removeSoon.start();
    MostraCartella(path);
    ASSERT_TRUE(removed) << "during the fill";
    ASSERT_EQ(shown(), 20);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(foto->Label1(k).caption(),
                  QStringLiteral("p%1.bmp").arg(k, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(foto->Foto1(k).left(), 1410 * ((k - 1) % 3)) << k;
        EXPECT_EQ(foto->Foto1(k).top(), 1665 * ((k - 1) / 3)) << k;
        EXPECT_EQ(foto->Foto1(k).visible(), platform::True) << k;
    }
    EXPECT_NE(foto->Foto1(1).picture(), nullptr);
    EXPECT_NE(foto->Foto1(2).picture(), nullptr);

    MostraCartella(path);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(foto->File1.listCount(), 0);
    MostraCartella(folder(QStringLiteral("resta"), 2));
    EXPECT_EQ(shown(), 2);
    EXPECT_NE(foto->Foto1(2).picture(), nullptr);
}

TEST_F(SheetTest, AFolderThatCannotBeListedShowsAnEmptySheet) {
    setViewportWidth(5235);
    MostraCartella(folder(QStringLiteral("f"), 4));
    MostraCartella(QStringLiteral("C:\\non esiste"));
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(foto->File1.listCount(), 0) << "the file list does not keep the folder before";
    // A layout afterwards finds no entries, so no empty rows and no bar.
    vistolo::Disponi(3000);
    EXPECT_EQ(foto->VScroll1.visible(), platform::False);
}

TEST_F(SheetTest, ScrollRangeMeetsTheViewportsBottomAndIsNegativeForAShortSheet) {
    setViewportWidth(5235);
    MostraCartella(folder(QStringLiteral("f"), 20));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    const std::int32_t max = foto->VScroll1.max();
    foto->VScroll1.setValue(max);
    EXPECT_EQ(foto->Picture1.top(), -50.0f * max);
    const float bottom = foto->Picture1.top() + foto->Picture1.height();
    EXPECT_NEAR(bottom, foto->Frame1.scaleHeight(), 25);
    EXPECT_EQ(foto->VScroll1.largeChange(), 33);
    EXPECT_EQ(foto->VScroll1.smallChange(), 33);

    foto->Picture1.setHeight(1665);
    vistolo::AggiornaScorrimento();
    EXPECT_EQ(foto->VScroll1.max(), -80) << "(1665 - 5655) / 50 = -79.8";
    EXPECT_EQ(foto->VScroll1.value(), 0);
    foto->VScroll1.setValue(-10);
    EXPECT_EQ(foto->Picture1.top(), 500) << "the sheet is pushed down";
}

} // namespace
