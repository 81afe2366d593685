#include "ui/terminal_prompt.h"

#include <cstdio>

#include "core/utf8.h"
#include "ui/terminal_input.h"

namespace tovarek {
namespace {

constexpr int poll_ms = 200;  // how soon a new request is asked about, and a stop noticed
constexpr std::size_t longest_name = 64;
constexpr std::size_t longest_line = 256;

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::string terminal_question(const Phone& phone) {
    std::string name;
    std::string_view rest = phone.device_name;
    for (std::size_t shown = 0; !rest.empty(); ++shown) {
        if (shown == longest_name) {
            name += "\xE2\x80\xA6";  // …
            break;
        }
        const DecodedCodePoint next = decode_next(rest);
        const char32_t c = next.code_point;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        if (!next.valid || control) {
            name += '?';
        } else {
            name += rest.substr(0, next.length);
        }
        rest.remove_prefix(next.length);
    }
    return "Allow '" + name + "' at " + phone.ip + "? [y/N] ";
}

bool terminal_answer_allows(std::string_view line) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && space(line.front())) line.remove_prefix(1);
    while (!line.empty() && space(line.back())) line.remove_suffix(1);
    if (line.size() != 1 && line.size() != 3) return false;
    std::string lower;
    for (const char c : line) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "y" || lower == "yes";
}

TerminalPrompt::TerminalPrompt(std::shared_ptr<Approvals> approvals, int input_fd)
    : approvals_(std::move(approvals)), input_fd_(input_fd), thread_([this] { run(); }) {}

TerminalPrompt::~TerminalPrompt() {
    stopping_ = true;
    thread_.join();
}

void TerminalPrompt::run() {
    std::uint64_t asked = 0;  // the request the question on screen is about; ids start at 1
    bool answered_here = false;
    std::string line;
    while (!stopping_) {
        const auto front = approvals_->front();
        if (front && front->id != asked) {
            asked = front->id;
            answered_here = false;
            discard_typed(input_fd_);
            line.clear();
            std::string question = "\n";
            question += terminal_question(front->phone);
            say(question);
        } else if (!front && asked != 0) {
            if (!answered_here) say("(answered in the window)\n");
            asked = 0;
        }
        char buffer[256];
        const auto n = read_within(input_fd_, buffer, sizeof buffer, poll_ms);
        if (!n) continue;
        if (*n <= 0) return;  // the terminal went away: the window still answers
        line.append(buffer, static_cast<std::size_t>(*n));
        const std::size_t end = line.find('\n');
        if (end == std::string::npos) {
            if (line.size() > longest_line) line.clear();
            continue;
        }
        if (front && front->id == asked && !answered_here) {
            const bool allow = terminal_answer_allows(std::string_view(line).substr(0, end));
            approvals_->decide(asked, allow ? Verdict::allowed : Verdict::declined);
            say(allow ? "Allowed.\n" : "Declined.\n");
            answered_here = true;
        }
        line.clear();
    }
}

}  // namespace tovarek
