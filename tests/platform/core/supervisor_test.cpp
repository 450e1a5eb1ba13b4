// The supervising process: it ends as the program ends (its code, or the signal that killed it),
// passes the terminating signals it gets on to the program, ends at once on the code the program
// hands it while the program itself lingers, and takes the program with it when it is killed.
#include "platform/core/supervisor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string describe(int status) {
    if (WIFEXITED(status))
        return "exited " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Runs program under a supervisor, sends the supervisor signal once the program runs (0: none),
// and writes how the supervisor ended and how the program ended when it outlived it
// ("supervisor: exited 7; left: none"). Made the reaper of what it orphans, the process waits for
// the program too when the supervisor goes first. Past a bound its whole group is killed, which
// fails the test rather than hang it.
[[noreturn]] void superviseAndReport(void (*program)(), int signal) {
    ::setpgid(0, 0);
    std::signal(SIGALRM, [](int) { ::kill(0, SIGKILL); });
    ::alarm(20);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    int up[2];
    if (::pipe(up) != 0)
        std::abort();
    const pid_t supervisor = ::fork();
    if (supervisor == 0) {
        platform::superviseProgram();
        const char ready = 1;
        if (::write(up[1], &ready, 1) != 1)
            ::_exit(98);
        program();
        ::_exit(99);
    }
    char ready = 0;
    if (::read(up[0], &ready, 1) != 1)
        std::abort();
    if (signal != 0)
        ::kill(supervisor, signal);
    int status = 0;
    ::waitpid(supervisor, &status, 0);
    std::string report = "supervisor: " + describe(status) + "; left: ";
    int left = 0;
    report += ::waitpid(-1, &left, 0) > 0 ? describe(left) : "none";
    std::fprintf(stderr, "%s\n", report.c_str());
    ::_exit(0);
}

struct Case {
    const char* name;
    void (*program)();
    int signal;       ///< sent to the supervisor once the program runs
    const char* ends; ///< how the supervisor and the program end, as superviseAndReport writes it
};

void exitWith7() {
    ::_exit(7);
}
void exitWith0() {
    std::exit(0);
}
void abortItself() {
    std::abort();
}
// A crash as the program meets it, whatever a sanitizer's own handler would make of it.
void segfault() {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}
void waitForever() {
    for (;;)
        ::pause();
}
// Hands its code over and stays, as a program whose thread is stuck in the kernel does.
void tellAndStay() {
    platform::tellSupervisor(5);
    waitForever();
}
// Ends itself while another of its threads waits for ever.
void endBesideAThreadThatWaits() {
    std::thread([] { waitForever(); }).detach();
    platform::endProcessNow(3);
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Supervisor : public testing::TestWithParam<Case> {};

TEST_P(Supervisor, EndsAsTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    EXPECT_EXIT(superviseAndReport(c.program, c.signal), testing::ExitedWithCode(0), c.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, Supervisor,
    testing::Values(
        Case{"Code", exitWith7, 0, "supervisor: exited 7; left: none"},
        Case{"CodeZero", exitWith0, 0, "supervisor: exited 0; left: none"},
        Case{"Abort", abortItself, 0, "supervisor: killed by 6; left: none"},
        Case{"Crash", segfault, 0, "supervisor: killed by 11; left: none"},
        // Forwarded, the signal ends the program, and the supervisor by the same signal; kept,
        // it would end the supervisor alone and the program with SIGKILL after it.
        Case{"Term", waitForever, SIGTERM, "supervisor: killed by 15; left: none"},
        Case{"Int", waitForever, SIGINT, "supervisor: killed by 2; left: none"},
        Case{"Hup", waitForever, SIGHUP, "supervisor: killed by 1; left: none"},
        Case{"Quit", waitForever, SIGQUIT, "supervisor: killed by 3; left: none"},
        // A supervisor killed takes the program with it.
        Case{"SupervisorKilled", waitForever, SIGKILL,
             "supervisor: killed by 9; left: killed by 9"},
        // The code handed over ends the supervisor while the program still runs.
        Case{"Told", tellAndStay, 0, "supervisor: exited 5; left: killed by 9"},
        Case{"EndedNow", endBesideAThreadThatWaits, 0,
             "supervisor: exited 3; left: (exited 3|killed by 9)"}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

} // namespace
