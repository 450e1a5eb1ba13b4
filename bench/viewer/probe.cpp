// Measures from outside what a picture viewer shows: input sent through the X server (XTest),
// the screen read back from Xvfb's frame buffer file (its -fbdir), the time from each click or
// key to the photo on the screen, first as any likeness of it (its colour: a stand-in) and then
// sharp (its own pixels: the checked patch at its centre). The photos are those of
// viewer_photos, shown centred on the screen (marks.h).
//   viewer_probe FB open COUNT
//       waits until the sheet shows the thumbnails of photos 0 and COUNT - 1, clicks photo 0's
//       and prints "opened STANDIN-MS SHARP-MS"
//   viewer_probe FB wait I
//       waits until photo I shows sharp
//   viewer_probe FB steps FROM DIRECTION N PACE INPUT
//       N steps from photo FROM (DIRECTION 1 or -1; fails unless FROM shows sharp first), PACE 2 or
//       10 a second or "full" (each as soon as the photo before it shows sharp), INPUT "click"
//       (left forward, right back) or "key" (Right and Left); prints "standin MEDIAN P95 sharp
//       MEDIAN P95 never K" in milliseconds, K being the steps whose photo never showed sharp;
//       with VIEWER_PROBE_EACH set, each step's times go to the standard error
//   viewer_probe FB launch I -- COMMAND [ARGS...]
//       starts COMMAND (a viewer given photo I), prints "launched STANDIN-MS SHARP-MS" from its
//       start to photo I on the screen, then ends it; with VIEWER_PROBE_COLOUR set it ends at the
//       photo's colour (a viewer that shows it fitted, never at its own pixels in the middle)
// With VIEWER_PROBE_FITTED set, wait and steps are of a viewer showing each photo fitted to the
// screen: the colour is looked for nearer the middle, and a step is done (sharp) when it shows.
// With VIEWER_PROBE_ICC naming the colour profile the photos carry, the colours looked for are the
// marks converted from it to sRGB, as a colour-managed viewer shows them on an sRGB screen.
#include "bench/viewer/marks.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QtGlobal>

#include <lcms2.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace viewer_bench;

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void pause(int microseconds) {
    usleep(static_cast<useconds_t>(microseconds));
}

