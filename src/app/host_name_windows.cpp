// Windows: the computer's name as Settings shows it (its DNS host name), in UTF-8.
#include "app/startup.h"

#include <windows.h>

#include <vector>

namespace tovarek {

std::optional<std::string> query_host_name() {
    DWORD size = 0;
    ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    if (size == 0) return std::nullopt;
    std::vector<wchar_t> name(size);
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return std::nullopt;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(size), text.data(), bytes, nullptr, nullptr);
    return text;
}

}  // namespace tovarek
