#include "platform/x11/borrowed_keys.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/x11/xcb_reply.h"
#include <thread>

namespace tovarek::platform::x11 {
namespace {

void change_mapping(xcb_connection_t* connection, std::uint8_t first, std::size_t count, int per_keycode,
                    const std::vector<xcb_keysym_t>& syms) {
    xcb_change_keyboard_mapping(connection, static_cast<std::uint8_t>(count), first,
                                static_cast<std::uint8_t>(per_keycode), syms.data());
}

}  // namespace

bool sync(xcb_connection_t* connection) {
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return reply != nullptr;
}

BorrowedKeys::BorrowedKeys(xcb_connection_t* connection, const Keymap& keymap, KeymapLock& lock, PressTimes& pressed,
                           LatenessGauge& gauge, std::size_t levels)
    : connection_(connection),
      lock_(lock),
      pressed_(pressed),
      gauge_(gauge),
      levels_(std::clamp<std::size_t>(levels, 1, 2)),
      spare_(keymap.spare),
      unconfirmed_(keymap.spare.size() * levels_, false),
      keysyms_per_keycode_(keymap.keysyms_per_keycode) {
    for (const std::uint8_t keycode : spare_) {
        original_.push_back(keysyms_of(keymap, keycode));
        for (std::size_t level = 0; level < levels_; ++level) slots_.push_back(SpareKey{std::nullopt, pressed_[keycode]});
    }
}

BorrowedKeys::~BorrowedKeys() { give_back(); }

Result<std::vector<KeyPlace>> BorrowedKeys::bind(const std::vector<Keysym>& keysyms) {
    const std::vector<std::size_t> chosen = choose_spare_keys(keysyms, slots_);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        if (slots_[chosen[i]].lent != keysyms[i]) changed.push_back(chosen[i]);
    }
    if (!changed.empty()) {
        confirm_presses();
        settle(changed);
        std::vector<std::size_t> keys;
        for (const std::size_t slot : changed) {
            if (std::find(keys.begin(), keys.end(), slot / levels_) == keys.end()) keys.push_back(slot / levels_);
        }
        // The record names both what a keycode carries now and what it is about to carry, so
        // that a keyboard killed between the two still has its binding undone.
        std::vector<BorrowRecord> records;
        for (std::size_t key = 0; key < spare_.size(); ++key) {
            BorrowRecord record{spare_[key], original_[key], {}};
            for (std::size_t slot = key * levels_; slot < (key + 1) * levels_; ++slot) {
                if (slots_[slot].lent) record.lent.push_back(*slots_[slot].lent);
                for (std::size_t i = 0; i < keysyms.size(); ++i) {
                    if (chosen[i] == slot && slots_[slot].lent != keysyms[i]) record.lent.push_back(keysyms[i]);
                }
            }
            if (!record.lent.empty()) records.push_back(std::move(record));
        }
        TRY(lock_.record(records));
        for (std::size_t i = 0; i < keysyms.size(); ++i) slots_[chosen[i]].lent = keysyms[i];
        write(keys);
    }
    std::vector<KeyPlace> places;
    places.reserve(chosen.size());
    for (const std::size_t slot : chosen) places.push_back(KeyPlace{spare_[slot / levels_], slot % levels_ == 1});
    return places;
}

void BorrowedKeys::pressed(KeyPlace place) {
    const auto found = std::find(spare_.begin(), spare_.end(), place.keycode);
    if (found == spare_.end()) return;
    const auto key = static_cast<std::size_t>(found - spare_.begin());
    unconfirmed_[key * levels_ + (place.shifted && levels_ == 2 ? 1 : 0)] = true;
}

void BorrowedKeys::give_back() {
    std::vector<std::size_t> lent;
    std::vector<std::size_t> keys;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (!slots_[slot].lent) continue;
        lent.push_back(slot);
        if (keys.empty() || keys.back() != slot / levels_) keys.push_back(slot / levels_);
    }
    if (lent.empty()) return;
    confirm_presses();
    settle(lent);
    for (const std::size_t slot : lent) slots_[slot].lent.reset();
    write(keys);
    sync(connection_);
    lock_.clear();
}

