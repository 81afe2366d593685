#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace tovarek {

// What kind of failure it was, for the few callers that act differently on it. Callers branch on
// the kind, never on the message's words.
enum class ErrorKind {
    failed,     // anything not named below
    not_found,  // the thing asked for does not exist (a file, a service, a key)
    damaged,    // it exists but cannot be read as what it should be
    refused,    // the system or the user said no
    cancelled,  // stopped from this side before it finished (the agent is stopping)
    timed_out,  // no answer within its time limit
};

// Why an operation failed, in words fit for standard error or for the phone.
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::failed;
};

// The one way an operation that can fail reports it: a value, or the Error that stopped it.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }
    // Nothing to hand over; lets TRY treat every Result alike.
    void value() && {}

private:
    Error error_;
    bool failed_ = false;
};

// The system's words for an errno value, for the message of an Error.
inline std::string describe_errno(int error) { return std::generic_category().message(error); }

}  // namespace tovarek

// Evaluates a Result-returning expression; on failure returns its Error from the enclosing
// function (which must return a Result), otherwise yields the value. A GNU statement expression,
// which GCC and Clang (Apple's and MinGW's too) all accept.
#define TRY(expression)                                                  \
    ({                                                                   \
        auto tovarek_try_result_ = (expression);                         \
        if (!tovarek_try_result_) return tovarek_try_result_.error();    \
        std::move(tovarek_try_result_).value();                          \
    })
