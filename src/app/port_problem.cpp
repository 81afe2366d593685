#include "app/port_problem.h"

namespace tovarek {
namespace {

std::string described(std::string_view name, std::string_view pid) {
    return std::string(name) + " (process " + std::string(pid) + ")";
}

}  // namespace

std::optional<std::string> holder_from_lsof(std::string_view output) {
    std::string_view pid;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (line.starts_with('p')) pid = line.substr(1);
        if (line.starts_with('c') && line.size() > 1 && !pid.empty()) return described(line.substr(1), pid);
    }
    return std::nullopt;
}

std::optional<std::string> holder_from_ss(std::string_view output) {
    // users:(("python3",pid=4242,fd=3))
    const std::size_t users = output.find("users:((\"");
    if (users == std::string_view::npos) return std::nullopt;
    const std::string_view rest = output.substr(users + 9);
    const std::size_t name_end = rest.find('"');
    const std::size_t pid_at = rest.find("pid=");
    if (name_end == std::string_view::npos || pid_at == std::string_view::npos || name_end == 0) return std::nullopt;
    const std::string_view pid = rest.substr(pid_at + 4, rest.find_first_not_of("0123456789", pid_at + 4) - pid_at - 4);
    if (pid.empty()) return std::nullopt;
    return described(rest.substr(0, name_end), pid);
}

std::string port_problem_text(const boost::system::error_code& error, std::uint16_t port,
                              const std::optional<std::string>& holder) {
    const std::string number = std::to_string(port);
    if (error != boost::system::errc::address_in_use) {
        return "Phones cannot connect: port " + number + " could not be opened (" + error.message() +
               "). Quit Tovarek and start it again.";
    }
    std::string text = "Phones cannot connect: port " + number + " is in use by ";
    text += holder ? *holder : "another program";
    text += ". Quit that program (it may be another copy of Tovarek), then start Tovarek again.";
    return text;
}

}  // namespace tovarek
