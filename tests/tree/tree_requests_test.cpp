// Clicks and expansions of the tree that arrive while a fill or a load lets events run: they wait
// their turn, the stack stays flat, and what shows is what the newest click defines.
#include "app/requestloop.h"
#include "tree_fixture.h"

#include <QInputDevice>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>

namespace {

using namespace tree_tests;
using vistolo::PercorsoCorrente;

constexpr int OpenFolder = 2;

class Requests : public TreeFixture {
protected:
    /// The nodes that show the open-folder image.
    std::vector<int> openNodes() const {
        std::vector<int> open;
        for (int i = 1; i <= nodes(); ++i)
            if (node(i).image() == OpenFolder)
                open.push_back(i);
        return open;
    }

    /// Waits until every event has run and no request is left (or a minute has passed).
    static bool settle(const std::function<bool()>& alsoTrue = [] { return true; }) {
        return QTest::qWaitFor([&] { return !vistolo::folderRequests().busy() && alsoTrue(); },
                               60000);
    }
};

// How deep the stack is at this point, in bytes below a mark taken higher up.
std::intptr_t depthBelow(const volatile char* mark) {
    volatile char here = 0;
    return reinterpret_cast<std::intptr_t>(mark) - reinterpret_cast<std::intptr_t>(&here);
}

// An arrow key held over a folder of 3,001 folders: 3,000 Down presses arrive while the fills of
// the folders passed run. Every 250th folder holds pictures, so its fill yields several times;
// every 500th has a folder two levels down, which only its own click loads.
TEST_F(Requests, AHeldArrowKeyOverThousandsOfFoldersEndsOnTheLastOneWithAFlatStack) {
    constexpr int Folders = 3001;
    constexpr int Presses = Folders - 1;
    const auto number = [](int i) { return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')); };
    const auto name = [&](int i) { return QStringLiteral("c/grande/d") + number(i); };
    for (int i = 0; i < Folders; ++i) {
        if (i % 250 == 0 || i == Folders - 1)
            pictures(name(i), i == Folders - 1 ? 2 : 4);
        else
            fixture.mkdir(name(i));
        if (i % 500 == 0)
            fixture.mkdir(name(i) + QStringLiteral("/sotto/giu"));
    }
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c")));
    const platform::Node first = node(QStringLiteral("C:\\grande\\d0000"));
    const platform::Node last = node(QStringLiteral("C:\\grande\\d3000"));
    first.ensureVisible();

    platform::TreeWidget* w = tree().treeWidget();
    volatile char mark = 0;
    std::intptr_t deepest = 0;
    int keys = 0;
    struct KeyDepth final : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress)
                seen();
            return false;
        }
    } filter;
    filter.seen = [&] {
        ++keys;
        deepest = std::max(deepest, depthBelow(&mark));
    };
    w->installEventFilter(&filter);

    // The presses come from another thread, as the display connection's reader brings them: each
    // one wakes the event loop, and a yield runs the ones that have come, however deep it is.
    std::thread keyboard;
    // The keyboard device every key event names is made here, on the GUI thread, where it
    // belongs to the application: made by the first event on the other thread, it could not be.
    (void)QInputDevice::primaryKeyboard();
    QTimer::singleShot(0, w, [&] {
        keyboard = std::thread([w] {
            for (int i = 0; i < Presses; ++i) {
                QCoreApplication::postEvent(
                    w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    });
    click(first);
    const bool settled = settle([&] { return keys == Presses; });
    if (keyboard.joinable())
        keyboard.join();
    ASSERT_TRUE(settled) << keys << " keys seen";
    w->removeEventFilter(&filter);

    EXPECT_LT(deepest, 512 * 1024) << "the stack grew with the keys: " << deepest;
    EXPECT_EQ(last.selected(), platform::True);
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("C:\\grande\\d3000"));
    EXPECT_EQ(foto->File1.path(), QStringLiteral("C:\\grande\\d3000"));
    EXPECT_EQ(thumbnails(), 2);
    EXPECT_EQ(foto->Label1(2).caption(), QStringLiteral("p2.bmp"));
    EXPECT_EQ(vistolo::NodoPrecedente, last);
    EXPECT_EQ(openNodes(), std::vector<int>{last.index()}) << "the open folder is the one shown";
    // Every folder passed was loaded in its turn: its folders two levels down are in the tree.
    for (int i = 0; i < Folders; i += 500)
        EXPECT_NO_THROW(node(QStringLiteral("C:\\grande\\d%1\\sotto\\giu").arg(number(i)))) << i;
}

// An expansion during a fill loads its folders at the fill's next yield, without making the fill
// give way; the clicked folder opens by its own icon, not by the expanded one's.
TEST_F(Requests, AnExpansionDuringAFillLoadsAtOnceAndTheFillGoesOn) {
    pictures(QStringLiteral("c/album"), 30);
    folders({QStringLiteral("c/rami/r1/f1")});
    fixture.write(QStringLiteral("c/rami/.directory"), "[Desktop Entry]\nIcon=folder-music\n");
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c")));
    // 4 album, 5 rami, 6 r1; LimiteEspansione is 4.
    ASSERT_EQ(nodes(), 6);
    const platform::Node album = node(4);
    const platform::Node rami = node(5);
    album.ensureVisible();

    // The thumbnails shown when the expansion's node came: its load reads the file system while
    // events run, so it comes a few turns of the event loop after the fill's yield.
    int shownWhenLoaded = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shownWhenLoaded < 0 && nodes() == 7)
            shownWhenLoaded = thumbnails();
    });
    QTimer::singleShot(0, foto->widget(), [&] {
        rami.setExpanded(platform::True);
        EXPECT_EQ(nodes(), 6) << "the load waits for the fill's yield";
        watch.start(0);
    });
    click(album);
    ASSERT_TRUE(settle());

    EXPECT_GE(shownWhenLoaded, 0) << "the expansion added its node";
    EXPECT_LT(shownWhenLoaded, 30) << "the expansion ran while the sheet filled";
    EXPECT_EQ(thumbnails(), 30) << "the fill did not give way";
    EXPECT_EQ(foto->File1.path(), QStringLiteral("C:\\album"));
    EXPECT_EQ(node(7).key(), QStringLiteral("C:\\rami\\r1\\f1"));
    EXPECT_EQ(node(7).parent(), node(6));
    // As an expansion does: the path of the expanded folder, the last node added.
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("C:\\rami"));
    EXPECT_EQ(vistolo::NodoPrecedente, node(7));
    EXPECT_NE(vistolo::IconaCorrente, 3) << "rami's own icon was looked up last";
    EXPECT_EQ(openNodes(), std::vector<int>{album.index()});
}

