// How long a part of an X server's screen takes to settle after a command: the screen is Xvfb's
// frame buffer file (-fbdir), read back every millisecond.
//   screen_settles FRAMEBUFFER X0 Y0 X1 Y1 QUIET-MS -- COMMAND [ARGS...]
// starts COMMAND (the program, or the input that makes it draw), then watches the rectangle
// x0 <= x < x1, y0 <= y < y1 until it has not changed for QUIET-MS after a first change (or for
// a minute in all), and prints when it first and last changed, in milliseconds from the start of
// COMMAND. COMMAND is left running.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 9 || std::strcmp(argv[7], "--") != 0) {
        std::fprintf(stderr,
                     "usage: screen_settles FRAMEBUFFER X0 Y0 X1 Y1 QUIET-MS -- COMMAND...\n");
        return 2;
    }
    const int x0 = std::atoi(argv[2]);
    const int y0 = std::atoi(argv[3]);
    const int x1 = std::atoi(argv[4]);
    const int y1 = std::atoi(argv[5]);
    const int quietMs = std::atoi(argv[6]);
    const int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 100) {
        std::perror(argv[1]);
        return 1;
    }
    const auto* fb = static_cast<const unsigned char*>(
        mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0));
    if (fb == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    // The XWD header: its own size, the width, the height, the length of a line and the colour
    // map entries (12 bytes each) that come before the pixels, 32 bits each.
    const std::uint32_t start = bigEndian32(fb) + bigEndian32(fb + 76) * 12;
    const std::uint32_t width = bigEndian32(fb + 16);
    const std::uint32_t height = bigEndian32(fb + 20);
    const std::uint32_t line = bigEndian32(fb + 48);
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || std::uint32_t(x1) > width ||
        std::uint32_t(y1) > height ||
        start + std::uint64_t(line) * height > std::uint64_t(st.st_size)) {
        std::fprintf(stderr, "the rectangle is not on the %ux%u screen\n", width, height);
        return 1;
    }
    const std::size_t rowBytes = std::size_t(x1 - x0) * 4;
    const auto copy = [&](std::vector<unsigned char>& to) {
        to.resize(rowBytes * std::size_t(y1 - y0));
        for (int y = y0; y < y1; ++y)
            std::memcpy(&to[rowBytes * std::size_t(y - y0)],
                        fb + start + std::size_t(line) * std::size_t(y) + std::size_t(x0) * 4,
                        rowBytes);
    };
    std::vector<unsigned char> seen;
    std::vector<unsigned char> now;
    copy(seen);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[8], nullptr, nullptr, argv + 8, environ) != 0) {
        std::perror(argv[8]);
        return 1;
    }
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - t0).count();
    };
    double first = -1;
    double last = -1;
    int changes = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::time_point t = Clock::now();
        copy(now);
        if (now != seen) {
            std::swap(now, seen);
            last = ms(t);
            if (first < 0)
                first = last;
            ++changes;
        }
        if ((first >= 0 && ms(t) - last >= quietMs) || ms(t) > 60000)
            break;
    }
    std::printf("first change %.0f ms, last change %.0f ms, %d changes seen; command pid %d\n",
                first, last, changes, static_cast<int>(pid));
    return first < 0 ? 1 : 0;
}
