#pragma once

#include <QtGlobal>

// What the decodes running at one time may hold together. Each decode, whatever its format,
// reserves what it will allocate (its output, its working rows, a library's buffers) before it
// allocates anything, and gives it back when it ends; a decode that does not fit waits for others
// to end. So a folder of files that each decode to tens of megabytes never costs the process more
// than the budget, however many workers decode at once.

namespace platform::decodebudget {

/// The bytes all running decodes may hold together. A thumbnail's decode holds well under a
/// megabyte, a full decode for the viewer up to the picture's size at 4 bytes a pixel; a decode
/// bigger than the whole budget still runs, alone.
constexpr qint64 BudgetBytes = qint64(160) << 20;

/// A reservation held for the life of one decode. The constructor waits, in the order the
/// reservations were asked for, until the bytes fit beside what the others hold, or until no
/// other decode holds any (so one bigger than the budget runs alone and nothing waits for ever).
/// A thread holds at most one reservation at a time: a decode that needs more takes it within its
/// own reservation, never by nesting another (which could wait on itself).
class Reservation {
public:
    explicit Reservation(qint64 bytes);
    ~Reservation();
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    qint64 bytes() const { return bytes_; }

private:
    qint64 bytes_;
};

/// What the running decodes hold now, and the most they ever held together (for tests and
/// benchmarks).
qint64 bytesHeld();
qint64 peakBytesHeld();

} // namespace platform::decodebudget
