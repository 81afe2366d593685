#include "platform/x11/borrowed_keys.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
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

BorrowedKeys::BorrowedKeys(xcb_connection_t* connection, const Keymap& keymap, KeymapLock& lock)
    : connection_(connection), lock_(lock), spare_(keymap.spare), keysyms_per_keycode_(keymap.keysyms_per_keycode) {
    for (const std::uint8_t keycode : spare_) original_.push_back(keysyms_of(keymap, keycode));
}

BorrowedKeys::~BorrowedKeys() { give_back(); }

Result<std::vector<std::uint8_t>> BorrowedKeys::bind(const std::vector<Keysym>& keysyms) {
    if (!lent_.empty()) settle();
    // The record names both what a keycode carries now and what it is about to carry, so
    // that a keyboard killed between the two still has its binding undone.
    std::vector<BorrowRecord> records;
    for (std::size_t i = 0; i < std::max(lent_.size(), keysyms.size()); ++i) {
        BorrowRecord record{spare_[i], original_[i], {}};
        if (i < lent_.size()) record.lent.push_back(lent_[i]);
        if (i < keysyms.size()) record.lent.push_back(keysyms[i]);
        records.push_back(std::move(record));
    }
    TRY(lock_.record(records));
    std::vector<std::vector<Keysym>> per_key;
    for (const Keysym keysym : keysyms) per_key.emplace_back(static_cast<std::size_t>(keysyms_per_keycode_), keysym);
    write(keysyms.size(), per_key);
    if (lent_.size() < keysyms.size()) lent_.resize(keysyms.size());
    std::copy(keysyms.begin(), keysyms.end(), lent_.begin());
    return std::vector<std::uint8_t>{spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(keysyms.size())};
}

void BorrowedKeys::give_back() {
    if (lent_.empty()) return;
    settle();
    write(lent_.size(), original_);
    lent_.clear();
    sync(connection_);
    lock_.clear();
}

void BorrowedKeys::write(std::size_t count, const std::vector<std::vector<Keysym>>& per_key) {
    std::size_t start = 0;
    while (start < count) {
        std::size_t end = start + 1;
        while (end < count && spare_[end] == spare_[end - 1] + 1) ++end;
        std::vector<xcb_keysym_t> syms;
        for (std::size_t i = start; i < end; ++i) syms.insert(syms.end(), per_key[i].begin(), per_key[i].end());
        change_mapping(connection_, spare_[start], end - start, keysyms_per_keycode_, syms);
        start = end;
    }
}

void BorrowedKeys::settle() {
    sync(connection_);
    std::this_thread::sleep_for(settle_time);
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
