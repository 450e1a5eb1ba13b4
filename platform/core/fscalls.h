#pragma once

#include <atomic>
#include <cstdint>

// A watch on the platform's calls to the file system: every open, status, listing and path
// resolution of the platform's own file services tells it first. Off (the program's case) it
// costs one load of a pointer; a test sets a watcher to count calls by thread or to make each
// one as slow as a network share's, or to count the bytes a reader of files reads.
namespace platform::fscalls {

using Watcher = void (*)();
/// A watcher told the host path each call names (for a listing's status of an entry, the
/// folder's).
using PathWatcher = void (*)(const char* hostPath);

inline std::atomic<Watcher> watcher{nullptr};
inline std::atomic<PathWatcher> pathWatcher{nullptr};

/// Sets the watcher (nullptr: none). Set it while no call runs.
inline void setWatcher(Watcher w) {
    watcher.store(w);
}

/// Sets the watcher of paths (nullptr: none). Set it while no call runs.
inline void setPathWatcher(PathWatcher w) {
    pathWatcher.store(w);
}

/// Called by the platform right before each call to the file system, on the calling thread,
/// with the host path the call names (none for the current folder's).
inline void before(const char* hostPath = nullptr) {
    if (const PathWatcher w = pathWatcher.load(std::memory_order_relaxed))
        w(hostPath);
    if (const Watcher w = watcher.load(std::memory_order_relaxed))
        w();
}

using ReadWatcher = void (*)(std::int64_t bytes);

inline std::atomic<ReadWatcher> readWatcher{nullptr};

/// Sets the watcher of the bytes read from open files (nullptr: none). Set it while no read runs.
inline void setReadWatcher(ReadWatcher w) {
    readWatcher.store(w);
}

/// Called by the platform after each read of an open file, with the bytes it gave.
inline void read(std::int64_t bytes) {
    if (const ReadWatcher w = readWatcher.load(std::memory_order_relaxed))
        w(bytes);
}

} // namespace platform::fscalls