// Xvfb's screen as the server draws it: an XWD file mapped into memory, 32-bit pixels, blue
// first.
class FrameBuffer {
public:
    explicit FrameBuffer(const char* path) {
        const int fd = ::open(path, O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            std::exit(3);
        bytes_ = static_cast<std::size_t>(st.st_size);
        data_ =
            static_cast<const std::uint8_t*>(::mmap(nullptr, bytes_, PROT_READ, MAP_SHARED, fd, 0));
        ::close(fd);
        if (data_ == MAP_FAILED)
            std::exit(3);
        const auto be32 = [this](int at) {
            return std::uint32_t(data_[at]) << 24 | std::uint32_t(data_[at + 1]) << 16 |
                   std::uint32_t(data_[at + 2]) << 8 | std::uint32_t(data_[at + 3]);
        };
        width_ = int(be32(16));
        height_ = int(be32(20));
        line_ = be32(48);
        start_ = be32(0) + be32(76) * 12;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    QColor pixel(int x, int y) const {
        const std::uint8_t* p = data_ + start_ + std::size_t(y) * line_ + std::size_t(x) * 4;
        return QColor(p[2], p[1], p[0]);
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::size_t line_ = 0;
    std::size_t start_ = 0;
};

// Photo i's mark as the screen shows it: its numbers as they stand, or converted from the
// profile VIEWER_PROBE_ICC names to sRGB (perceptual where the profile has tables for it, else
// relative colorimetric).
QColor shownMark(int i) {
    static const std::vector<QColor> marks = [] {
        std::vector<QColor> m;
        for (int k = 0; k < PhotosPerSize; ++k)
            m.push_back(markOf(k));
        const QByteArray file = qgetenv("VIEWER_PROBE_ICC");
        if (file.isEmpty())
            return m;
        cmsHPROFILE from = cmsOpenProfileFromFile(file.constData(), "r");
        if (!from) {
            std::fprintf(stderr, "cannot read the profile %s\n", file.constData());
            std::exit(3);
        }
        cmsHPROFILE to = cmsCreate_sRGBProfile();
        const cmsUInt32Number intent = cmsIsCLUT(from, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)
                                           ? INTENT_PERCEPTUAL
                                           : INTENT_RELATIVE_COLORIMETRIC;
        cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, intent, 0);
        if (!t)
            std::exit(3);
        for (QColor& c : m) {
            const std::uint8_t in[3] = {std::uint8_t(c.red()), std::uint8_t(c.green()),
                                        std::uint8_t(c.blue())};
            std::uint8_t out[3] = {};
            cmsDoTransform(t, in, out, 1);
            c = QColor(out[0], out[1], out[2]);
        }
        cmsDeleteTransform(t);
        cmsCloseProfile(to);
        cmsCloseProfile(from);
        return m;
    }();
    return marks[std::size_t(i)];
}

// Whether a pixel is of photo i's mark: its hue within 12 degrees (two marks of a folder are
// 27 apart), saturated and bright (the rest of the photos is paler).
bool isMark(const QColor& c, int i) {
    if (c.hsvSaturation() < 150 || c.value() < 120)
        return false;
    const int d = std::abs(c.hsvHue() - shownMark(i).hsvHue());
    return std::min(d, 360 - d) <= 12;
}

// What the middle of the screen shows.
struct Seen {
    const FrameBuffer& screen;
    // A photo fitted to the screen: its square is a fifth of the screen's height, looked for
    // nearer the middle, and its own pixels are never there to be seen.
    bool fitted = false;
    int cx = screen.width() / 2;
    int cy = screen.height() / 2;
    int around = fitted ? 40 : 100;

    // Photo i's colour at six of eight points around the patch, inside its square.
    bool colourOf(int i) const {
        int n = 0;
        for (const int dx : {-around, 0, around})
            for (const int dy : {-around, 0, around})
                if ((dx || dy) && isMark(screen.pixel(cx + dx, cy + dy), i))
                    ++n;
        return n >= 6;
    }
    // The patch's single-pixel squares: neighbours differ by far more than any smooth picture.
    bool sharp() const {
        if (fitted)
            return true;
        long sum = 0;
        int n = 0;
        for (int y = cy - 12; y < cy + 12; ++y)
            for (int x = cx - 12; x < cx + 12; ++x) {
                sum +=
                    std::abs(qGray(screen.pixel(x, y).rgb()) - qGray(screen.pixel(x + 1, y).rgb()));
                ++n;
            }
        return sum / n > 80;
    }
};

class Input {
public:
    Input() {
        display_ = XOpenDisplay(nullptr);
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
        if (!display_ || !XTestQueryExtension(display_, &a, &b, &c, &d)) {
            std::fprintf(stderr, "no X server with XTest\n");
            std::exit(3);
        }
    }
    ~Input() { XCloseDisplay(display_); }
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XFlush(display_);
    }
    void click(unsigned button) {
        XTestFakeButtonEvent(display_, button, True, 0);
        XTestFakeButtonEvent(display_, button, False, 0);
        XFlush(display_);
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
};

// The pointer rests here: inside the viewer, away from the middle that is read back.
constexpr int RestX = 200;
constexpr int RestY = 200;

// The bounding box of photo i's mark anywhere on the screen, every fourth pixel looked at.
QRect markBox(const FrameBuffer& s, int i) {
    QRect box;
    int n = 0;
    for (int y = 0; y < s.height(); y += 2)
        for (int x = 0; x < s.width(); x += 2)
            if (isMark(s.pixel(x, y), i)) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
    return n >= 20 ? box : QRect();
}

struct Step {
    int target = 0;
    double clicked = 0;
    double standIn = -1;
    double sharp = -1;
};

// Takes in what the screen shows now for every step still waiting for its photo.
void look(const Seen& seen, std::vector<Step>& steps) {
    bool sharp = false;
    bool sharpRead = false;
    for (Step& s : steps) {
        if (s.sharp >= 0 || !seen.colourOf(s.target))
            continue;
        const double t = nowMs();
        if (s.standIn < 0)
            s.standIn = t - s.clicked;
        if (!sharpRead) {
            sharp = seen.sharp();
            sharpRead = true;
        }
        if (sharp)
            s.sharp = t - s.clicked;
    }
}

// The median and 95th percentile (nearest rank) of what came; "-" when nothing did.
std::string figures(std::vector<double> ms) {
    ms.erase(std::remove_if(ms.begin(), ms.end(), [](double v) { return v < 0; }), ms.end());
    if (ms.empty())
        return "- -";
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1,
                           static_cast<std::size_t>(std::ceil(q * double(ms.size())) - 1))];
    };
    char out[64];
    std::snprintf(out, sizeof out, "%.1f %.1f", at(0.5), at(0.95));
    return out;
}

int openViewer(const FrameBuffer& screen, int count) {
    Input input;
    const double until = nowMs() + 120000;
    QRect first;
    while (nowMs() < until) {
        first = markBox(screen, 0);
        if (first.isValid() && markBox(screen, count - 1).isValid())
            break;
        pause(50000);
    }
    if (!first.isValid())
        return 1;
    pause(500000); // the last thumbnail's paint done
    first = markBox(screen, 0);
    input.moveTo(first.center().x(), first.center().y());
    pause(100000);
    std::vector<Step> steps{Step{0, nowMs()}};
    input.click(Button1);
    steps[0].clicked = nowMs();
    input.moveTo(RestX, RestY);
    const Seen seen{screen};
    while (steps[0].sharp < 0 && nowMs() < steps[0].clicked + 20000) {
        look(seen, steps);
        pause(200);
    }
    std::printf("opened %.1f %.1f\n", steps[0].standIn, steps[0].sharp);
    return steps[0].sharp < 0 ? 1 : 0;
}

