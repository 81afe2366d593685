#include "presence/address_rank.h"

#include <algorithm>
#include <array>

namespace tovarek {
namespace {

// Lower is better.
// The user's choice outranks even the default route: they know which network the phone is on.
enum class Rank { preferred_by_user, default_route, carrier, virtual_with_carrier, no_carrier, virtual_without };

Rank rank_of(const InterfaceAddress& found, const std::optional<std::string>& default_route_ip) {
    const bool virtual_link = is_virtual_interface(found.interface);
    if (found.carrier && default_route_ip == found.ip) return Rank::default_route;
    if (found.carrier) return virtual_link ? Rank::virtual_with_carrier : Rank::carrier;
    return virtual_link ? Rank::virtual_without : Rank::no_carrier;
}

}  // namespace

bool is_virtual_interface(std::string_view name) {
    // The last three are Windows' adapter names: Hyper-V's and WSL's switches, VirtualBox's and
    // VMware's host-only networks.
    static constexpr std::array<std::string_view, 16> prefixes{
        "docker", "br-",   "virbr", "veth",  "vmnet", "vboxnet", "lxcbr",     "lxdbr",
        "cni",    "flannel", "podman", "vnet", "bridge", "vEthernet", "VirtualBox", "VMware"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

std::vector<ShownAddress> rank_addresses(const std::vector<std::string>& ips,
                                         const std::vector<InterfaceAddress>& interfaces,
                                         const std::optional<std::string>& default_route_ip,
                                         const std::optional<std::string>& preferred) {
    struct Ranked {
        ShownAddress shown;
        Rank rank;
    };
    std::vector<Ranked> ranked;
    for (const std::string& ip : ips) {
        const auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                        [&](const InterfaceAddress& entry) { return entry.ip == ip; });
        // An address the interfaces do not name (ifconfig saw it, getifaddrs not): a plain one.
        if (found == interfaces.end()) {
            ranked.push_back({{ip, {}}, Rank::carrier});
            continue;
        }
        if (found->loopback) continue;
        Rank rank = rank_of(*found, default_route_ip);
        if (preferred && *preferred == found->interface) rank = Rank::preferred_by_user;
        ranked.push_back({{ip, found->interface}, rank});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<ShownAddress> shown;
    for (Ranked& entry : ranked) shown.push_back(std::move(entry.shown));
    return shown;
}

}  // namespace tovarek
