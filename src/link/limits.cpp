#include "link/limits.h"

#include <utility>

namespace tovarek {

std::optional<WaitingSlot> WaitingSlot::take(const std::shared_ptr<WaitingRoom>& room, const std::string& address,
                                             const LinkLimits& limits) {
    std::lock_guard lock(room->mutex);
    auto& from_address = room->by_address[address];
    if (room->total >= limits.max_waiting || from_address >= limits.max_waiting_per_address) {
        if (from_address == 0) room->by_address.erase(address);
        return std::nullopt;
    }
    ++from_address;
    ++room->total;
    return WaitingSlot(room, address);
}

WaitingSlot::WaitingSlot(WaitingSlot&& other) noexcept
    : room_(std::exchange(other.room_, nullptr)), address_(std::move(other.address_)) {}

WaitingSlot& WaitingSlot::operator=(WaitingSlot&& other) noexcept {
    if (this != &other) {
        release();
        room_ = std::exchange(other.room_, nullptr);
        address_ = std::move(other.address_);
    }
    return *this;
}

void WaitingSlot::release() {
    const auto room = std::exchange(room_, nullptr);
    if (!room) return;
    std::lock_guard lock(room->mutex);
    --room->total;
    if (const auto it = room->by_address.find(address_); it != room->by_address.end() && --it->second == 0) {
        room->by_address.erase(it);
    }
}

}  // namespace tovarek