bool fittedViewer() {
    return qEnvironmentVariableIsSet("VIEWER_PROBE_FITTED");
}

int waitFor(const FrameBuffer& screen, int i) {
    const Seen seen{screen, fittedViewer()};
    const double until = nowMs() + 60000;
    while (nowMs() < until) {
        if (seen.colourOf(i) && seen.sharp())
            return 0;
        pause(1000);
    }
    return 1;
}

int stepThrough(const FrameBuffer& screen, int from, int direction, int n, const std::string& pace,
                bool keys) {
    if (waitFor(screen, from) != 0) {
        std::fprintf(stderr, "photo %d is not on the screen\n", from);
        return 1;
    }
    Input input;
    input.moveTo(RestX, RestY);
    pause(100000);
    const Seen seen{screen, fittedViewer()};
    const bool full = pace == "full";
    const double interval = full ? 0 : 1000.0 / std::atof(pace.c_str());
    std::vector<Step> steps;
    double next = nowMs();
    for (int s = 0; s < n; ++s) {
        // The moment of this step: the interval after the one before, or at full pace the
        // moment the one before shows sharp.
        while (full ? !steps.empty() && steps.back().sharp < 0 &&
                          nowMs() < steps.back().clicked + 20000
                    : nowMs() < next) {
            look(seen, steps);
            pause(200);
        }
        if (keys)
            input.key(direction > 0 ? XK_Right : XK_Left);
        else
            input.click(direction > 0 ? Button1 : Button3);
        steps.push_back(Step{from + direction * (s + 1), nowMs()});
        next = steps.back().clicked + interval;
    }
    // Late photos still count: a viewer that queues its input shows them after the last step.
    const double until = nowMs() + 20000;
    while (nowMs() < until &&
           std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.sharp < 0; })) {
        look(seen, steps);
        pause(200);
    }
    std::vector<double> standIn;
    std::vector<double> sharp;
    const bool each = qEnvironmentVariableIsSet("VIEWER_PROBE_EACH");
    for (const Step& s : steps) {
        standIn.push_back(s.standIn);
        sharp.push_back(s.sharp);
        if (each)
            std::fprintf(stderr, "photo %d: stand-in %.1f ms, sharp %.1f ms\n", s.target, s.standIn,
                         s.sharp);
    }
    const long never = std::count_if(sharp.begin(), sharp.end(), [](double v) { return v < 0; });
    std::printf("standin %s sharp %s never %ld\n", figures(standIn).c_str(), figures(sharp).c_str(),
                never);
    return 0;
}

// Starts the command and follows photo i from its start until it is sharp on the screen; then
// ends the command it started.
int launch(const FrameBuffer& screen, int i, char** command) {
    const Seen seen{screen};
    std::vector<Step> steps{Step{i, nowMs()}};
    pid_t child = 0;
    steps[0].clicked = nowMs();
    if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", command[0]);
        return 3;
    }
    const bool colourOnly = qEnvironmentVariableIsSet("VIEWER_PROBE_COLOUR");
    while (steps[0].sharp < 0 && !(colourOnly && steps[0].standIn >= 0) &&
           nowMs() < steps[0].clicked + 60000) {
        look(seen, steps);
        pause(200);
    }
    std::printf("launched %.1f %.1f\n", steps[0].standIn, steps[0].sharp);
    std::fflush(stdout);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return steps[0].sharp < 0 && !(colourOnly && steps[0].standIn >= 0) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[1] == "open")
        return openViewer(FrameBuffer(a[0].c_str()), std::atoi(a[2].c_str()));
    if (a.size() == 3 && a[1] == "wait")
        return waitFor(FrameBuffer(a[0].c_str()), std::atoi(a[2].c_str()));
    if (a.size() >= 5 && a[1] == "launch" && a[3] == "--")
        return launch(FrameBuffer(a[0].c_str()), std::atoi(a[2].c_str()), argv + 5);
    if (a.size() == 7 && a[1] == "steps")
        return stepThrough(FrameBuffer(a[0].c_str()), std::atoi(a[2].c_str()),
                           std::atoi(a[3].c_str()), std::atoi(a[4].c_str()), a[5], a[6] == "key");
    std::fprintf(stderr, "usage: viewer_probe FB open COUNT | FB wait I | "
                         "FB steps FROM DIRECTION N PACE click|key | "
                         "FB launch I -- COMMAND...\n");
    return 2;
}