void BorrowedKeys::confirm_presses() {
    if (std::find(unconfirmed_.begin(), unconfirmed_.end(), true) == unconfirmed_.end()) return;
    // The settle time counts from when the server has the presses, not from when they were sent.
    sync(connection_);
    const auto now = LendingClock::now();
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (!unconfirmed_[slot]) continue;
        slots_[slot].last_press = now;
        pressed_[spare_[slot / levels_]] = now;
        unconfirmed_[slot] = false;
    }
}

void BorrowedKeys::settle(const std::vector<std::size_t>& changed) {
    // The first wait after a quiet spell has no sample yet: a short one measures the machine
    // before the settle time is chosen (the first text in a fresh application is the slowest).
    // Keys that need no wait at all, however late the machine (never pressed, or longer ago than
    // the longest settle time), cost no measurement.
    if (rebind_allowed_at(slots_, changed, settle_for(LendingClock::duration::max())) <= LendingClock::now()) return;
    if (!gauge_.measured(LendingClock::now())) sleep_noting(LendingClock::now() + std::chrono::milliseconds{1});
    const auto until = rebind_allowed_at(slots_, changed, settle_for(gauge_.lateness(LendingClock::now())));
    if (until > LendingClock::now()) sleep_noting(until);
}

void BorrowedKeys::sleep_noting(LendingClock::time_point until) {
    std::this_thread::sleep_until(until);
    // How late the wake-up came: a sample of how long this machine keeps a ready thread waiting.
    const auto now = LendingClock::now();
    gauge_.note(now - until, now);
}

std::vector<Keysym> BorrowedKeys::keysyms_for(std::size_t key) const {
    const auto& plain = slots_[key * levels_].lent;
    const auto& shifted = levels_ == 2 ? slots_[key * levels_ + 1].lent : std::nullopt;
    if (!plain && !shifted) return original_[key];
    // The first group's two levels, repeated over the other groups so that no group switch changes them.
    std::vector<Keysym> syms(static_cast<std::size_t>(keysyms_per_keycode_));
    for (std::size_t i = 0; i < syms.size(); ++i) {
        const bool second = i % 2 == 1;
        syms[i] = second && shifted ? *shifted : plain ? *plain : *shifted;
    }
    return syms;
}

void BorrowedKeys::write(std::vector<std::size_t> keys) {
    std::sort(keys.begin(), keys.end());
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = start + 1;
        while (end < keys.size() && spare_[keys[end]] == spare_[keys[end - 1]] + 1) ++end;
        std::vector<xcb_keysym_t> syms;
        for (std::size_t i = start; i < end; ++i) {
            const std::vector<Keysym> key_syms = keysyms_for(keys[i]);
            syms.insert(syms.end(), key_syms.begin(), key_syms.end());
        }
        change_mapping(connection_, spare_[keys[start]], end - start, keysyms_per_keycode_, syms);
        start = end;
    }
}

Result<void> restore_left_behind(xcb_connection_t* connection, const std::vector<BorrowRecord>& records) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (const auto& r : records) {
        if (r.keycode < setup->min_keycode || r.keycode > setup->max_keycode) continue;
        XcbReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, r.keycode, 1), nullptr));
        if (!reply || reply->keysyms_per_keycode < 1) return Error{"cannot read the keymap"};
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        if (count < 1) continue;
        // Every symbol it carries is one that was lent. The server may drop the copies on levels
        // beyond its groups: no symbol there still matches.
        const bool still_lent =
            std::any_of(syms, syms + count, [](xcb_keysym_t k) { return k != 0; }) &&
            std::all_of(syms, syms + count,
                        [&](xcb_keysym_t k) { return k == 0 || std::find(r.lent.begin(), r.lent.end(), k) != r.lent.end(); });
        if (!still_lent) continue;
        const std::vector<xcb_keysym_t> original(r.original.begin(), r.original.end());
        change_mapping(connection, r.keycode, 1, static_cast<int>(original.size()), original);
    }
    if (!sync(connection)) return Error{"the X connection is broken"};
    return {};
}

}  // namespace tovarek::platform::x11
