#pragma once

// The process the user starts ends when the program says so, even while one of the program's
// threads is inside a file system call that will not come back.
//
// A thread inside a call that a file system's daemon has already taken (a share gone away) is
// waited for by the kernel, uninterruptibly: the process it belongs to cannot end before it, not
// even on SIGKILL. So the program runs as the child of a small supervising process, forked before
// the toolkit and any thread start. The supervisor does nothing but wait:
//   - the terminating signals it gets (TERM, INT, HUP, QUIT) go on to the program;
//   - it ends with the program's exit status, or by the signal that ended the program (raised on
//     itself with its core dump off, so that a crash still reads as one and dumps once);
//   - when the program ends on its own decision (Esc, End, a read abandoned), the program first
//     lets go of its windows' connection and every other descriptor and hands its exit code over a
//     pipe: the supervisor ends with that code at once, and the program's remains end whenever the
//     kernel lets its stuck thread go, with nothing of it left on the screen or on any bus;
//   - should the supervisor itself be killed, the program is killed with it.
// The supervisor writes nothing and reads nothing but the pipe. Whoever needs the program's own
// state (its threads, its memory, its windows' _NET_WM_PID) finds it in the supervisor's one child.
namespace platform {

/// Forks the supervisor and returns in the program (the child). In the supervisor it never
/// returns. Call it first, while the process has one thread; if the fork fails, the program
/// simply runs unsupervised.
void superviseProgram();

/// Tells the supervisor to end now with exitCode. Does nothing unsupervised.
void tellSupervisor(int exitCode);

/// Ends the process at once with exitCode, without destructors: the standard streams are
/// flushed; under a supervisor every descriptor is closed (the display's and the buses'
/// connections go with them) and the supervisor is told the code before the process ends.
[[noreturn]] void endProcessNow(int exitCode);

} // namespace platform
