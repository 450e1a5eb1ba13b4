#pragma once

#include "platform/core/error.h"

#include <exception>
#include <optional>
#include <utility>

namespace platform {

/// The outcome of a question asked on another thread: its answer, or what it threw, kept until
/// the thread that asked takes it. Taking it throws what the question threw, as asking it there
/// would have.
template <typename T> class Outcome {
public:
    void set(T value) { value_ = std::move(value); }
    void fail(std::exception_ptr failure) { failure_ = std::move(failure); }

    /// The answer; throws what the question threw, and 51 (internal error) when none was asked.
    const T& get() const {
        if (failure_)
            std::rethrow_exception(failure_);
        if (!value_)
            throw Error(err::InternalError);
        return *value_;
    }
    /// The answer, or fallback when there is none.
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    bool failed() const { return failure_ != nullptr; }

private:
    std::optional<T> value_;
    std::exception_ptr failure_;
};

/// Asks a question and keeps its answer or its failure, whatever it throws: the one place where
/// a read on another thread catches what it meets, for the thread that asked to meet it again.
template <typename F> auto outcomeOf(F&& question) -> Outcome<decltype(question())> {
    Outcome<decltype(question())> outcome;
    try {
        outcome.set(std::forward<F>(question)());
    } catch (...) {
        outcome.fail(std::current_exception());
    }
    return outcome;
}

} // namespace platform
