#pragma once

#include <atomic>

// Stopping a decode that is no longer wanted while it runs: a worker names the flag of its job
// for the time of the decode, and the files its decodes read through Qt's decoders
// (HostFile::device) stop giving bytes once the flag is set, so that the decoder sees the end of
// its data and finishes at once, instead of decoding a photo that nobody will see. What Qt's
// image readers say on that thread once its decode is cancelled (that their data ended early) is
// not passed on: the first Scope puts a message handler in front of the one in place, which drops
// the readers' messages while the decode of their thread is cancelled and hands on all others.
namespace platform::decodecancel {

/// While it lives, the decodes of this thread are cancelled once flag is set (a null flag: never).
/// Scopes nest; the inner one holds until it ends.
class Scope {
public:
    explicit Scope(const std::atomic<bool>& flag);
    explicit Scope(const std::atomic<bool>* flag);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const std::atomic<bool>* outer_;
};

/// While it lives, every decode of this thread is cancelled once closing is set too, whatever
/// Scope its job names: a worker names its scheduler's closing flag for the whole of its life.
class ClosingScope {
public:
    explicit ClosingScope(const std::atomic<bool>& closing);
    ~ClosingScope();
    ClosingScope(const ClosingScope&) = delete;
    ClosingScope& operator=(const ClosingScope&) = delete;

private:
    const std::atomic<bool>* outer_;
};

/// Whether the decode running on this thread has been cancelled: what it makes then is not the
/// picture and must be neither kept nor shown.
bool requested();

/// The flag of the decode running on this thread (null: none): a decode that shares its work out
/// to other threads hands it on, each of them naming it in a Scope of its own for its share.
const std::atomic<bool>* flag();

} // namespace platform::decodecancel
