#include "platform/x11/borrowed_keys.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>

namespace tovarek::platform::x11 {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

void change_mapping(xcb_connection_t* connection, std::uint8_t first, std::size_t count, int per_keycode,
                    const std::vector<xcb_keysym_t>& syms) {
    xcb_change_keyboard_mapping(connection, static_cast<std::uint8_t>(count), first,
                                static_cast<std::uint8_t>(per_keycode), syms.data());
}

}  // namespace

bool sync(xcb_connection_t* connection) {
    std::unique_ptr<xcb_get_input_focus_reply_t, FreeReply> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return reply != nullptr;
}

BorrowedKeys::BorrowedKeys(xcb_connection_t* connection, const Keymap& keymap, KeymapLock& lock, PressTimes& pressed)
    : connection_(connection),
      lock_(lock),
      pressed_(pressed),
      spare_(keymap.spare),
      unconfirmed_(keymap.spare.size(), false),
      keysyms_per_keycode_(keymap.keysyms_per_keycode) {
    for (const std::uint8_t keycode : spare_) {
        original_.push_back(keysyms_of(keymap, keycode));
        keys_.push_back(SpareKey{std::nullopt, pressed_[keycode]});
    }
}

BorrowedKeys::~BorrowedKeys() { give_back(); }

Result<std::vector<std::uint8_t>> BorrowedKeys::bind(const std::vector<Keysym>& keysyms) {
    const std::vector<std::size_t> slots = choose_spare_keys(keysyms, keys_);
    std::vector<std::size_t> changed;
    std::vector<std::vector<Keysym>> per_key;
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        if (keys_[slots[i]].lent == keysyms[i]) continue;
        changed.push_back(slots[i]);
        per_key.emplace_back(static_cast<std::size_t>(keysyms_per_keycode_), keysyms[i]);
    }
    if (!changed.empty()) {
        confirm_presses();
        std::this_thread::sleep_until(rebind_allowed_at(keys_, changed, settle_time));
        // The record names both what a keycode carries now and what it is about to carry, so
        // that a keyboard killed between the two still has its binding undone.
        std::vector<BorrowRecord> records;
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            const auto change = std::find(changed.begin(), changed.end(), k);
            if (!keys_[k].lent && change == changed.end()) continue;
            BorrowRecord record{spare_[k], original_[k], {}};
            if (keys_[k].lent) record.lent.push_back(*keys_[k].lent);
            if (change != changed.end()) record.lent.push_back(per_key[static_cast<std::size_t>(change - changed.begin())][0]);
            records.push_back(std::move(record));
        }
        TRY(lock_.record(records));
        write(changed, per_key);
        for (std::size_t c = 0; c < changed.size(); ++c) keys_[changed[c]].lent = per_key[c][0];
    }
    std::vector<std::uint8_t> keycodes;
    keycodes.reserve(slots.size());
    for (const std::size_t slot : slots) keycodes.push_back(spare_[slot]);
    return keycodes;
}

void BorrowedKeys::pressed(std::uint8_t keycode) {
    const auto found = std::find(spare_.begin(), spare_.end(), keycode);
    if (found != spare_.end()) unconfirmed_[static_cast<std::size_t>(found - spare_.begin())] = true;
}

void BorrowedKeys::give_back() {
    std::vector<std::size_t> lent;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (keys_[k].lent) lent.push_back(k);
    }
    if (lent.empty()) return;
    confirm_presses();
    std::this_thread::sleep_until(rebind_allowed_at(keys_, lent, settle_time));
    std::vector<std::vector<Keysym>> originals;
    for (const std::size_t k : lent) originals.push_back(original_[k]);
    write(lent, originals);
    for (const std::size_t k : lent) keys_[k].lent.reset();
    sync(connection_);
    lock_.clear();
}

void BorrowedKeys::confirm_presses() {
    if (std::find(unconfirmed_.begin(), unconfirmed_.end(), true) == unconfirmed_.end()) return;
    // The settle time counts from when the server has the presses, not from when they were sent.
    sync(connection_);
    const auto now = LendingClock::now();
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (!unconfirmed_[k]) continue;
        keys_[k].last_press = now;
        pressed_[spare_[k]] = now;
        unconfirmed_[k] = false;
    }
}

void BorrowedKeys::write(const std::vector<std::size_t>& indexes, const std::vector<std::vector<Keysym>>& per_key) {
    std::vector<std::size_t> order(indexes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return spare_[indexes[a]] < spare_[indexes[b]]; });
    const auto keycode = [&](std::size_t i) { return spare_[indexes[order[i]]]; };
    std::size_t start = 0;
    while (start < order.size()) {
        std::size_t end = start + 1;
        while (end < order.size() && keycode(end) == keycode(end - 1) + 1) ++end;
        std::vector<xcb_keysym_t> syms;
        for (std::size_t i = start; i < end; ++i) syms.insert(syms.end(), per_key[order[i]].begin(), per_key[order[i]].end());
        change_mapping(connection_, keycode(start), end - start, keysyms_per_keycode_, syms);
        start = end;
    }
}

Result<void> restore_left_behind(xcb_connection_t* connection, const std::vector<BorrowRecord>& records) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (const auto& r : records) {
        if (r.keycode < setup->min_keycode || r.keycode > setup->max_keycode) continue;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply> reply(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, r.keycode, 1), nullptr));
        if (!reply || reply->keysyms_per_keycode < 1) return Error{"cannot read the keymap"};
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        if (count < 1) continue;
        const xcb_keysym_t first = syms[0];
        // The server may drop the copies on levels beyond its groups: no symbol there still matches.
        const bool still_lent =
            first != 0 && std::find(r.lent.begin(), r.lent.end(), first) != r.lent.end() &&
            std::all_of(syms, syms + count, [&](xcb_keysym_t k) { return k == first || k == 0; });
        if (!still_lent) continue;
        const std::vector<xcb_keysym_t> original(r.original.begin(), r.original.end());
        change_mapping(connection, r.keycode, 1, static_cast<int>(original.size()), original);
    }
    if (!sync(connection)) return Error{"the X connection is broken"};
    return {};
}

}  // namespace tovarek::platform::x11