// A click on a recycle bin during a fill only closes the node clicked before: the fill goes on.
TEST_F(Requests, ARecycleBinClickedDuringAFillLeavesTheFillGoing) {
    pictures(QStringLiteral("c/album"), 30);
    pictures(QStringLiteral("c/prima"), 1);
    folders({QStringLiteral("c/Recycled")});
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c")));
    // 4 album, 5 prima, 6 Recycled.
    const platform::Node album = node(4);
    const platform::Node prima = node(5);
    const platform::Node bin = node(6);
    ASSERT_EQ(bin.text(), QStringLiteral("Recycled"));
    prima.ensureVisible();
    click(prima);
    ASSERT_EQ(openNodes(), std::vector<int>{prima.index()});

    QTimer::singleShot(0, foto->widget(), [&] { click(bin); });
    click(album);
    ASSERT_TRUE(settle());
    EXPECT_EQ(thumbnails(), 30);
    EXPECT_EQ(foto->File1.path(), QStringLiteral("C:\\album"));
    EXPECT_EQ(bin.selected(), platform::True);
    EXPECT_EQ(vistolo::NodoPrecedente, album);
    EXPECT_EQ(openNodes(), std::vector<int>{album.index()});
}

// A folder of 5,000 folders, each with one of its own: opening its parent to show it loads its
// folders, and a click on it, or opening it, loads theirs (5,000 listings, 5,000 nodes), in
// slices that let events run. A click and an expansion made between the slices wait for the
// load: the expansion's nodes come after all of the load's, the click's folder is shown, and the
// big folder is neither shown nor opened.
struct BigLoad {
    const char* name;
    bool byClick; // else by opening the folder
    friend void PrintTo(const BigLoad& load, std::ostream* os) { *os << load.name; }
};

class BigLoads : public Requests, public ::testing::WithParamInterface<BigLoad> {};

TEST_P(BigLoads, RunInSlicesAndInputBetweenThemWaitsItsTurn) {
    constexpr int Folders = 5000;
    pictures(QStringLiteral("c/album"), 3);
    for (int i = 0; i < Folders; ++i)
        fixture.mkdir(QStringLiteral("c/sopra/grande/d%1/x").arg(i, 4, 10, QLatin1Char('0')));
    folders({QStringLiteral("d/uno/due/tre")});
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("C=c;D=d")));
    // 3 C:, 4 D:, then 5 album, 6 sopra, 7 grande, 8 uno, 9 due; LimiteEspansione is 4.
    ASSERT_EQ(nodes(), 9);
    const platform::Node album = node(5);
    const platform::Node grande = node(7);
    const platform::Node uno = node(8);
    ASSERT_EQ(grande.key(), QStringLiteral("C:\\sopra\\grande"));
    ASSERT_EQ(uno.key(), QStringLiteral("D:\\uno"));
    grande.ensureVisible();
    album.ensureVisible();
    const int before = nodes();
    ASSERT_EQ(before, 9 + Folders);

    int between = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (nodes() <= before || nodes() >= before + Folders)
            return;
        if (between++ == 0) {
            uno.setExpanded(platform::True);
            click(album);
        }
    });
    watch.start();
    if (GetParam().byClick)
        click(grande);
    else
        grande.setExpanded(platform::True);
    ASSERT_TRUE(settle());
    watch.stop();

    EXPECT_GE(between, 5) << "turns of the event loop while the load ran";
    ASSERT_EQ(nodes(), before + Folders + 1);
    const platform::Node tre = node(QStringLiteral("D:\\uno\\due\\tre"));
    EXPECT_EQ(tre.index(), before + Folders + 1);
    EXPECT_EQ(tre.parent(), node(9));
    ASSERT_EQ(grande.children(), Folders);
    for (int i = 1; i <= Folders; ++i) {
        const platform::Node d = grande.child(i);
        ASSERT_EQ(d.text(), QStringLiteral("d%1").arg(i - 1, 4, 10, QLatin1Char('0')));
        ASSERT_EQ(d.children(), 1) << i;
        ASSERT_EQ(d.child(1).text(), QStringLiteral("x"));
    }
    EXPECT_EQ(thumbnails(), 3);
    EXPECT_EQ(foto->File1.path(), QStringLiteral("C:\\album"));
    EXPECT_EQ(PercorsoCorrente, QStringLiteral("C:\\album"));
    EXPECT_EQ(vistolo::NodoPrecedente, album);
    EXPECT_EQ(openNodes(), std::vector<int>{album.index()});
}

INSTANTIATE_TEST_SUITE_P(Table, BigLoads,
                         ::testing::Values(BigLoad{"Click", true}, BigLoad{"Opening", false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
