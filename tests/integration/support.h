#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace tovarek::testing {

// Generous: only a failing test waits it out, and sanitizer builds on a busy machine are slow
// (a 64 MiB message takes over ten seconds under TSan).
inline constexpr auto deadline = std::chrono::seconds(30);

// Polls until condition() holds; false when the deadline passes first.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Sends this process's standard error to a temporary file for the capture's life.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const {
        std::string out;
        char buffer[4096];
        off_t offset = 0;
        for (ssize_t n; (n = ::pread(::fileno(file_), buffer, sizeof buffer, offset)) > 0; offset += n) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    std::FILE* file_;
    int saved_;
};

}  // namespace tovarek::testing
