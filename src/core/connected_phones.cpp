#include "core/connected_phones.h"

#include <algorithm>
#include <utility>

namespace tovarek {

std::uint64_t ConnectedPhones::add(Phone phone, Disconnect disconnect) {
    std::unique_lock lock(mutex_);
    const std::uint64_t id = next_id_++;
    phones_.push_back({{id, std::move(phone)}, std::move(disconnect)});
    changed(lock);
    return id;
}

void ConnectedPhones::remove(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    if (std::erase_if(phones_, [id](const Held& h) { return h.entry.id == id; }) > 0) changed(lock);
}

bool ConnectedPhones::disconnect(std::uint64_t id) {
    Disconnect disconnect;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(phones_.begin(), phones_.end(), [id](const Held& h) { return h.entry.id == id; });
        if (found == phones_.end()) return false;
        disconnect = found->disconnect;
    }
    if (disconnect) disconnect();
    return true;
}

std::vector<ConnectedPhones::Entry> ConnectedPhones::list() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    for (const auto& h : phones_) out.push_back(h.entry);
    return out;
}

std::uint64_t ConnectedPhones::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

void ConnectedPhones::set_on_change(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    on_change_ = std::move(notify);
}

void ConnectedPhones::changed(std::unique_lock<std::mutex>& lock) {
    ++version_;
    const auto notify = on_change_;
    lock.unlock();
    if (notify) notify();
}

}  // namespace tovarek
