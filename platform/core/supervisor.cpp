#include "platform/core/supervisor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array Forwarded{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// In the program: the pipe's end it tells the supervisor its code through (-1: unsupervised).
int toSupervisor = -1;
// In the supervisor: the program, whom the signals go on to.
volatile std::sig_atomic_t programPid = 0;

void forward(int signal) {
    if (programPid > 0)
        ::kill(programPid, signal);
}

sigset_t forwardedSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : Forwarded)
        sigaddset(&set, signal);
    return set;
}

// Ends the supervisor as the program ended: with its code, or by the signal that killed it. The
// program has dumped its own core, if any: the supervisor's would be a second, of nothing.
[[noreturn]] void endAs(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::_exit(128 + signal); // a signal whose default is not to end: as a shell reports it
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The supervisor's whole life: the code the program hands over ends it at once; the pipe closing
// without one means the program ended otherwise, and its status is waited for.
[[noreturn]] void supervise(int fromProgram) {
    for (;;) {
        unsigned char code = 0;
        const ssize_t n = ::read(fromProgram, &code, 1);
        if (n == 1)
            ::_exit(code);
        if (n == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    while (::waitpid(programPid, &status, 0) < 0)
        if (errno != EINTR)
            ::_exit(1);
    endAs(status);
}

void closeAllBut(int kept) {
    if (kept > 0 && ::close_range(0, unsigned(kept - 1), 0) == 0 &&
        ::close_range(unsigned(kept + 1), ~0U, 0) == 0)
        return;
    rlimit open{};
    ::getrlimit(RLIMIT_NOFILE, &open);
    for (int fd = 0; fd < int(std::min<rlim_t>(open.rlim_cur, 65536)); ++fd)
        if (fd != kept)
            ::close(fd);
}

} // namespace

void superviseProgram() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // Held back until each side has its handlers: a signal sent at the start is forwarded, not
    // lost and not fatal to the supervisor alone.
    const sigset_t held = forwardedSet();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    const pid_t supervisor = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (child == 0) {
        // Killed with the supervisor: ending the process the user started ends the program.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != supervisor)
            ::raise(SIGKILL);
        ::close(ends[0]);
        toSupervisor = ends[1];
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    ::close(ends[1]);
    programPid = child;
    struct sigaction passOn {};
    passOn.sa_handler = forward;
    sigemptyset(&passOn.sa_mask);
    for (int signal : Forwarded)
        ::sigaction(signal, &passOn, nullptr);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    supervise(ends[0]);
}

void tellSupervisor(int exitCode) {
    if (toSupervisor < 0)
        return;
    const auto code = static_cast<unsigned char>(exitCode);
    while (::write(toSupervisor, &code, 1) < 0 && errno == EINTR) {
    }
}

void endProcessNow(int exitCode) {
    std::fflush(nullptr);
    if (toSupervisor >= 0) {
        // Whatever a stuck thread keeps of the process after its end keeps no descriptor open:
        // the display server and the buses see the program go now, and a reader of its output
        // meets the end of it.
        closeAllBut(toSupervisor);
        tellSupervisor(exitCode);
    }
    ::_exit(exitCode);
}

} // namespace platform
