#include "presence/windows/address_choice.h"

#include <set>

namespace tovarek::windows {

std::vector<std::string> choose_ipv4s(const std::vector<AdapterRecord>& adapters) {
    std::set<std::string> found;  // std::string compares bytewise: ascending byte order
    for (const AdapterRecord& adapter : adapters) {
        // A disconnected adapter keeps its last address; no phone reaches it there.
        if (!adapter.up || adapter.loopback) continue;
        for (const auto& bytes : adapter.ipv4) {
            std::string text;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i > 0) text += '.';
                text += std::to_string(bytes[i]);
            }
            if (text != "127.0.0.1") found.insert(std::move(text));
        }
    }
    return {found.begin(), found.end()};
}

}  // namespace tovarek::windows
