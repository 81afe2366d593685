#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tovarek {

// The program listening on a TCP port, as "python3 (process 4242)", when the system tells:
// lsof, else ss (port_holder_posix.cpp), the TCP table's owning process on Windows
// (port_holder_windows.cpp); nothing when none tells or the holder belongs to another user.
std::optional<std::string> port_holder(std::uint16_t port);

// The holder named in lsof's -Fpc output or in ss -ltnp's users:(...) field.
std::optional<std::string> holder_from_lsof(std::string_view output);
std::optional<std::string> holder_from_ss(std::string_view output);

// What the window and standard error say when the listener could not start: what happened, who
// holds the port when known, and what to do.
std::string port_problem_text(const boost::system::error_code& error, std::uint16_t port,
                              const std::optional<std::string>& holder);

}  // namespace tovarek
