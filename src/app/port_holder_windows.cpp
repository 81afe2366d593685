// Windows: the port's holder from the TCP table's owning process, named by its program file.
#include "app/port_problem.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <filesystem>
#include <vector>

namespace tovarek {
namespace {

// The program file's name ("python.exe"); nothing when Windows will not tell (another user's
// process, or one that has ended).
std::optional<std::string> program_name(DWORD pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return std::nullopt;
    wchar_t path[MAX_PATH * 4];
    DWORD size = sizeof path / sizeof path[0];
    const bool named = ::QueryFullProcessImageNameW(process, 0, path, &size) != 0;
    ::CloseHandle(process);
    if (!named) return std::nullopt;
    return std::filesystem::path(std::wstring(path, size)).filename().string();
}

}  // namespace

std::optional<std::string> port_holder(std::uint16_t port) {
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD status = ERROR_INSUFFICIENT_BUFFER;
    // The table grows between the asking for its size and its copy when a connection comes: a few tries.
    for (int attempt = 0; attempt < 4 && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size);
        status = ::GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, AF_INET,
                                       TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (status != NO_ERROR || buffer.empty()) return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        // The port is in network byte order in the low 16 bits.
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
        const auto name = program_name(row.dwOwningPid);
        if (!name) return std::nullopt;
        return *name + " (process " + std::to_string(row.dwOwningPid) + ")";
    }
    return std::nullopt;
}

}  // namespace tovarek
