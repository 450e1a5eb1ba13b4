// The folder tree loaded from a file system whose every call is slow, as a network share's is,
// is the tree loaded from a fast one: the same nodes in the same order, with the same keys,
// texts, parents and images, and the same image list; and the loads of a click ask the file
// system nothing on the GUI thread. The slowness is the platform's own watch on its file-system
// calls (platform/fscalls.h), which waits in every call: a FUSE file system would need a device
// and privileges that a test cannot count on.
#include "app/requestloop.h"
#include "platform/core/fscalls.h"
#include "support/environment_override.h"
#include "tree_fixture.h"

#include <QBuffer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace tree_tests;

std::atomic<int> delayMs{0};
std::atomic<int> callsOnGuiThread{0};
std::atomic<Qt::HANDLE> guiThread{nullptr};

void slowCall() {
    if (QThread::currentThreadId() == guiThread.load())
        ++callsOnGuiThread;
    if (const int ms = delayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Every file-system call of the platform waits so long while it lives.
class SlowFiles {
public:
    explicit SlowFiles(int ms) {
        delayMs = ms;
        guiThread = QThread::currentThreadId();
        platform::fscalls::setWatcher(slowCall);
    }
    ~SlowFiles() { platform::fscalls::setWatcher(nullptr); }
};

struct NodeShot {
    QString key;
    QString text;
    int image;
    int parent;
    bool operator==(const NodeShot&) const = default;
};

void PrintTo(const NodeShot& n, std::ostream* os) {
    *os << n.key.toStdString() << " \"" << n.text.toStdString() << "\" image " << n.image
        << " under " << n.parent;
}

struct TreeShot {
    std::vector<NodeShot> nodes;
    std::vector<QString> imageKeys;
    std::vector<QImage> images;
    std::int32_t iconaCorrente = 0;
    int callsOnGuiThreadInClicks = 0;
};

class SlowFilesTest : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        // The user's own folders come from the fixture, so one of them shows its own icon.
        home = std::make_unique<testing_support::EnvironmentOverride>(
            "HOME", (fixture.path() + QStringLiteral("/c/casa")).toUtf8());
        config = std::make_unique<testing_support::EnvironmentOverride>("XDG_CONFIG_HOME");
        folders({QStringLiteral("c/uno/alfa/profondo"), QStringLiteral("c/uno/beta"),
                 QStringLiteral("c/due/zeta"), QStringLiteral("c/Recycled/dentro"),
                 QStringLiteral("c/tre"), QStringLiteral("c/casa/Pictures/estate"),
                 QStringLiteral("c/quattro/uno"), QStringLiteral("d/sei/sette")});
        fixture.write(QStringLiteral("c/due/.directory"), "[Desktop Entry]\nIcon=folder-music\n");
        fixture.write(QStringLiteral("c/uno/beta/.directory"),
                      "[Desktop Entry]\nIcon=vistolo-proprio\n");
        fixture.write(QStringLiteral("c/tre/nota.txt"), "not a folder");
        // An icon file named by its path, on the slow file system too, for a folder that only
        // the click on "uno" loads.
        QImage mark(16, 16, QImage::Format_ARGB32);
        mark.fill(QColor(0x20, 0x90, 0x40));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        mark.save(&buffer, "PNG");
        const QString icon = fixture.write(QStringLiteral("c/icone/verde.png"), png);
        fixture.write(QStringLiteral("c/uno/alfa/profondo/.directory"),
                      "[Desktop Entry]\nIcon=" + icon.toUtf8() + "\n");
    }
    void TearDown() override {
        config.reset();
        home.reset();
        TreeFixture::TearDown();
    }

    // Starts the window, clicks the drive C and then its folder "uno", and takes the tree.
    TreeShot loadWith(int ms) {
        TreeShot shot;
        foto.reset();
        table.reset();
        vistolo::resetSharedState();
        vistolo::resetTreeState();
        const SlowFiles slow(ms);
        start(QStringLiteral("C=c|SISTEMA;D=d"));
        callsOnGuiThread = 0;
        for (const QString& key : {QString(), QStringLiteral("C:\\uno")}) {
            const platform::Node n = key.isEmpty() ? node(3) : node(key);
            click(n);
            EXPECT_TRUE(QTest::qWaitFor([] { return !vistolo::folderRequests().busy(); }, 60000));
        }
        shot.callsOnGuiThreadInClicks = callsOnGuiThread.load();
        for (int i = 1; i <= nodes(); ++i) {
            const platform::Node n = node(i);
            shot.nodes.push_back(
                {n.key(), n.text(), n.image(), n.parent().isNull() ? 0 : n.parent().index()});
        }
        for (int i = 1; i <= foto->ImageList1.count(); ++i) {
            shot.imageKeys.push_back(foto->ImageList1.key(i));
            shot.images.push_back(foto->ImageList1.image(i));
        }
        shot.iconaCorrente = vistolo::IconaCorrente;
        return shot;
    }

    std::unique_ptr<testing_support::EnvironmentOverride> home;
    std::unique_ptr<testing_support::EnvironmentOverride> config;
};

TEST_F(SlowFilesTest, ASlowFileSystemGivesTheTreeAFastOneGives) {
    const TreeShot fast = loadWith(0);
    const TreeShot slow = loadWith(3);

    // The fixture's folders are all there, so the comparison means something.
    ASSERT_GE(fast.nodes.size(), 15u);
    EXPECT_EQ(slow.nodes, fast.nodes);
    EXPECT_EQ(slow.imageKeys, fast.imageKeys);
    ASSERT_EQ(slow.images.size(), fast.images.size());
    for (std::size_t i = 0; i < fast.images.size(); ++i)
        EXPECT_EQ(slow.images[i], fast.images[i]) << "image " << i + 1;
    EXPECT_EQ(slow.iconaCorrente, fast.iconaCorrente);
    // The folders of their own icons have images of their own: the shell's answers were used.
    const auto imageOf = [&](const QString& key) {
        for (const NodeShot& n : fast.nodes)
            if (n.key == key)
                return n.image;
        return -1;
    };
    EXPECT_NE(imageOf(QStringLiteral("C:\\due")), imageOf(QStringLiteral("C:\\tre")));
    EXPECT_NE(imageOf(QStringLiteral("C:\\uno\\beta")), imageOf(QStringLiteral("C:\\tre")));
    EXPECT_NE(imageOf(QStringLiteral("C:\\casa\\Pictures")), imageOf(QStringLiteral("C:\\tre")));
    const int ownFile = imageOf(QStringLiteral("C:\\uno\\alfa\\profondo"));
    ASSERT_GT(ownFile, 0);
    EXPECT_EQ(slow.images[static_cast<std::size_t>(ownFile - 1)].pixelColor(8, 8),
              QColor(0x20, 0x90, 0x40))
        << "the icon file's picture";
    EXPECT_NE(imageOf(QStringLiteral("C:\\uno\\alfa\\profondo")), -1) << "the click on uno";
    EXPECT_EQ(imageOf(QStringLiteral("C:\\Recycled\\dentro")), -1) << "a recycle bin's folders";

    EXPECT_EQ(slow.callsOnGuiThreadInClicks, 0);
    EXPECT_EQ(fast.callsOnGuiThreadInClicks, 0);
}

} // namespace
