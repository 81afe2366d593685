#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/approvals.h"

namespace tovarek {

// "Allow 'Pixel 8' at 192.168.1.23? [y/N] ": the name with control characters shown as '?', so
// that a phone cannot send escape sequences to the terminal, and cut at 64 characters.
std::string terminal_question(const Phone& phone);

// True for "y" and "yes" in any case, around white space; everything else, an empty line too, is no.
bool terminal_answer_allows(std::string_view line);

// For a computer whose window nobody sees: asks on the terminal about each phone waiting for an
// answer and takes a line of reply from input_fd (a terminal). What was typed before a question
// appeared is dropped, so that no earlier key answers it. Owns its thread, which the destructor
// stops and joins; it also ends when the input closes.
class TerminalPrompt {
public:
    TerminalPrompt(std::shared_ptr<Approvals> approvals, int input_fd);
    ~TerminalPrompt();
    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;

private:
    void run();

    std::shared_ptr<Approvals> approvals_;
    int input_fd_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tovarek
