#include "presence/windows/adapters.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstring>

namespace tovarek::windows {
namespace {

std::string utf8_from_wide(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminating null
    return out;
}

}  // namespace

std::vector<AdapterRecord> system_adapters() {
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list grows between the asking for its size and its copy when an adapter comes up: a
    // few tries, each with the size just named.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        status = ::GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                        &size);
    }
    std::vector<AdapterRecord> adapters;
    if (status != NO_ERROR) return adapters;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        AdapterRecord record;
        record.up = adapter->OperStatus == IfOperStatusUp;
        record.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        for (auto* address = adapter->FirstUnicastAddress; address != nullptr; address = address->Next) {
            const SOCKADDR* socket_address = address->Address.lpSockaddr;
            if (socket_address == nullptr || socket_address->sa_family != AF_INET) continue;
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(socket_address);
            std::array<std::uint8_t, 4> bytes{};
            std::memcpy(bytes.data(), &ipv4->sin_addr, bytes.size());
            record.ipv4.push_back(bytes);
        }
        record.name = utf8_from_wide(adapter->FriendlyName);
        adapters.push_back(std::move(record));
    }
    return adapters;
}

}  // namespace tovarek::windows
