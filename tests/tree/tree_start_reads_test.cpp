// What the start reads, and how it waits: every read of the start (the drives' readiness,
// explorer.exe's icons, the two levels of folders of each drive, File1's folder) runs off the GUI
// thread, drive A is never read, and while a read never comes back the window still answers and
// Esc still ends the program. The file system's slowness is the platform's own watch on its
// calls (platform/fscalls.h): a read that never comes back is a call that waits until the test
// lets it go.
#include "app/requestloop.h"
#include "platform/core/fscalls.h"
#include "platform/files/kernel.h"
#include "tree_fixture.h"

#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using namespace tree_tests;

std::atomic<Qt::HANDLE> guiThread{nullptr};
std::atomic<int> callsOnGuiThread{0};

QMutex pathsMutex;
QByteArrayList pathsAsked;
QByteArrayList pathsOnGuiThread;

// A path that the file system never answers while the test holds it (a share gone away):
// every call naming it or a path below it waits.
QByteArray stuckPath;
std::mutex stuckMutex;
std::condition_variable stuckReleased;
bool stuckHeld = false;
std::atomic<int> callsStuck{0};

void countCall() {
    if (QThread::currentThreadId() == guiThread.load())
        ++callsOnGuiThread;
}

void notePath(const char* hostPath) {
    const QByteArray path(hostPath ? hostPath : "");
    {
        QMutexLocker lock(&pathsMutex);
        pathsAsked << path;
        if (QThread::currentThreadId() == guiThread.load())
            pathsOnGuiThread << path;
    }
    if (stuckPath.isEmpty() || !(path == stuckPath || path.startsWith(stuckPath + '/')))
        return;
    std::unique_lock lock(stuckMutex);
    ++callsStuck;
    stuckReleased.wait(lock, [] { return !stuckHeld; });
    --callsStuck;
}

void releaseStuck() {
    {
        std::lock_guard lock(stuckMutex);
        stuckHeld = false;
    }
    stuckReleased.notify_all();
}

class StartReads : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        folders({QStringLiteral("a/dischetto/dentro"), QStringLiteral("c/uno/alfa"),
                 QStringLiteral("c/due"), QStringLiteral("c/lento/sotto"),
                 QStringLiteral("d/tre/beta")});
        // The program's own data folder is found once, from its installation, before any window.
        (void)platform::dataDirectory();
        guiThread = QThread::currentThreadId();
        callsOnGuiThread = 0;
        pathsAsked.clear();
        pathsOnGuiThread.clear();
        platform::fscalls::setWatcher(countCall);
        platform::fscalls::setPathWatcher(notePath);
    }
    void TearDown() override {
        releaseStuck();
        // The reads let go finish before the watch goes.
        EXPECT_TRUE(QTest::qWaitFor([] { return callsStuck.load() == 0; }, 10000));
        TreeFixture::TearDown();
        platform::fscalls::setWatcher(nullptr);
        platform::fscalls::setPathWatcher(nullptr);
        stuckPath.clear();
    }

    // Holds every call on the fixture's path; the held calls wait until releaseStuck().
    void holdReadsOf(const QString& fixturePath) {
        stuckPath = QFile::encodeName(fixture.path() + QLatin1Char('/') + fixturePath);
        stuckHeld = true;
    }

    // A watchdog for a start that would block for good: after a minute the held reads are let
    // go, so that a GUI thread that waited for them without letting events run ends the test
    // with its failures instead of keeping it for ever.
    void watchdog() {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            releaseStuck();
        }).detach();
    }

    bool asked(const QString& fixturePath) const {
        const QByteArray path = QFile::encodeName(fixture.path() + QLatin1Char('/') + fixturePath);
        QMutexLocker lock(&pathsMutex);
        for (const QByteArray& p : std::as_const(pathsAsked))
            if (p == path || p.startsWith(path + '/'))
                return true;
        return false;
    }
};

TEST_F(StartReads, TheStartReadsOffTheGuiThreadAndNeverReadsDriveA) {
    // The program started from a folder of a drive: File1 lists it until a folder is shown.
    fixture.write(QStringLiteral("c/due/foto.bmp"),
                  testing_support::bmpBytes(Qt::red, QSize(4, 4)));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(fixture.path() + QStringLiteral("/c/due")));
    start(QStringLiteral("A=a;C=c|SISTEMA;D=d"));

    // The start did its reads: both levels of C and D are in the tree, A has its node.
    EXPECT_FALSE(node(QStringLiteral("C:\\uno\\alfa")).isNull());
    EXPECT_FALSE(node(QStringLiteral("D:\\tre\\beta")).isNull());
    EXPECT_EQ(node(3).text(), QStringLiteral("A:"));
    EXPECT_TRUE(asked(QStringLiteral("c/uno/alfa")));

    EXPECT_EQ(callsOnGuiThread.load(), 0) << pathsOnGuiThread.join(' ').toStdString();
    EXPECT_FALSE(asked(QStringLiteral("a"))) << "drive A's folder was read";
    EXPECT_EQ(nodes(), 12) << "Desktop, Computer, A, C with 5 folders, D with 2";
    // File1's folder is read when it is first asked for, and lists what it always did.
    EXPECT_EQ(foto->File1.path(), QStringLiteral("C:\\due"));
    EXPECT_EQ(foto->File1.listCount(), 1);
    EXPECT_EQ(foto->File1.list(0), QStringLiteral("foto.bmp"));
    QDir::setCurrent(before);
}

TEST_F(StartReads, TheWindowAnswersWhileAReadOfTheStartNeverComesBack) {
    holdReadsOf(QStringLiteral("c/lento"));
    watchdog();
    // What the event loop does while the start waits: it answers as soon as a read is stuck,
    // then lets the read go.
    bool answeredWhileStuck = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (callsStuck.load() > 0 && vistolo::folderRequests().busy()) {
            answeredWhileStuck = true;
            releaseStuck();
        }
    });
    probe.start(1);
    start(QStringLiteral("C=c|SISTEMA"));
    probe.stop();

    EXPECT_TRUE(answeredWhileStuck);
    // Once the read came back the start went on as it would have.
    EXPECT_FALSE(node(QStringLiteral("C:\\lento\\sotto")).isNull());
    EXPECT_FALSE(node(QStringLiteral("C:\\uno\\alfa")).isNull());
}

TEST_F(StartReads, EscEndsTheProgramWhileAReadOfTheStartNeverComesBack) {
    const auto startAndEsc = [this] {
        holdReadsOf(QStringLiteral("c/lento"));
        // A start that never lets events run ends here instead, with another code.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            ::_exit(3);
        }).detach();
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // The tree has the keyboard from the start.
            if (callsStuck.load() > 0 && foto && foto->TreeView1.widget()) {
                QTest::keyPress(foto->TreeView1.widget(), Qt::Key_Escape);
                QTest::keyRelease(foto->TreeView1.widget(), Qt::Key_Escape);
            }
        });
        probe.start(1);
        start(QStringLiteral("C=c|SISTEMA"));
        ::_exit(4); // the start ended: the read came back, which it never does
    };
    EXPECT_EXIT(startAndEsc(), ::testing::ExitedWithCode(0), "");
}

} // namespace
