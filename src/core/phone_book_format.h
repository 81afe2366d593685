#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/approvals.h"

namespace tovarek {

// A phone let in for good, until the user forgets it in the window.
struct RememberedPhone {
    // key: a browser phone that holds a device key; address: a phone of the app, which cannot
    // hold a key, known by its address and name.
    enum class By { key, address };
    By by = By::key;
    std::string id;   // the device key's public name (key only)
    std::string key;  // the device key, hexadecimal (key only); never shown, logged or sent
    Phone phone;      // the address it came from last and its name
    std::int64_t last_seen = 0;  // seconds since the Unix epoch

    bool operator==(const RememberedPhone&) const = default;
};

// Bounds on what the list keeps, whatever phones send: names longer than max_name_characters
// code points are cut, and beyond max_remembered_phones the one seen longest ago goes.
constexpr std::size_t max_remembered_phones = 64;
constexpr std::size_t max_name_characters = 64;
// A device key's public name and the key itself, in bytes (twice as many hexadecimal digits).
constexpr std::size_t device_id_bytes = 16;
constexpr std::size_t device_key_bytes = 32;

// name cut to max_name_characters code points (ill-formed UTF-8 is replaced first).
std::string cut_name(std::string_view name);

// The list's text as kept in the file, and back; nothing when the text is damaged.
std::string phone_book_text(const std::vector<RememberedPhone>& phones);
std::optional<std::vector<RememberedPhone>> parse_phone_book(std::string_view text);

}  // namespace tovarek
