// The files room's services tell the watch on the file system before each call they make, so
// that a test can count them or make each one as slow as a share's; and the kernel's own files,
// which claim no size, are read whole.
#include "platform/core/fscalls.h"
#include "platform/files/argumentpath.h"
#include "platform/files/environment.h"
#include "platform/files/filesystem.h"
#include "platform/files/hostcalls.h"
#include "platform/files/hostfile.h"
#include "platform/files/paths.h"

#include "support/hostfiles.h"

#include <atomic>
#include <functional>

namespace {

using namespace files_test;

// Sets a counting watcher, runs one service per case on a small fixture and checks that the
// watcher was called; then checks that readHostFile returns whole files and refuses those past its
// limit. The count is global because countCall, the function handed to setWatcher, carries no
// state of its own. A CountedCalls object must be alive around the service's call for anything to
// be counted.
std::atomic<int> callsSeen{0};

void countCall() {
    callsSeen.fetch_add(1);
}

// Starts from zero and counts while in scope; the destructor takes the watcher away, so later
// tests run without it.
struct CountedCalls {
    CountedCalls() {
        callsSeen = 0;
        platform::fscalls::setWatcher(countCall);
    }
    ~CountedCalls() { platform::fscalls::setWatcher(nullptr); }
};

// The name also becomes the end of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct ServiceCase {
    const char* name;
    std::function<void(const QByteArray& fixture)> call;
    friend void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }
};

class EveryService : public ::testing::TestWithParam<ServiceCase> {
protected:
    void SetUp() override {
        mkdirHost(fixture.hostPath() + "/c");
        mkdirHost(fixture.hostPath() + "/c/Foto");
        writeHost(fixture.hostPath() + "/c/Foto/mare.jpg");
    }
    HostTempFolder fixture;
};

TEST_P(EveryService, TellsTheWatchOfItsCalls) {
    const testing_support::DriveTableOverride drives(QStringLiteral("C=%1/c").arg(fixture.path()));
    // Comes after the drive table is set up, so calls made in preparing it cannot satisfy the
    // check below.
    const CountedCalls counted;
    GetParam().call(fixture.hostPath());
    EXPECT_GT(callsSeen.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryService,
    ::testing::Values(
        ServiceCase{"argument",
                    [](const QByteArray& f) { platform::locateArgument(f + "/c/Foto/mare.jpg"); }},
        ServiceCase{"relativeArgument", [](const QByteArray&) { platform::locateArgument("x"); }},
        ServiceCase{"sessionEnvironment",
                    [](const QByteArray& f) {
                        platform::quietSessionEnvironment({"", f + "/c", ""}, {f + "/c/Foto"});
                    }},
        ServiceCase{"mountTable",
                    [](const QByteArray&) { platform::DriveTable::fromTable(QString()); }},
        ServiceCase{"folder",
                    [](const QByteArray&) {
                        platform::FileSystem().GetFolder(QStringLiteral("C:\\Foto"));
                    }},
        ServiceCase{"identity",
                    [](const QByteArray& f) { platform::identityOf(f + "/c/Foto/mare.jpg"); }},
        ServiceCase{"resolved",
                    [](const QByteArray& f) { platform::hostcalls::resolved(f + "/c/Foto"); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(KernelFiles, ThatClaimNoSizeAreReadWhole) {
    // /proc's files say they are empty; what they hold is there all the same.
    const std::optional<QByteArray> status = platform::readHostFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->startsWith("Name:")) << status->left(40).constData();
    // The limit holds for them too.
    EXPECT_FALSE(platform::readHostFile("/proc/self/status", 8).has_value());
}

TEST(KernelFiles, ARegularFileIsReadToTheByteAndRefusedPastTheLimit) {
    HostTempFolder fixture;
    const QByteArray path = fixture.hostPath() + "/a";
    const QByteArray bytes(10000, 'q');
    writeHost(path, bytes);
    // The limit is inclusive: 10000 bytes pass with a limit of 10000, and with 9999 there is no
    // value at all instead of a shortened one.
    EXPECT_EQ(platform::readHostFile(path, 10000).value_or(QByteArray()), bytes);
    EXPECT_FALSE(platform::readHostFile(path, 9999).has_value());
    writeHost(path, QByteArray());
    // The fallback "none" tells a refused read from an empty file, which must give a value of zero
    // bytes.
    EXPECT_EQ(platform::readHostFile(path, 10).value_or("none"), QByteArray());
}

} // namespace
